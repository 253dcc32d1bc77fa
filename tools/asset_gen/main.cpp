// Makes every resource file the game loads: pictures and the creature's sprite sheet at both
// resolutions, the particle list, the sounds and the configuration files. The same run always
// writes the same bytes.
//
//   asset_gen [--font FILE] FOLDER          writes the resources into FOLDER (game/Resources)
//   asset_gen [--font FILE] --preview FILE  draws every picture and creature frame, named, on a
//                                           light and a dark ground, into one PNG
//   asset_gen [--font FILE] --fps-digits FILE
//                                           writes the engine's statistics digit image, set in
//                                           the system's default face, as a C++ source
//                                           (engine/core/FpsDigitsImage.cpp)
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/asset_gen/Art.h"
#include "tools/asset_gen/Documents.h"
#include "tools/asset_gen/FpsDigits.h"
#include "tools/asset_gen/Raster.h"
#include "tools/asset_gen/Sound.h"
#include "tools/asset_gen/Text.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// The game's own face, used for the resources and the preview; main switches to kSystemFont only
// for --fps-digits when no --font is given.
const char kDefaultFont[] = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
// The face the platform's text drawing uses when no font is named.
const char kSystemFont[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// One file to write, bytes or a sound, under its path inside the resource folder.
struct Output {
    // Path relative to the resource folder, e.g. "Images/hdpi/hole.plist"; writeResources joins it
    // to the work folder and then to the target.
    std::string path;
    // Used only when audio is null; sound outputs leave it empty.
    std::string bytes;
    // When set, the file is encoded by writeMp3 instead of written from bytes. It points into a
    // Sounds object that must outlive the Output list, as writeResources arranges by keeping both
    // in one scope.
    const Audio* audio = nullptr;
};

// Builds the string from the iterator range, so zero bytes inside PNG data are kept and the length
// matches the vector.
std::string asText(const std::vector<unsigned char>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::string png(const Canvas& canvas) {
    return asText(encodePng(canvas.width(), canvas.height(), canvas.rgba()));
}

// Casting to long drops any fraction, so sizeText(64, 128.7) gives "{64,128}"; it is called with
// cell multiples and zeros.
std::string sizeText(double w, double h) {
    return "{" + std::to_string(long(w)) + "," + std::to_string(long(h)) + "}";
}

/// The creature's sheet list: format 2, rectangles in pixels of that folder's texture.
std::string sheetList(double scale) {
    // Side of one frame in this folder's texture: it doubles when scale is 2.
    const double cell = kCellSize * scale;
    std::vector<std::pair<std::string, PlistValue>> entries;
    const auto& names = creatureFrameNames();
    // Index list sorted by frame name, so entries are emitted in name order while each frame's
    // place on the sheet still comes from its original index.
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    for (size_t i : order) {
        // Frames fill the sheet row by row: index i sits in column i % kSheetColumns and row i /
        // kSheetColumns. For a 4-column sheet, index 5 lands at column 1, row 1, giving the frame
        // "{{cell,cell},{cell,cell}}".
        const double x = double(i % kSheetColumns) * cell;
        const double y = double(i / kSheetColumns) * cell;
        entries.emplace_back(names[i],
                             PlistValue::dict({
                                 {"frame", PlistValue::string("{" + sizeText(x, y) + "," +
                                                              sizeText(cell, cell) + "}")},
                                 {"offset", PlistValue::string("{0,0}")},
                                 {"rotated", PlistValue::boolean_(false)},
                                 {"sourceSize", PlistValue::string(sizeText(cell, cell))},
                             }));
    }
    // The metadata size covers the whole grid, columns times cell by rows times cell, in the same
    // pixel units as the frames. Both folders name the texture hole.png.
    const PlistValue root = PlistValue::dict({
        {"frames", PlistValue::dict(std::move(entries))},
        {"metadata",
         PlistValue::dict({
             {"format", PlistValue::integer(2)},
             {"size", PlistValue::string(sizeText(kSheetColumns * cell, kSheetRows * cell))},
             {"textureFileName", PlistValue::string("hole.png")},
         })},
    });
    // writePlist produces the complete document text that becomes hole.plist.
    return writePlist(root);
}

// The emitter settings for the pollen effect. The texture goes in twice: by file name and as the
// PNG bytes themselves, gzipped and then base64-encoded into textureImageData.
std::string particleList(const std::vector<unsigned char>& pollenPng) {
    const auto real = PlistValue::real;
    const auto integer = PlistValue::integer;
    const PlistValue root = PlistValue::dict({
        {"angle", real(90)},
        {"angleVariance", real(180)},
        {"blendFuncDestination", integer(771)},
        {"blendFuncSource", integer(770)},
        {"configName", PlistValue::string("pollen")},
        {"duration", real(-1)},
        {"emitterType", integer(0)},
        {"finishColorAlpha", real(0)},
        {"finishColorBlue", real(0.6)},
        {"finishColorGreen", real(0.95)},
        {"finishColorRed", real(1)},
        {"finishColorVarianceAlpha", real(0)},
        {"finishColorVarianceBlue", real(0)},
        {"finishColorVarianceGreen", real(0)},
        {"finishColorVarianceRed", real(0)},
        {"finishParticleSize", real(6)},
        {"finishParticleSizeVariance", real(3)},
        {"gravityx", real(0)},
        {"gravityy", real(5)},
        {"maxParticles", integer(40)},
        {"maxRadius", real(0)},
        {"maxRadiusVariance", real(0)},
        {"minRadius", real(0)},
        {"minRadiusVariance", real(0)},
        {"particleLifespan", real(5)},
        {"particleLifespanVariance", real(2)},
        {"radialAccelVariance", real(0)},
        {"radialAcceleration", real(0)},
        {"rotatePerSecond", real(0)},
        {"rotatePerSecondVariance", real(0)},
        {"rotationEnd", real(0)},
        {"rotationEndVariance", real(0)},
        {"rotationIsDir", PlistValue::boolean_(false)},
        {"rotationStart", real(0)},
        {"rotationStartVariance", real(0)},
        {"sourcePositionVariancex", real(320)},
        {"sourcePositionVariancey", real(568)},
        {"sourcePositionx", real(320)},
        {"sourcePositiony", real(568)},
        {"speed", real(15)},
        {"speedVariance", real(10)},
        {"startColorAlpha", real(0.85)},
        {"startColorBlue", real(0.6)},
        {"startColorGreen", real(0.95)},
        {"startColorRed", real(1)},
        {"startColorVarianceAlpha", real(0.15)},
        {"startColorVarianceBlue", real(0.1)},
        {"startColorVarianceGreen", real(0.05)},
        {"startColorVarianceRed", real(0)},
        {"startParticleSize", real(12)},
        {"startParticleSizeVariance", real(6)},
        {"tangentialAccelVariance", real(0)},
        {"tangentialAcceleration", real(0)},
        {"textureFileName", PlistValue::string("pollen.png")},
        {"textureImageData", PlistValue::string(base64(gzip(pollenPng)))},
        {"yCoordFlipped", integer(1)},
    });
    return writePlist(root);
}

// The defaults are nested two levels deep, under "common" and then "defaults".
std::string difficultyTable() {
    const auto real = PlistValue::real;
    const PlistValue defaults = PlistValue::dict({
        {"start_round_time", real(1.2)},
        {"min_round_time", real(0.4)},
        {"dx_round_time", real(0.1)},
        {"dx_round_time_reset", real(0.25)},
        {"speed_dx_round_time", real(5)},
        {"speed_square_1", real(300)},
        {"speed_square_2", real(450)},
        {"chance_spawn", real(30)},
        {"chance_s1_s2", real(65)},
        {"chance_repeat_side", real(40)},
        {"chance_force_repeat_side", real(10)},
        {"difficulty", PlistValue::string("normal")},
    });
    // The outer dictionary holds "common" as its only key.
    return writePlist(PlistValue::dict({{"common", PlistValue::dict({{"defaults", defaults}})}}));
}

// An empty achievement list and a single leaderboard named "leaderboard.best".
std::string serviceIds() {
    return writePlist(PlistValue::dict({
        {"Achievements", PlistValue::array({})},
        {"Leaderboards", PlistValue::array({PlistValue::string("leaderboard.best")})},
        {"appID", PlistValue::string("0000000000")},
    }));
}

// Placeholders only: no real key, id or signature belongs in the resources.
const char kServiceConfig[] = R"({
    "ios": {
        "AdMob": {
            "id": "placeholder"
        },
        "FlurryAnalytics": {
            "APIKey": "placeholder"
        },
        "Chartboost": {
            "id": "placeholder",
            "signature": "placeholder",
            "ads": {}
        }
    }
}
)";

// Each member is produced by its generator when a Sounds is constructed, in declaration order.
// writeResources builds one instance, and the Outputs keep pointers to its members.
struct Sounds {
    Audio click = clickSound();
    Audio yum = yumSound();
    Audio gameOver = gameOverSound();
    Audio tickTack = tickTackSound();
    Audio menu = menuMusic();
    Audio game = gameMusic();
    Audio result = resultMusic();
};

// Builds every output in memory before anything touches the disk, in this order: both image
// folders, the pollen files, the configuration files, then the sounds.
std::vector<Output> everything(const Font& font, const Sounds& sounds) {
    std::vector<Output> out;
    for (const auto& [folder, scale] : {std::pair<const char*, double>{"Images/mdpi/", 1.0},
                                        std::pair<const char*, double>{"Images/hdpi/", 2.0}}) {
        // pictures(font) is called again for each folder, and each picture is rendered at that
        // folder's scale under the same file name.
        for (const Picture& picture : pictures(font)) {
            out.push_back({folder + picture.name, png(render(picture, scale))});
        }
        out.push_back({std::string(folder) + "hole.plist", sheetList(scale)});
    }
    // Pollen is rendered once, at scale 1; the same bytes become pollen.png and the data embedded
    // in pollen.plist.
    const std::vector<unsigned char> pollen = [] {
        const Canvas canvas = render(pollenPicture(), 1.0);
        return encodePng(canvas.width(), canvas.height(), canvas.rgba());
    }();
    out.push_back({"Particle/pollen.png", asText(pollen)});
    out.push_back({"Particle/pollen.plist", particleList(pollen)});
    out.push_back({"Defaults/db.dic.plist", difficultyTable()});
    out.push_back({"Defaults/ios_ids.plist", serviceIds()});
    out.push_back({"Defaults/sdkbox_config.json", kServiceConfig});
    const std::pair<const char*, const Audio*> sounds_[] = {
        {"btn_menu_click.mp3", &sounds.click}, {"yum.mp3", &sounds.yum},
        {"game_over.mp3", &sounds.gameOver},   {"tick_tack.mp3", &sounds.tickTack},
        {"bg_menu_main.mp3", &sounds.menu},    {"bg_game1.mp3", &sounds.game},
        {"bg_menu_result.mp3", &sounds.result}};
    for (const auto& [name, audio] : sounds_) {
        // Sound outputs carry no bytes; the encoding happens only when writeResources reaches
        // them.
        out.push_back({std::string("Sounds/") + name, std::string(), audio});
    }
    return out;
}

// Truncates any existing file. close() runs before the stream state is tested, so a failed open,
// write or final flush each return false.
bool writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.close();
    return bool(file);
}

/// Writes everything into a fresh folder beside the target, then moves the files into place,
/// so that a run that fails part-way leaves the resources as they were.
int writeResources(const fs::path& target, const Font& font) {
    // One error_code is shared by the filesystem calls below; each call resets it on success.
    std::error_code error;
    fs::create_directories(target, error);
    const fs::path base = fs::absolute(target, error);
    // The work folder goes in the target's parent so that the later renames stay on one
    // filesystem. mkdtemp replaces the six X's in place with a unique name.
    std::string pattern = (base.parent_path() / ".asset_gen-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        std::fprintf(stderr, "asset_gen: cannot make a work folder beside %s\n", base.c_str());
        return 1;
    }
    // pattern now holds the created folder's real name.
    const fs::path work = pattern;
    // The sounds are only synthesized after the work folder exists, so a failure there returns
    // before that work.
    const Sounds sounds;
    const std::vector<Output> outputs = everything(font, sounds);
    bool ok = true;
    for (const Output& output : outputs) {
        const fs::path path = work / output.path;
        fs::create_directories(path.parent_path(), error);
        // writeFile gives no reason, so this default text is reported for it; writeMp3 may replace
        // it with its own.
        std::string reason = "cannot write it";
        const bool written = output.audio ? writeMp3(path.string(), *output.audio, &reason)
                                          : writeFile(path, output.bytes);
        if (!written) {
            std::fprintf(stderr, "asset_gen: %s: %s\n", output.path.c_str(), reason.c_str());
            ok = false;
            // The first failed write stops the loop; nothing has been moved into the target yet.
            break;
        }
    }
    if (ok) {
        // Second pass, reached only if every file was written. Each file is renamed over its
        // counterpart in the target, replacing any existing file of that name.
        for (const Output& output : outputs) {
            const fs::path to = base / output.path;
            fs::create_directories(to.parent_path(), error);
            fs::rename(work / output.path, to, error);
            // Because rename resets error when it succeeds, this test sees only the rename's
            // outcome, not the create_directories before it.
            if (error) {
                std::fprintf(stderr, "asset_gen: %s: %s\n", to.c_str(), error.message().c_str());
                ok = false;
                break;
            }
        }
    }
    // The search folders that hold nothing yet.
    for (const char* empty : {"Tutorials", "Animations"}) {
        // These folders are made whether or not the writes succeeded.
        fs::create_directories(base / empty, error);
    }
    // Removes the work folder with whatever it still holds, including files left behind by a
    // failed pass.
    fs::remove_all(work, error);
    if (ok) {
        // The count is the number of Outputs, which does not include the empty folders.
        std::printf("asset_gen: %zu files in %s\n", outputs.size(), base.c_str());
    }
    return ok ? 0 : 1;
}

/// Every picture and creature frame, named, on a light and then a dark ground.
int writePreview(const std::string& path, const Font& font) {
    // One preview cell: its label and the image rendered at scale 1.
    struct Tile {
        std::string name;
        Canvas canvas;
    };
    std::vector<Tile> tiles;
    for (const Picture& picture : pictures(font)) {
        tiles.push_back({picture.name, render(picture, 1.0)});
    }
    tiles.push_back({"Particle/pollen.png", render(pollenPicture(), 1.0)});
    for (size_t i = 0; i < creatureFrameNames().size(); ++i) {
        // Each creature frame is drawn alone into a kCellSize square at its top-left corner, so it
        // is previewed separately from the sheet layout.
        Canvas cell{int(kCellSize), int(kCellSize), 1.0};
        drawCreature(cell, 0, 0, i);
        tiles.push_back({creatureFrameNames()[i], std::move(cell)});
    }
    const int columns = 7;
    const int tileW = 220, tileH = 250, margin = 20, header = 50;
    // Rounds up. For 30 tiles, rows = (30 + 6) / 7 = 5, panelH = 50 + 5 * 250 + 20 = 1320 and
    // width = 40 + 7 * 220 = 1580; the sheet stacks two panels, 2640 pixels tall.
    const int rows = int((tiles.size() + columns - 1) / columns);
    const int panelH = header + rows * tileH + margin;
    const int width = margin * 2 + columns * tileW;
    Canvas sheet(width, panelH * 2, 1.0);
    const Color grounds[] = {hex(0xF2EFE8), hex(0x2A2633)};
    const Color inks[] = {hex(0x2A2633), hex(0xF2EFE8)};
    const char* titles[] = {"on a light ground", "on a dark ground"};
    for (int panel = 0; panel < 2; ++panel) {
        const double top = panel * panelH;
        sheet.fill(rect(0, top, width, panelH), grounds[panel]);
        drawText(sheet, font, titles[panel], width / 2.0, top + header / 2.0, 22, width,
                 solid(inks[panel]));
        for (size_t i = 0; i < tiles.size(); ++i) {
            const double x = margin + double(i % columns) * tileW;
            const double y = top + header + double(i / columns) * tileH;
            const Canvas& image = tiles[i].canvas;
            // Shrinks any image larger than 200 pixels so it fits a 200 by 200 box, and never
            // enlarges one. A 400x100 image gets min(1, 0.5, 2) = 0.5, draws at 200x50, and is
            // centered 10 pixels in from the tile's left and 85 pixels down from its top.
            const double factor = std::min({1.0, 200.0 / image.width(), 200.0 / image.height()});
            // A card 4 pixels inside the tile, tinted with the panel's ink at 6% alpha so it shows
            // on both grounds.
            sheet.fill(roundRect(x + 4, y + 4, tileW - 8, 206, 8), withAlpha(inks[panel], 0.06));
            sheet.draw(image, x + (tileW - image.width() * factor) / 2,
                       y + 10 + (200 - image.height() * factor) / 2, factor);
            // The label is placed below the 200-pixel image box, with tileW - 10 passed as its
            // width limit.
            drawText(sheet, font, tiles[i].name, x + tileW / 2.0, y + 228, 14, tileW - 10,
                     solid(inks[panel]));
        }
    }
    if (!writeFile(path, asText(encodePng(sheet.width(), sheet.height(), sheet.rgba())))) {
        std::fprintf(stderr, "asset_gen: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("asset_gen: preview in %s\n", path.c_str());
    return 0;
}

// font is the system face here unless --font named another; fpsDigitsPng builds the image and
// fpsDigitsSource turns it into source text.
int writeFpsDigits(const std::string& path, const Font& font) {
    if (!writeFile(path, fpsDigitsSource(fpsDigitsPng(font)))) {
        std::fprintf(stderr, "asset_gen: cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("asset_gen: statistics digits in %s\n", path.c_str());
    return 0;
}

// Usage errors exit with 2, apart from the 1 used for write or font failures.
int usage() {
    std::fprintf(stderr,
                 "usage: asset_gen [--font FILE] FOLDER\n"
                 "       asset_gen [--font FILE] --preview FILE.png\n"
                 "       asset_gen [--font FILE] --fps-digits FILE.cpp\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string fontPath;
    std::string preview;
    std::string fpsDigits;
    std::string folder;
    // An option that needs a value, given as the last argument, falls through to usage because it
    // starts with '-'. A repeated option keeps its last value, and a second bare argument is
    // rejected.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--font" && i + 1 < argc) {
            fontPath = argv[++i];
        } else if (arg == "--preview" && i + 1 < argc) {
            preview = argv[++i];
        } else if (arg == "--fps-digits" && i + 1 < argc) {
            fpsDigits = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            return usage();
        }
    }
    // Exactly one mode must be chosen: a folder, --preview or --fps-digits.
    if (int(!preview.empty()) + int(!fpsDigits.empty()) + int(!folder.empty()) != 1) {
        return usage();
    }
    if (fontPath.empty()) {
        // `asset_gen --fps-digits out.cpp` uses kSystemFont, while `asset_gen game/Resources` and
        // --preview use kDefaultFont.
        fontPath = fpsDigits.empty() ? kDefaultFont : kSystemFont;
    }
    Font font;
    std::string error;
    // The font is opened before any mode runs, so a missing font stops the program with nothing
    // written.
    if (!font.open(fontPath, &error)) {
        std::fprintf(stderr,
                     "asset_gen: %s. The fonts come from the Debian packages fonts-comfortaa "
                     "and fonts-dejavu-core (tools/setup installs them); nothing was written.\n",
                     error.c_str());
        return 1;
    }
    if (!fpsDigits.empty()) {
        return writeFpsDigits(fpsDigits, font);
    }
    // A folder is present exactly when preview is empty, thanks to the check above.
    return preview.empty() ? writeResources(folder, font) : writePreview(preview, font);
}
