/*
 * Draws the generated pictures in code. Each Picture pairs a name and a size in points with a
 * paint function; render makes a canvas of that size times a scale and runs the function. Shapes
 * are given in points, built from ellipses, polygons, arcs and strokes combined by union,
 * intersection and difference. Each fill covers the ones before it, so the order of the fills is
 * the order of the layers. The creature sheet gives one cell to each entry of the frame table, in
 * table order, which is also the order of creatureFrameNames. drawText fits text to a width and
 * adds an outline and a shadow, using masks the font renders in pixels.
 */
#include "tools/asset_gen/Art.h"

#include <algorithm>
#include <cmath>

#include "tools/asset_gen/Random.h"

namespace assetgen {

namespace {

constexpr double kPi = 3.14159265358979323846;

const Color kInk = hex(0x1D1A2B);
const Color kWhite = hex(0xFFFFFF);

// Mixes c toward black that has c's own alpha, so only the colour changes and a translucent paint
// stays as translucent; by sets how far, as mix takes it.
Color darker(Color c, double by = 0.35) {
    return mix(c, withAlpha(hex(0x000000), c.a), by);
}

// The same toward white, for lit faces and highlights.
Color lighter(Color c, double by = 0.3) {
    return mix(c, withAlpha(kWhite, c.a), by);
}

// ---- The creature ------------------------------------------------------------------------

enum class Eyes { Open, LookUp, Happy, Wink, Startled, Sad };
enum class Mouth { Smile, Grin, Open, Wide, Chomp, Oh, Frown, None };

// The table below fills these fields by position (lift, sx, sy, eyes, mouth, puffed, tears), so
// reordering them changes every frame.
struct Pose {
    double lift = 0;  // points up from rest
    // sx and sy stretch the body and the positions of the eyes, cheeks and mouth; a squash pairs
    // sx above 1 with sy below 1.
    double sx = 1;
    double sy = 1;
    Eyes eyes = Eyes::Open;
    Mouth mouth = Mouth::Smile;
    // Adds cheek lobes to the body and makes the blush larger and stronger.
    bool puffed = false;
    bool tears = false;
};

struct Frame {
    std::string name;
    Pose pose;
};

// Entry i is both the i-th name of creatureFrameNames and the i-th cell of hole.png, so moving an
// entry moves both.
const std::vector<Frame>& frames() {
    static const std::vector<Frame> all = {
        // The menu: at rest, then a squash, a hop and a wink when play is pressed.
        {"hole2_01.png", {}},
        {"hole2_02.png", {-5, 1.08, 0.92, Eyes::Happy, Mouth::Smile}},
        {"hole2_03.png", {22, 0.95, 1.06, Eyes::Happy, Mouth::Grin}},
        {"hole2_04.png", {0, 1, 1, Eyes::Wink, Mouth::Grin}},
        // Eating: rest, the mouth opens wide, a chomp with puffed cheeks, happy closed eyes,
        // and rest again, where the sprite stays.
        {"hole_01.png", {}},
        {"hole_02.png", {2, 1, 1, Eyes::Open, Mouth::Open}},
        {"hole_03.png", {4, 0.98, 1.04, Eyes::LookUp, Mouth::Wide}},
        {"hole_04.png", {-2, 1.06, 0.95, Eyes::Happy, Mouth::Chomp, true}},
        {"hole_05.png", {0, 1.04, 0.97, Eyes::Happy, Mouth::Chomp, true}},
        {"hole_06.png", {2, 1, 1, Eyes::Happy, Mouth::Grin}},
        {"hole_07.png", {4, 1, 1, Eyes::Happy, Mouth::Smile}},
        {"hole_08.png", {}},
        // Losing: startled, sad, sinking, and at last only teary eyes above the rim.
        {"hole3_01.png", {8, 0.97, 1.05, Eyes::Startled, Mouth::Oh}},
        {"hole3_02.png", {0, 1, 1, Eyes::Sad, Mouth::Frown, false, true}},
        {"hole3_03.png", {-24, 1, 1, Eyes::Sad, Mouth::Frown, false, true}},
        {"hole3_04.png", {-44, 1, 1, Eyes::Sad, Mouth::Frown, false, true}},
        {"hole3_05.png", {-62, 1, 1, Eyes::Sad, Mouth::None, false, true}},
    };
    return all;
}

// Draws one eye centred at (ex, ey), with side -1 for the left eye and 1 for the right. Pupils
// shift 2 points toward the face's middle, and the sad lid drops toward the outer corner. Every
// fill is clipped to the creature's clip.
void drawEye(Canvas& c, const Shape& clip, double ex, double ey, double side, Eyes eyes,
             const Color& bodyColor) {
    const auto put = [&](const Shape& s, const Paint& p) { c.fill(intersect(s, clip), p); };
    const auto putColor = [&](const Shape& s, Color color) { put(s, solid(color)); };
    // A happy eye is a closed arc only: no white, pupil or lid.
    if (eyes == Eyes::Happy) {
        putColor(arc(ex, ey + 6, 9, 4.2, 200, 340), kInk);
        return;
    }
    const bool startled = eyes == Eyes::Startled;
    // A startled eye is larger; every eye has its ink ring 2.5 points outside the white.
    const double rx = startled ? 16 : 14;
    const double ry = startled ? 20 : 17;
    putColor(ellipse(ex, ey, rx + 2.5, ry + 2.5), kInk);
    putColor(ellipse(ex, ey, rx, ry), kWhite);
    double px = ex - side * 2;
    double py = ey + 3;
    double pr = 8.5;
    // The pupil usually sits 3 below centre; looking up puts it 5 above, sad 5 below, and startled
    // shrinks it to a small centred dot.
    if (eyes == Eyes::LookUp) {
        py = ey - 5;
    } else if (eyes == Eyes::Sad) {
        py = ey + 5;
    } else if (startled) {
        px = ex;
        py = ey;
        pr = 4.5;
    }
    putColor(circle(px, py, pr), kInk);
    // The glints are sized from the pupil but with floors, so the 4.5-point startled pupil keeps
    // both: 4.5 × 0.42 = 1.89, and 4.5 × 0.19 = 0.855 rises to 0.9.
    putColor(circle(px - pr * 0.4, py - pr * 0.45, std::max(1.8, pr * 0.42)), kWhite);
    putColor(circle(px + pr * 0.38, py + pr * 0.38, std::max(0.9, pr * 0.19)), kWhite);
    if (eyes == Eyes::Sad) {
        // A heavy lid, low at the outer corner.
        const double outer = ex + side * (rx + 3);
        const double inner = ex - side * (rx + 3);
        // The lid runs from 1 above centre at the outer side to 13 above at the inner side, then
        // up past the eye's top. Clipped to the eye's outer ellipse, it shades the upper eye, and
        // a stroke marks its lower edge.
        const Shape lid = polygon(
            {{outer, ey - 1}, {inner, ey - 13}, {inner, ey - ry - 4}, {outer, ey - ry - 4}});
        putColor(intersect(lid, ellipse(ex, ey, rx + 2.5, ry + 2.5)), darker(bodyColor, 0.12));
        putColor(segment(outer, ey - 1, inner, ey - 13, 2.6), kInk);
    }
}

// A drop with its point upward. It is drawn first 1.3 points larger in a darker shade as its
// outline, then filled, then given a glint, all clipped like the face.
void drawTear(Canvas& c, const Shape& clip, double x, double y) {
    const Color tear = hex(0x7FD3FF);
    const Shape drop =
        unite(circle(x, y, 4.5), polygon({{x - 4.2, y - 1.5}, {x, y - 11}, {x + 4.2, y - 1.5}}));
    c.fill(intersect(unite(circle(x, y, 5.8),
                           polygon({{x - 5.4, y - 1.5}, {x, y - 13.5}, {x + 5.4, y - 1.5}})),
                     clip),
           darker(tear, 0.45));
    c.fill(intersect(drop, clip), tear);
    c.fill(intersect(circle(x - 1.5, y - 1, 1.4), clip), kWhite);
}

// Draws the mouth centred at (mx, my). Each variant lays ink first, then the inside, tongue and
// teeth over it. Each inner part is clipped to the shape beneath it, so nothing spills past the
// ink edge.
void drawMouth(Canvas& c, const Shape& clip, double mx, double my, Mouth mouth) {
    const auto put = [&](const Shape& s, Color color) { c.fill(intersect(s, clip), color); };
    const Color inside = hex(0x7A1F2B);
    const Color tongue = hex(0xFF7A8A);
    switch (mouth) {
        case Mouth::Smile:
            put(arc(mx, my - 6, 10, 3.6, 25, 155), kInk);
            break;
        // Keeps only the lower half of an ellipse centred at my - 2, the part under a straight top
        // edge. A stroke along that edge closes it.
        case Mouth::Grin: {
            const Shape open =
                intersect(ellipse(mx, my - 2, 12, 11), rect(mx - 13, my - 2, 26, 14));
            put(unite(open, segment(mx - 12, my - 2, mx + 12, my - 2, 2.5)), kInk);
            put(intersect(ellipse(mx, my - 2, 10, 9), rect(mx - 11, my - 0.5, 22, 12)), inside);
            put(intersect(ellipse(mx, my + 5, 6, 3.5), ellipse(mx, my - 2, 10, 9)), tongue);
            break;
        }
        case Mouth::Open:
            put(ellipse(mx, my + 2, 9.5, 8.5), kInk);
            put(ellipse(mx, my + 2, 7.5, 6.5), inside);
            put(intersect(ellipse(mx, my + 6, 5, 3), ellipse(mx, my + 2, 7.5, 6.5)), tongue);
            break;
        // The widest mouth: a 5-point band at my - 14, clipped to the opening, whitens its top as
        // teeth.
        case Mouth::Wide: {
            const Shape mouthShape = ellipse(mx, my + 4, 19, 17);
            put(ellipse(mx, my + 4, 21.5, 19.5), kInk);
            put(mouthShape, inside);
            put(intersect(ellipse(mx, my + 15, 11, 7), mouthShape), tongue);
            put(intersect(rect(mx - 20, my - 14, 40, 5), mouthShape), kWhite);
            break;
        }
        // A closed mouth: four strokes zigzag across 22 points.
        case Mouth::Chomp:
            put(unite({segment(mx - 11, my, mx - 5.5, my + 3.5, 3.4),
                       segment(mx - 5.5, my + 3.5, mx, my, 3.4),
                       segment(mx, my, mx + 5.5, my + 3.5, 3.4),
                       segment(mx + 5.5, my + 3.5, mx + 11, my, 3.4)}),
                kInk);
            break;
        case Mouth::Oh:
            put(ellipse(mx, my + 3, 8, 10), kInk);
            put(ellipse(mx, my + 3, 5.8, 7.8), inside);
            break;
        case Mouth::Frown:
            put(arc(mx, my + 10, 10, 3.6, 210, 330), kInk);
            break;
        // Draws nothing, for the last losing frame, where only the eyes show.
        case Mouth::None:
            break;
    }
}

// Draws the cell whose top left corner is (ox, oy). It draws the hole behind, then the creature,
// clipped so it shows only above the hole's centre line or inside the opening. Last comes the
// hole's front lip, drawn over the creature.
void drawCreaturePose(Canvas& c, double ox, double oy, const Pose& pose) {
    const double hx = ox + 90;
    const double hy = oy + 140;
    // The hole: an earthy rim round a dark opening.
    const Color rim = hex(0x7A5236);
    // Each ellipse is smaller than the one before, leaving rings in turn: shadow, dark edge, lit
    // rim, dark inner edge, then the dark opening.
    c.fill(ellipse(hx, hy + 3, 84, 33), withAlpha(hex(0x000000), 0.25));
    c.fill(ellipse(hx, hy, 82, 31), darker(rim, 0.4));
    c.fill(ellipse(hx, hy, 79, 28), linear(hx, hy - 28, lighter(rim, 0.25), hx, hy + 28, rim));
    c.fill(ellipse(hx, hy, 68, 21), darker(rim, 0.55));
    c.fill(ellipse(hx, hy + 2, 66, 19), radial(hx, hy + 6, 66, hex(0x0E0A12), hex(0x241A22)));

    // The creature shows above the hole's front lip only.
    const Shape clip = unite(rect(ox, oy, kCellSize, hy - oy), ellipse(hx, hy, 68, 21));
    // The body centre sits 96 below the cell top, less the lift. At rest it is 44 above the hole
    // centre, and its 50-point half height ends 6 below it, behind the lip. With lift -62, the
    // centre is 18 below the hole centre. The eyes, 10 below that centre, then show only through
    // the opening, which reaches 21 below it.
    const double by = oy + 96 - pose.lift;
    const double rx = 54 * pose.sx;
    const double ry = 50 * pose.sy;
    const Color body = hex(0x8ED14F);
    // With grow 3 this gives the dark rim drawn behind the body; with 0, the body itself. Cheeks
    // and sprout grow too, so the rim follows them.
    const auto bodyShape = [&](double grow) {
        Shape shape = ellipse(hx, by, rx + grow, ry + grow);
        if (pose.puffed) {
            shape = unite({shape, circle(hx - rx + 6, by + 14, 17 + grow),
                           circle(hx + rx - 6, by + 14, 17 + grow)});
        }
        // A small sprout on top.
        return unite(shape, rotated(ellipse(hx + 9, by - ry - 7, 9 + grow, 5 + grow), hx + 2,
                                    by - ry - 4, -28));
    };
    // A wide dark stroke is drawn before the body and a narrow light one after it, so the stem
    // gets a dark edge whose base the body covers.
    c.fill(intersect(segment(hx, by - ry + 2, hx + 2, by - ry - 8, 5.5), clip), hex(0x2F6B1A));
    c.fill(intersect(bodyShape(3), clip), hex(0x2F6B1A));
    c.fill(intersect(bodyShape(0), clip),
           radial(hx - 18 * pose.sx, by - 24 * pose.sy, 95, hex(0xC4F47E), hex(0x56A52B)));
    c.fill(intersect(segment(hx, by - ry + 2, hx + 2, by - ry - 8, 2.5), clip), hex(0x4E9A26));
    c.fill(intersect(ellipse(hx - 22 * pose.sx, by - 30 * pose.sy, 14, 8), clip),
           withAlpha(kWhite, 0.28));

    // The eyes sit 8 above and the mouth 20 below the body centre, both scaled by sy, so a squash
    // moves them with the body.
    const double ey = by - 8 * pose.sy;
    const double my = by + 20 * pose.sy;
    const double cheekR = pose.puffed ? 10 : 8;
    for (double side : {-1.0, 1.0}) {
        c.fill(intersect(ellipse(hx + side * 35 * pose.sx, my - 1, cheekR, cheekR * 0.7), clip),
               withAlpha(hex(0xFF6F91), pose.puffed ? 0.75 : 0.55));
    }
    for (double side : {-1.0, 1.0}) {
        // A wink is an open left eye and a closed right one.
        Eyes eyes = pose.eyes;
        if (eyes == Eyes::Wink) {
            eyes = side < 0 ? Eyes::Open : Eyes::Happy;
        }
        drawEye(c, clip, hx + side * 19 * pose.sx, ey, side, eyes, body);
    }
    drawMouth(c, clip, hx, my, pose.mouth);
    if (pose.tears) {
        for (double side : {-1.0, 1.0}) {
            drawTear(c, clip, hx + side * 31 * pose.sx, ey + 20);
        }
    }

    // The front lip of the hole, over the creature.
    const Shape front = intersect(subtract(ellipse(hx, hy, 79, 28), ellipse(hx, hy, 68, 21)),
                                  rect(ox, hy, kCellSize, 40));
    // The lower half of the rim ring, below the hole centre, is drawn again over the creature, so
    // a sinking body passes behind it.
    c.fill(front, linear(hx, hy, rim, hx, hy + 28, darker(rim, 0.2)));
    // A thin dark line along the opening's front edge, matching the inner edge drawn behind.
    c.fill(intersect(ellipse(hx, hy, 68.5, 21.5),
                     subtract(rect(ox, hy, kCellSize, 40), ellipse(hx, hy, 67, 20))),
           darker(rim, 0.55));
}

// ---- Buttons -----------------------------------------------------------------------------

Shape speaker() {
    // A speaker around the origin: a box, then a cone flaring out to ±19 at x = 3.
    return unite(roundRect(-21, -8, 12, 16, 2), polygon({{-11, -8}, {3, -19}, {3, 19}, {-11, 8}}));
}

// Two circles above the centre and a triangle whose tip lies 2.1 r below it. For size 20, r is 6
// and the tip is 12.6 below.
Shape heart(double cx, double cy, double size) {
    const double r = size * 0.3;
    return unite(
        {circle(cx - r * 0.95, cy - r * 0.5, r), circle(cx + r * 0.95, cy - r * 0.5, r),
         polygon(
             {{cx - r * 1.9, cy - r * 0.2}, {cx + r * 1.9, cy - r * 0.2}, {cx, cy + r * 2.1}})});
}

// Ten corners alternate between the outer and inner radius every 36 degrees. Starting at -90
// degrees, with y growing downward, puts the first point straight above the centre.
Shape star(double cx, double cy, double outer, double inner) {
    std::vector<Point> points;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? inner : outer;
        const double a = (-90 + i * 36) * kPi / 180;
        points.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return polygon(points);
}

// size is both width and height. The icon is filled white, then the detail in the button colour
// over it; the default detail's test is false everywhere, so it fills nothing.
struct ButtonArt {
    std::string name;
    double size;
    Color color;
    Shape icon;  // around (0, 0), drawn for a button 84 points across
    Shape detail = Shape{Box{}, [](double, double) { return false; }};  // in the button colour
};

std::vector<ButtonArt> buttons() {
    std::vector<ButtonArt> all;
    all.push_back({"btn_soundON.png", 84, hex(0x3FA9F5),
                   unite({speaker(), arc(2, 0, 11, 4.2, -48, 48), arc(2, 0, 20, 4.2, -48, 48)})});
    // Cuts a 10-wide band out of the speaker and lays a 5-wide stroke inside it, leaving a gap on
    // each side of the slash.
    all.push_back(
        {"btn_soundOFF.png", 84, hex(0x8693A3),
         unite(subtract(speaker(), segment(-24, -24, 24, 24, 10)), segment(-22, -22, 22, 22, 5))});
    all.push_back({"btn_pause.png", 84, hex(0xFF9F1C),
                   unite(roundRect(-14, -18, 10, 36, 3), roundRect(4, -18, 10, 36, 3))});
    all.push_back(
        {"btn_retry.png", 84, hex(0x2ECC71),
         unite(arc(0, 0, 16, 6, -30, 270), polygon({{11, -16}, {-2, -27.5}, {-2, -4.5}}))});
    // A cup with handles, stem and base, with a star in the button colour on it.
    all.push_back(
        {"btn_ratings.png", 84, hex(0xF7B731),
         unite({intersect(ellipse(0, -18, 16, 20), rect(-17, -18, 34, 21)),
                arc(-15, -11, 7, 4, 90, 270), arc(15, -11, 7, 4, 270, 90), rect(-3, 0, 6, 9),
                roundRect(-12, 8, 24, 7, 2), roundRect(-15, 14, 30, 5, 2)}),
         star(0, -9, 6, 2.6)});
    all.push_back({"btn_rate_game.png", 84, hex(0x9B59B6), star(0, 1, 22, 9.5)});
    all.push_back({"btn_share.png", 84, hex(0x00B8A9),
                   unite({circle(12, -13, 6.5), circle(-12, 0, 6.5), circle(12, 13, 6.5),
                          segment(-12, 0, 12, -13, 3.8), segment(-12, 0, 12, 13, 3.8)})});
    all.push_back({"btn_facebook.png", 84, hex(0x4B6CB7),
                   unite(roundRect(-21, -18, 42, 30, 8), polygon({{-10, 10}, {-14, 22}, {2, 10}})),
                   heart(0, -3, 20)});
    all.push_back({"btn_play.png", 140, hex(0x34C759), polygon({{-13, -22}, {25, 0}, {-13, 22}})});
    return all;
}

void drawButton(Canvas& c, const ButtonArt& art) {
    const double center = art.size / 2;
    const double r = art.size / 2 - 2.5;
    // Icons are drawn for 84 points; larger buttons scale them 1.25 times beyond their size. For
    // 140, k = 140 / 84 × 1.25 ≈ 2.08; for 84, k = 1.
    const double k = art.size / 84.0 * (art.size > 84 ? 1.25 : 1.0);
    // Scales about the origin, then moves to the centre, so icons must be built around (0, 0); dy
    // is added after scaling, so the icon's 1.8-point shadow offset stays unscaled.
    const auto place = [&](const Shape& s, double dy) {
        return moved(scaled(s, 0, 0, k, k), center, center + dy);
    };
    // The layers are a drop shadow 2 below, a dark rim, the face 3 inside it lit from the upper
    // left, and a gloss kept inside the face. For 84 points, r = 39.5.
    c.fill(circle(center, center + 2, r), withAlpha(hex(0x000000), 0.28));
    c.fill(circle(center, center, r), darker(art.color, 0.45));
    c.fill(circle(center, center, r - 3), radial(center - r * 0.35, center - r * 0.4, r * 1.6,
                                                 lighter(art.color, 0.35), art.color));
    c.fill(intersect(ellipse(center, center - r * 0.45, r * 0.72, r * 0.4),
                     circle(center, center, r - 4)),
           withAlpha(kWhite, 0.22));
    c.fill(place(art.icon, 1.8), withAlpha(darker(art.color, 0.55), 0.6));
    c.fill(place(art.icon, 0), kWhite);
    c.fill(place(art.detail, 0), art.color);
}

// ---- Other pictures ----------------------------------------------------------------------

void drawBackground(Canvas& c) {
    // Ellipses centred below the 1136-point bottom show only their upper parts.
    const double w = 640, h = 1136;
    c.fill(rect(0, 0, w, h), linear(0, 0, hex(0x5F95BF), 0, h, hex(0x3C6C92)));
    c.fill(circle(520, 190, 150), withAlpha(kWhite, 0.06));
    c.fill(circle(520, 190, 95), withAlpha(kWhite, 0.04));
    c.fill(circle(90, 470, 220), withAlpha(kWhite, 0.045));
    c.fill(circle(600, 760, 170), withAlpha(kWhite, 0.035));
    c.fill(ellipse(150, 1190, 440, 250), withAlpha(hex(0x2C5A7C), 0.35));
    c.fill(ellipse(560, 1230, 400, 250), withAlpha(hex(0x2C5A7C), 0.3));
    c.fill(ellipse(320, 1300, 520, 230), withAlpha(hex(0x284F6E), 0.3));
}

// A 300-point frame with walls 30 tall at the top and bottom and 78-tall posts at the corners. The
// bottom posts start at 222, so they end flush at 300. Each part is filled dark, then inset 3
// points in wood, leaving a dark border.
void drawFrame(Canvas& c) {
    const Color wood = hex(0xC98543);
    const Color edge = hex(0x5A3110);
    // Walls top and bottom with short posts at the corners: open left and right.
    for (const bool bottom : {false, true}) {
        const double y = bottom ? 270 : 0;
        const double postY = bottom ? 222 : 0;
        c.fill(unite({roundRect(0, y, 300, 30, 12), roundRect(0, postY, 30, 78, 12),
                      roundRect(270, postY, 30, 78, 12)}),
               edge);
        const Shape inner =
            unite({roundRect(3, y + 3, 294, 24, 9), roundRect(3, postY + 3, 24, 72, 9),
                   roundRect(273, postY + 3, 24, 72, 9)});
        c.fill(inner, linear(0, y, lighter(wood, 0.25), 0, y + 30, wood));
        c.fill(intersect(inner, rect(0, y + 5, 300, 6)), withAlpha(kWhite, 0.22));
        for (double x : {15.0, 285.0}) {
            c.fill(circle(x, y + 15, 3.5), darker(wood, 0.5));
        }
        for (double x : {110.0, 190.0}) {
            c.fill(segment(x - 18, y + 19, x + 18, y + 19, 1.6), withAlpha(darker(wood, 0.4), 0.6));
        }
    }
}

// A wrapped sweet in 72 points: a bow on each side, mirrored through x, behind a round swirl.
void drawCandy(Canvas& c) {
    const double cx = 36, cy = 36;
    const Color wrapper = hex(0xFFD23F);
    for (double side : {-1.0, 1.0}) {
        const auto x = [&](double dx) { return cx + side * dx; };
        const std::vector<Point> bow = {{x(14), cy}, {x(31), cy - 16}, {x(27), cy - 6},
                                        {x(33), cy}, {x(27), cy + 6},  {x(31), cy + 16}};
        // A 3.2-wide stroke round the bow's corners is united with its fill, so the gradient drawn
        // next leaves only an outer edge dark.
        c.fill(unite(polygon(bow), outline(bow, 3.2)), hex(0xA8560A));
        c.fill(polygon(bow), linear(0, cy - 16, lighter(wrapper, 0.3), 0, cy + 16, wrapper));
        c.fill(segment(x(18), cy - 2, x(28), cy - 10, 1.4), withAlpha(hex(0xA8560A), 0.5));
        c.fill(segment(x(18), cy + 2, x(28), cy + 10, 1.4), withAlpha(hex(0xA8560A), 0.5));
    }
    c.fill(circle(cx, cy, 21), hex(0x8C1738));
    const Color pink = hex(0xFF3D77);
    const Color cream = hex(0xFFF3F6);
    // The angle term gives six pink and six cream sectors, and every 12 points of distance shifts
    // them one full band pair. On the right axis, 12 out gives turn 1 and band 0, which is pink;
    // 18 out gives band 0.5, which is cream.
    c.fill(circle(cx, cy, 18.5), [=](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        const double turn = std::atan2(dy, dx) / (2 * kPi) * 6 + std::sqrt(dx * dx + dy * dy) / 12;
        const double band = turn - std::floor(turn);
        return band < 0.5 ? pink : cream;
    });
    c.fill(circle(cx, cy, 18.5),
           radial(cx - 6, cy - 7, 26, withAlpha(kWhite, 0.3), withAlpha(kWhite, 0)));
    c.fill(rotated(ellipse(cx - 7, cy - 8, 5.5, 3.2), cx - 7, cy - 8, -35),
           withAlpha(kWhite, 0.75));
}

void drawStreak(Canvas& c) {
    // Alpha rises from 0 at both edges to 1 in the middle; at x = 4, sin(π/4)^1.5 ≈ 0.59.
    c.fill(rect(0, 0, 16, 16), [](double x, double) {
        const double u = x / 16;
        return withAlpha(kWhite, std::pow(std::sin(kPi * u), 1.5));
    });
}

void drawBoard(Canvas& c) {
    c.fill(roundRect(6, 10, 408, 246, 34), withAlpha(hex(0x000000), 0.28));
    c.fill(roundRect(4, 4, 412, 248, 34), hex(0x3A2350));
    c.fill(roundRect(8, 8, 404, 240, 30), linear(0, 8, hex(0x80529F), 0, 248, hex(0x5D3A7D)));
    // The score's band stays plain.
    c.fill(roundRect(20, 16, 380, 144, 24), hex(0x482B63));
    c.fill(roundRect(20, 158, 380, 3, 1.5), withAlpha(kWhite, 0.12));
    // A fixed seed. Each sprinkle draws x, y, angle, then colour, so changing that order or the
    // count changes the picture.
    Random rng(0xB0A2D);
    const Color sprinkles[] = {hex(0xFF8FB1), hex(0xFFE066), hex(0x8EF0C9), hex(0x9AD0FF),
                               hex(0xFFFFFF)};
    // 26 strokes, 10 long and 4 wide, at any angle within half a turn, in the strip x 36 to 384, y
    // 176 to 234.
    for (int i = 0; i < 26; ++i) {
        const double x = 36 + rng.uniform() * 348;
        const double y = 176 + rng.uniform() * 58;
        const double a = rng.uniform() * kPi;
        const double dx = std::cos(a) * 5, dy = std::sin(a) * 5;
        c.fill(segment(x - dx, y - dy, x + dx, y + dy, 4), sprinkles[rng.below(5)]);
    }
}

// Centred in the 560 × 140 title, at most 520 wide, with a 6-point outline.
void drawTitle(Canvas& c, const Font& font, const std::string& text) {
    drawText(c, font, text, 280, 70, 92, 520, linear(0, 30, hex(0xFFF27A), 0, 110, hex(0xFF9A1F)),
             hex(0x4A1F6E), 6);
}

}  // namespace

const std::vector<std::string>& creatureFrameNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Frame& f : frames()) {
            out.push_back(f.name);
        }
        return out;
    }();
    return names;
}

// index must be below frames().size(), the count of creatureFrameNames.
void drawCreature(Canvas& canvas, double x, double y, size_t index) {
    drawCreaturePose(canvas, x, y, frames()[index].pose);
}

// The text is centred on (cx, cy); size, width and outline are in points and are turned into
// pixels by the canvas scale.
void drawText(Canvas& canvas, const Font& font, const std::string& text, double cx, double cy,
              double size, double maxWidth, const Paint& fill, Color outlineColor,
              double outlineWidth) {
    const double scale = canvas.scale();
    double pixels = size * scale;
    const double border = outlineWidth * scale;
    // The probe includes the outline, so the fit allows for it.
    TextMask probe = font.render(text, pixels, border);
    const double room = maxWidth * scale;
    if (probe.width > room) {
        // The size shrinks in proportion and is floored. At scale 2, size 92 is 184 pixels and
        // room is 1040; a 1300-wide probe gives floor(184 × 1040 / 1300) = 147.
        pixels = std::floor(pixels * room / probe.width);
    }
    // The fill is rendered without an outline and centred by its own mask size.
    const TextMask ink = font.render(text, pixels);
    const int left = int(std::lround(cx * scale - ink.width / 2.0));
    const int top = int(std::lround(cy * scale - ink.height / 2.0));
    if (border > 0) {
        const TextMask edge = font.render(text, pixels, border);
        // The outlined mask is larger, so aligning the two glyph origins centres it on the fill.
        const int edgeLeft = left + ink.originX - edge.originX;
        const int edgeTop = top + ink.originY - edge.originY;
        // A shadow of the outline 4 points lower, then the outline, then the fill on top.
        const int drop = int(std::lround(4 * scale));
        canvas.fillMask(edge.coverage, edge.width, edge.height, edgeLeft, edgeTop + drop,
                        solid(withAlpha(hex(0x000000), 0.3)));
        canvas.fillMask(edge.coverage, edge.width, edge.height, edgeLeft, edgeTop,
                        solid(outlineColor));
    }
    canvas.fillMask(ink.coverage, ink.width, ink.height, left, top, fill);
}

// The title painters keep a reference to font, so font must outlive the returned pictures and any
// painting done with them.
std::vector<Picture> pictures(const Font& font) {
    std::vector<Picture> all;
    all.push_back({"background_main.png", 640, 1136, drawBackground});
    // Frame i goes to column i % kSheetColumns, row i / kSheetColumns.
    all.push_back({"hole.png", kCellSize * kSheetColumns, kCellSize * kSheetRows, [](Canvas& c) {
                       for (size_t i = 0; i < frames().size(); ++i) {
                           drawCreature(c, double(i % kSheetColumns) * kCellSize,
                                        double(i / kSheetColumns) * kCellSize, i);
                       }
                   }});
    all.push_back({"frame.png", 300, 300, drawFrame});
    all.push_back({"candy.png", 72, 72, drawCandy});
    all.push_back({"streak.png", 16, 16, drawStreak});
    for (const ButtonArt& art : buttons()) {
        all.push_back({art.name, art.size, art.size, [art](Canvas& c) { drawButton(c, art); }});
    }
    all.push_back({"tittle_GameName.png", 560, 140,
                   [&font](Canvas& c) { drawTitle(c, font, "Glombi Brakkus"); }});
    all.push_back(
        {"tittle_GameOver.png", 560, 140, [&font](Canvas& c) { drawTitle(c, font, "Game Over"); }});
    all.push_back({"counter_backing.png", 420, 260, drawBoard});
    return all;
}

Picture pollenPicture() {
    return {"pollen.png", 32, 32, [](Canvas& c) {
                c.fill(circle(16, 16, 15.5), [](double x, double y) {
                    const double d = std::sqrt((x - 16) * (x - 16) + (y - 16) * (y - 16));
                    // Fully lit within 3 of the centre, then a smoothstep fade to nothing at 15.5.
                    // At d = 9.25, t = 0.5 and fade = 0.5, so alpha is 0.475.
                    const double t = std::clamp((d - 3) / 12.5, 0.0, 1.0);
                    const double fade = 1 - t * t * (3 - 2 * t);
                    return withAlpha(hex(0xFFF2A8), 0.95 * fade);
                });
            }};
}

// The pixel size is the point size times the scale, rounded: a 72-point picture at scale 1.5 is
// 108 × 108. The scale is passed on so painting stays in points.
Canvas render(const Picture& picture, double scale) {
    Canvas canvas(int(std::lround(picture.width * scale)), int(std::lround(picture.height * scale)),
                  scale);
    picture.paint(canvas);
    return canvas;
}

}  // namespace assetgen
