/*
 * Exercises the host text stack end to end: FontEngine finds faces in the bundle's Fonts folder or
 * at the system font path, TextFont pairs a face with a point size, TextLayout measures and wraps
 * UTF-8 into lines, and TextContext draws those lines into a caller's RGBA buffer. The helpers
 * build fonts and measure strings, and Bitmap pairs a zeroed pixel vector with a context that
 * writes into it. FontEngine is shared across tests. The font test therefore restores the resource
 * root and the default system font path before it ends, because every later test depends on
 * systemFontOfSize succeeding.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "host/storage/Bundle.h"
#include "host/text/FontEngine.h"
#include "host/text/TextContext.h"
#include "host/text/TextFace.h"
#include "host/text/TextFont.h"
#include "host/text/TextLayout.h"
#include "tests/support/TempBundle.h"

namespace {

namespace fs = std::filesystem;

// Both font tests need this file installed. The damaged-font test reads it as raw bytes, and the
// font-engine test copies it into a temporary bundle.
const char kSerifPath[] = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";

// Returns the whole file as bytes. If the file cannot be opened, the stream iterator equals the
// end iterator at once, so the result is an empty vector.
std::vector<unsigned char> readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(file)),
                                      std::istreambuf_iterator<char>());
}

// Fails the current test when the system face cannot be opened. Every layout and drawing test gets
// its font here.
host::TextFont systemFont(double size) {
    std::optional<host::TextFont> font = host::FontEngine::shared().systemFontOfSize(size);
    EXPECT_TRUE(font.has_value());
    return *font;
}

// A maximum width of 0 lays the text out unwrapped, so this returns the widest line. The wrapping
// cases use it as their yardstick.
double widthOf(const std::string& text, const host::TextFont& font) {
    return host::TextLayout::make(text, font, 0).getSize().width;
}

/// An RGBA bitmap with its context.
struct Bitmap {
    // Pixels start fully transparent. The context gets a row stride of w × 4 bytes, the tightest
    // that holds a row; for example, 64 × 32 gives 8192 bytes in rows of 256.
    Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 4, 0) {
        context = host::TextContext::create(pixels.data(), w, h, static_cast<std::size_t>(w) * 4);
    }
    // Returns the first of the pixel's four bytes. The tests read them as R, G, B and A.
    const unsigned char* at(int x, int y) const { return &pixels[(y * width + x) * 4]; }
    // Counts pixels whose alpha byte is non-zero. Starting at index 3 and stepping 4 visits only
    // alpha bytes.
    int coveredPixels() const {
        int count = 0;
        for (int i = 3; i < static_cast<int>(pixels.size()); i += 4) {
            count += pixels[i] != 0;
        }
        return count;
    }

    int width;
    int height;
    std::vector<unsigned char> pixels;
    // Declared after pixels, so it is destroyed first and never outlives the buffer it writes
    // into.
    std::unique_ptr<host::TextContext> context;
};

// --- Fonts ---

TEST(FontEngine, FindsBundleFontsByFileNameOrFaceNameAndTheSystemFace) {
    // Builds a bundle holding one real font under an invented file name and one text file that
    // only looks like a font by its extension.
    const fs::path root = fs::path(processTemporaryFolder()) / "font-engine-bundle";
    fs::remove_all(root);
    fs::create_directories(root / "Fonts");
    fs::copy_file(kSerifPath, root / "Fonts" / "Fancy.ttf");
    std::ofstream(root / "Fonts" / "Broken.ttf") << "not a font";
    host::Bundle::setResourceRoot(root.string());

    host::FontEngine& fonts = host::FontEngine::shared();
    // Every spelling must reach the same copied face at the requested size. The spellings cover
    // the file name with or without its extension and names taken from the face itself.
    for (const char* name :
         {"Fancy", "Fancy.ttf", "DejaVu Serif", "DejaVuSerif", "DejaVu Serif Book"}) {
        SCOPED_TRACE(name);
        std::optional<host::TextFont> font = fonts.fontWithName(name, 20);
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->getFace().getFamilyName(), "DejaVu Serif");
        EXPECT_DOUBLE_EQ(font->getPointSize(), 20);
    }
    // None of these resolve: a file that fails to open, an absent file, an empty name, and the
    // system family, which is not in the bundle.
    for (const char* name : {"Broken", "Missing", "", "DejaVu Sans"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(fonts.fontWithName(name, 20).has_value());
    }
    // A valid name still yields nothing at a size of zero or below.
    EXPECT_FALSE(fonts.fontWithName("Fancy", 0).has_value());
    EXPECT_FALSE(fonts.fontWithName("Fancy", -3).has_value());

    std::optional<host::TextFont> system = fonts.systemFontOfSize(12);
    ASSERT_TRUE(system.has_value());
    EXPECT_EQ(system->getFace().getFamilyName(), "DejaVu Sans");
    // DejaVu Sans: 2048 units to the em, ascender 1901, descender -483, no line gap.
    EXPECT_NEAR(system->getLineHeight(), 12 * 2384 / 2048.0, 1e-9);
    EXPECT_NEAR(system->getAscender(), 12 * 1901 / 2048.0, 1e-9);

    // A system path that is not a font and one that does not exist both make systemFontOfSize
    // return nothing; neither falls back to the default.
    fonts.setSystemFontPath(root.string() + "/Fonts/Broken.ttf");
    EXPECT_FALSE(fonts.systemFontOfSize(12).has_value());
    fonts.setSystemFontPath("/nonexistent/font.ttf");
    EXPECT_FALSE(fonts.systemFontOfSize(12).has_value());
    // An empty path restores the default path, which the later tests need.
    fonts.setSystemFontPath("");
    EXPECT_EQ(fonts.getSystemFontPath(), host::FontEngine::kDefaultSystemFontPath);
    EXPECT_TRUE(fonts.systemFontOfSize(12).has_value());

    // Undoes the resource root so later tests do not see this bundle.
    host::Bundle::setResourceRoot("");
    fs::remove_all(root);
}

TEST(TextFace, DamagedFontBytesAreRefusedOrDrawnWithoutHarm) {
    const std::vector<unsigned char> good = readBytes(kSerifPath);
    ASSERT_FALSE(good.empty());
    // No bytes and three bytes of junk are both refused outright.
    EXPECT_EQ(host::TextFace::fromBytes({}, "empty"), nullptr);
    EXPECT_EQ(host::TextFace::fromBytes({'a', 'b', 'c'}, "junk"), nullptr);

    // Cut short and scrambled copies: each either fails to open or lays out and draws.
    std::mt19937 random(8);
    // The first four entries are prefixes of the file; the cut at 50000 assumes the file holds at
    // least that many bytes. The next twelve entries are whole copies with 40 bytes overwritten
    // each.
    std::vector<std::vector<unsigned char>> damaged;
    for (std::size_t length : {12u, 100u, 1000u, 50000u}) {
        damaged.emplace_back(good.begin(), good.begin() + length);
    }
    for (int i = 0; i < 12; ++i) {
        std::vector<unsigned char> bytes = good;
        for (int flip = 0; flip < 40; ++flip) {
            // Both the position and the value come from the seeded generator, so every run damages
            // the same places. One position may be hit twice.
            bytes[random() % bytes.size()] = static_cast<unsigned char>(random());
        }
        damaged.push_back(std::move(bytes));
    }
    for (auto& bytes : damaged) {
        std::shared_ptr<host::TextFace> face = host::TextFace::fromBytes(bytes, "damaged");
        // A copy that fails to open counts as a pass; only opened faces go on to be drawn.
        if (!face) {
            continue;
        }
        std::optional<host::TextFont> font = host::TextFont::make(face, 16);
        // Any face that opened must give a font at size 16, however damaged its tables.
        ASSERT_TRUE(font.has_value());
        Bitmap bitmap(64, 32);
        // Both drawing modes run over the same glyphs. The loop only requires that neither call
        // crashes.
        bitmap.context->setTextDrawingMode(host::TextDrawingMode::Stroke);
        bitmap.context->drawText("Ag W", *font, host::makeRect(0, 0, 64, 32),
                                 host::TextAlignment::Center);
        bitmap.context->setTextDrawingMode(host::TextDrawingMode::Fill);
        bitmap.context->drawText("Ag W", *font, host::makeRect(0, 0, 64, 32),
                                 host::TextAlignment::Center);
    }
}

// --- Layout ---

TEST(TextLayout, WrapsAtSpacesThenInsideLongWords) {
    const host::TextFont font = systemFont(20);
    const double word = widthOf("aaa", font);
    const double twoWords = widthOf("aaa bbb", font);
    const double lineHeight = font.getLineHeight();

    // Each case gives the text, the limit passed as maxWidth (0 meaning none) and the expected
    // number of lines.
    const struct Case {
        const char* name;
        std::string text;
        double maxWidth;
        std::size_t lines;
    } cases[] = {
        {"fits", "aaa bbb", twoWords + 1, 1},
        {"unbounded", "aaa bbb ccc ddd", 0, 1},
        {"breaks at the space", "aaa bbb", twoWords - 1, 2},
        {"spaces at the break are dropped", "aaa      aaa", word + 1, 2},
        {"long word broken inside", "mmmmmm", widthOf("mm", font) + 0.5, 3},
        {"one character per line at least", "www", 1, 3},
        {"line feeds", "a\nb\n\nc", 0, 4},
        {"a final line feed starts no line", "a\n", 0, 1},
        {"empty", "", 0, 0},
    };
    // For example, six m under the width of two m plus 0.5 fit two to a line and give 3 lines. The
    // text with three line feeds gives 4 lines, the empty one included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const host::TextLayout layout = host::TextLayout::make(c.text, font, c.maxWidth);
        EXPECT_EQ(layout.getLines().size(), c.lines);
        // Height is the line count times the font's line height, so empty text has height 0.
        EXPECT_DOUBLE_EQ(layout.getSize().height, c.lines * lineHeight);
        // Limits of 1 or less are skipped here. The 1-point case still places one character per
        // line, and each of those lines is wider than the limit.
        if (c.maxWidth > 1) {
            for (const auto& line : layout.getLines()) {
                EXPECT_LE(line.width, c.maxWidth);
            }
        }
    }
    const host::TextLayout broken = host::TextLayout::make("aaa bbb", font, twoWords - 1);
    // After a break at the space, the first line's width leaves the space out. The layout's width
    // is the wider of its two lines.
    EXPECT_DOUBLE_EQ(broken.getLines()[0].width, word);
    EXPECT_DOUBLE_EQ(broken.getSize().width, std::max(word, widthOf("bbb", font)));
    EXPECT_EQ(host::TextLayout::make("", font, 0).getSize().width, 0);
}

TEST(TextLayout, InvalidUtf8AndControlBytesAreSkipped) {
    const host::TextFont font = systemFont(20);
    const double ab = widthOf("ab", font);
    // Each string puts bytes that are not well-formed UTF-8, or control characters, between a and
    // b. All must measure exactly as "ab".
    for (const std::string& text : {std::string("a\xFF"
                                                "b"),
                                    std::string("a\xC0\xAF"
                                                "b"),
                                    std::string("a\xED\xA0\x80"
                                                "b"),
                                    std::string("a\x01\r"
                                                "b"),
                                    std::string("a\xE2\x82"
                                                "b")}) {
        EXPECT_DOUBLE_EQ(widthOf(text, font), ab);
    }
    // Cut short at the very end: nothing is read past it.
    EXPECT_DOUBLE_EQ(widthOf(std::string("ab\xF0\x9F\x98"), font), ab);
    EXPECT_GT(widthOf("a\xE2\x82\xAC"
                      "b",
                      font),
              ab);  // a well-formed euro sign counts
    // A tab is measured as one space.
    EXPECT_DOUBLE_EQ(widthOf("a\tb", font), widthOf("a b", font));
}

// --- Drawing ---

TEST(TextContext, ContextsWithoutPixelsAreRefused) {
    // The arguments are pixels, width, height and row stride in bytes.
    unsigned char pixels[16] = {};
    EXPECT_EQ(host::TextContext::create(pixels, 0, 1, 4), nullptr);
    EXPECT_EQ(host::TextContext::create(pixels, 1, 0, 4), nullptr);
    EXPECT_EQ(host::TextContext::create(pixels, -1, 1, 4), nullptr);
    EXPECT_EQ(host::TextContext::create(nullptr, 1, 1, 4), nullptr);
    // A stride of 4 bytes is too short for a row of two RGBA pixels.
    EXPECT_EQ(host::TextContext::create(pixels, 2, 1, 4), nullptr);
    // Two rows of 8 bytes use exactly the 16 bytes of the array.
    EXPECT_NE(host::TextContext::create(pixels, 2, 2, 8), nullptr);
}

TEST(TextContext, FillIsPremultipliedInsideTheTextBoxAndStrokeReachesFurther) {
    const host::TextFont font = systemFont(32);
    Bitmap fill(80, 60);
    // Premultiplied, this colour should bring alpha and red to about 128, green to half of red,
    // and blue to 0.
    fill.context->setFillColor(host::TextColor{1.0, 0.5, 0.0, 0.5});
    fill.context->drawText("H", font, host::makeRect(10, 12, 60, 48), host::TextAlignment::Left);

    int maxAlpha = 0;
    int top = fill.height;
    int left = fill.width;
    for (int y = 0; y < fill.height; ++y) {
        for (int x = 0; x < fill.width; ++x) {
            const unsigned char* p = fill.at(x, y);
            maxAlpha = std::max<int>(maxAlpha, p[3]);
            // Premultiplied storage keeps each colour byte at or below alpha. Green tracks half of
            // red within one to allow for rounding.
            EXPECT_LE(p[0], p[3]);
            EXPECT_NEAR(p[1], p[0] / 2.0, 1.0);
            EXPECT_EQ(p[2], 0);
            if (p[3] != 0) {
                top = std::min(top, y);
                left = std::min(left, x);
            }
        }
    }
    // 0.5 × 255 = 127.5, which may round to 127 or 128.
    EXPECT_NEAR(maxAlpha, 128, 1);
    // The glyph's top lies below the box's top (the ascender is above the cap height) and its
    // left edge just right of the box's.
    EXPECT_GE(top, 12);
    // At 32 points the ascender is 32 × 1901 / 2048 ≈ 29.7, so the first inked row must lie within
    // that band below the box's top.
    EXPECT_LT(top, 12 + font.getAscender());
    EXPECT_GE(left, 10);
    EXPECT_LT(left, 16);

    Bitmap stroke(80, 60);
    stroke.context->setTextDrawingMode(host::TextDrawingMode::Stroke);
    stroke.context->setStrokeColor(host::TextColor{0, 0, 1, 1});
    stroke.context->setLineWidth(4);
    stroke.context->drawText("H", font, host::makeRect(10, 12, 60, 48), host::TextAlignment::Left);
    EXPECT_GT(stroke.coveredPixels(), fill.coveredPixels());
    // With opaque blue, every premultiplied pixel keeps red at 0 and blue equal to alpha,
    // antialiased edges included. ASSERT stops at the first bad pixel instead of reporting
    // thousands.
    for (int i = 0; i < stroke.width * stroke.height; ++i) {
        const unsigned char* p = &stroke.pixels[i * 4];
        ASSERT_EQ(p[0], 0);
        ASSERT_EQ(p[2], p[3]);
    }
}

TEST(TextContext, LinesAlignInsideTheBoxAndNothingIsDrawnOutsideThePixels) {
    const host::TextFont font = systemFont(24);
    // Scans column by column and returns the first column holding any ink, or -1 for an empty
    // bitmap.
    const auto leftmost = [](const Bitmap& bitmap) {
        for (int x = 0; x < bitmap.width; ++x) {
            for (int y = 0; y < bitmap.height; ++y) {
                if (bitmap.at(x, y)[3] != 0) {
                    return x;
                }
            }
        }
        return -1;
    };
    // Starting at -100 lets the first alignment pass. Each later alignment must start more than 50
    // pixels right of the one before.
    int previous = -100;
    for (host::TextAlignment alignment :
         {host::TextAlignment::Left, host::TextAlignment::Center, host::TextAlignment::Right}) {
        // A fresh bitmap for each alignment keeps earlier ink from counting.
        Bitmap bitmap(200, 40);
        bitmap.context->setFillColor(host::TextColor{1, 1, 1, 1});
        bitmap.context->drawText("Hi", font, host::makeRect(0, 0, 200, 40), alignment);
        const int x = leftmost(bitmap);
        EXPECT_GT(x, previous + 50);
        previous = x;
    }

    // Text far larger than its pixels, and placed partly outside them, stays inside (ASan).
    const std::string kBlocks = "\xE2\x96\x88\xE2\x96\x88\n\xE2\x96\x88";  // full blocks
    // The 90-point text sits in a box placed up and left of a 7 × 5 bitmap and reaches well beyond
    // it, yet some ink must still land inside.
    Bitmap small(7, 5);
    small.context->setTextDrawingMode(host::TextDrawingMode::Stroke);
    small.context->setLineWidth(6);
    small.context->drawText(kBlocks, systemFont(90), host::makeRect(-20, -30, 7, 5),
                            host::TextAlignment::Right);
    small.context->setTextDrawingMode(host::TextDrawingMode::Fill);
    small.context->drawText(kBlocks, systemFont(90), host::makeRect(-20, -30, 7, 5),
                            host::TextAlignment::Center);
    EXPECT_GT(small.coveredPixels(), 0);
}

}  // namespace
