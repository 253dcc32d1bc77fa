#include "engine/scene/FontFreeType.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/FontAtlas.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

struct GlyphFacts {
    long width = 0;
    long height = 0;
    Rect rect;
    int advance = 0;
    bool hasBitmap = false;
};

GlyphFacts glyphOf(FontFreeType* font, char16_t code) {
    GlyphFacts facts;
    facts.hasBitmap =
        font->getGlyphBitmap(code, facts.width, facts.height, facts.rect, facts.advance) != nullptr;
    return facts;
}

class FontFreeTypeTest : public test::RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        dejaVu = test::copyFontIntoBundle(bundle, test::kDejaVuSansPath);
    }

    FontFreeType* make(const std::string& file, int size, int outline = 0) {
        return FontFreeType::create(file, size, GlyphCollection::DYNAMIC, nullptr, false, outline);
    }

    std::string dejaVu;
};

TEST_F(FontFreeTypeTest, Size40AtScale2IsSize80AtScale1) {
    FontFreeType* at80 = make(dejaVu, 80);
    ASSERT_NE(at80, nullptr);
    const GlyphFacts a80 = glyphOf(at80, u'A');
    const int height80 = at80->getFontMaxHeight();
    const int ascender80 = at80->getFontAscender();
    at80->release();

    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFreeType* at40 = make(dejaVu, 40);
    ASSERT_NE(at40, nullptr);
    const GlyphFacts a40 = glyphOf(at40, u'A');
    EXPECT_EQ(at40->getFontMaxHeight(), height80);
    EXPECT_EQ(at40->getFontAscender(), ascender80);
    EXPECT_EQ(a40.width, a80.width);
    EXPECT_EQ(a40.height, a80.height);
    EXPECT_EQ(a40.advance, a80.advance);
    at40->release();

    // And by relation: twice the size is about twice the glyph.
    Director::getInstance()->setContentScaleFactor(1.0f);
    FontFreeType* at40one = make(dejaVu, 40);
    ASSERT_NE(at40one, nullptr);
    const GlyphFacts small = glyphOf(at40one, u'A');
    EXPECT_NEAR(static_cast<double>(a80.height) / small.height, 2.0, 0.1);
    EXPECT_LT(at40one->getFontAscender(), at40one->getFontMaxHeight());
    at40one->release();
}

TEST_F(FontFreeTypeTest, OneFileReadServesEverySizeUntilTheLastFontGoes) {
    FontFreeType* at40 = make(dejaVu, 40);
    ASSERT_NE(at40, nullptr);
    // The file is gone, yet the second size opens from the bytes already read.
    ASSERT_EQ(std::remove(bundle.path(dejaVu).c_str()), 0);
    FontFreeType* at70 = make(dejaVu, 70);
    ASSERT_NE(at70, nullptr);
    EXPECT_GT(at70->getFontMaxHeight(), at40->getFontMaxHeight());
    at40->release();
    at70->release();
    // With both fonts gone the bytes went too: the missing file now fails.
    EXPECT_EQ(make(dejaVu, 40), nullptr);
}

TEST_F(FontFreeTypeTest, BadFilesAndSizesGiveNoFontAndLeaveNoEntry) {
    const std::string good = bundle.readFile(test::kDejaVuSansPath);
    struct Case {
        const char* name;
        std::string bytes;
        int size;
    };
    const Case cases[] = {
        {"empty", "", 40},
        {"not a font", "This is plain text, not a font file.", 40},
        {"truncated", good.substr(0, 2000), 40},
        {"header only", good.substr(0, 12), 40},
        {"size 0", good, 0},
        {"negative size", good, -3},
        {"absurd size", good, 1000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bundle.writeFile("bad.ttf", c.bytes);
        EXPECT_EQ(make("bad.ttf", c.size), nullptr);
        // A good file under the same name opens: nothing of the failure was kept.
        bundle.writeFile("bad.ttf", good);
        FontFreeType* font = make("bad.ttf", 20);
        ASSERT_NE(font, nullptr);
        font->release();
    }
    EXPECT_EQ(make("absent.ttf", 20), nullptr);
}

TEST_F(FontFreeTypeTest, KerningEntryIsThePairBeforeIt) {
    FontFreeType* font = make(dejaVu, 40);
    ASSERT_NE(font, nullptr);
    const std::u16string text = u"AVATAR To";
    int count = 0;
    std::unique_ptr<int[]> kernings = font->getHorizontalKerningForTextUTF16(text, count);
    ASSERT_NE(kernings, nullptr);
    ASSERT_EQ(count, static_cast<int>(text.size()));
    EXPECT_EQ(kernings[0], 0);
    bool anyKerned = false;
    for (int i = 1; i < count; ++i) {
        EXPECT_EQ(kernings[i], font->getHorizontalKerningForChars(text[i - 1], text[i]));
        anyKerned = anyKerned || kernings[i] != 0;
    }
    // "AV" pulls together in this font.
    EXPECT_LT(font->getHorizontalKerningForChars(u'A', u'V'), 0);
    EXPECT_TRUE(anyKerned);
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    font->release();
}

TEST_F(FontFreeTypeTest, OutlineWidensAdvanceAndLineHeight) {
    FontFreeType* plain = make(dejaVu, 30);
    FontFreeType* outlined = make(dejaVu, 30, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(outlined, nullptr);
    EXPECT_FLOAT_EQ(outlined->getOutlineSize(), 2.0f);
    const GlyphFacts a = glyphOf(plain, u'H');
    const GlyphFacts b = glyphOf(outlined, u'H');
    ASSERT_TRUE(b.hasBitmap);
    EXPECT_EQ(b.advance, a.advance + 4);
    // The stroke grows the image on every side.
    EXPECT_GT(b.width, a.width);
    EXPECT_GT(b.height, a.height);
    // A blank still advances, widened the same way.
    const GlyphFacts spacePlain = glyphOf(plain, u' ');
    const GlyphFacts spaceOutlined = glyphOf(outlined, u' ');
    EXPECT_FALSE(spaceOutlined.hasBitmap);
    EXPECT_EQ(spaceOutlined.advance, spacePlain.advance + 4);

    FontAtlas* plainAtlas = plain->createFontAtlas();
    FontAtlas* outlinedAtlas = outlined->createFontAtlas();
    ASSERT_NE(plainAtlas, nullptr);
    ASSERT_NE(outlinedAtlas, nullptr);
    EXPECT_FLOAT_EQ(outlinedAtlas->getLineHeight(), plainAtlas->getLineHeight() + 4);
    EXPECT_EQ(outlinedAtlas->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::AI88);
    EXPECT_EQ(plainAtlas->getTexture(0)->getPixelFormat(), Texture2D::PixelFormat::A8);
    ASSERT_TRUE(outlinedAtlas->prepareLetterDefinitions(u"Hello outline"));
    plainAtlas->release();
    outlinedAtlas->release();
}

// The font file with its units per em set to `unitsPerEm`: every glyph and metric scales by the
// ratio to the old value.
std::string withUnitsPerEm(std::string font, uint16_t unitsPerEm) {
    auto read16 = [&font](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(font[at]) << 8 |
                                   static_cast<unsigned char>(font[at + 1]));
    };
    const size_t tables = read16(4);
    for (size_t record = 12; record < 12 + tables * 16; record += 16) {
        if (font.compare(record, 4, "head") == 0) {
            const size_t head = read16(record + 8) << 16 | read16(record + 10);
            font[head + 18] = static_cast<char>(unitsPerEm >> 8);
            font[head + 19] = static_cast<char>(unitsPerEm & 0xFF);
            return font;
        }
    }
    ADD_FAILURE() << "no head table";
    return font;
}

TEST_F(FontFreeTypeTest, GlyphsFarLargerThanTheirSizeAreNotRendered) {
    // DejaVu's 'A' is about 0.7 em; with fewer units per em it is drawn that much larger, as a
    // broken font may draw it. Twice the tallest glyph of real fonts (about 4 em) is the limit.
    const std::string dejaVuBytes = bundle.readFile(test::kDejaVuSansPath);
    struct Case {
        const char* name;
        uint16_t unitsPerEm;
        bool distanceField;
        bool rendered;
    };
    const Case cases[] = {
        {"as made", 2048, false, true},
        {"4 times larger, about 3 em", 512, false, true},
        {"16 times larger, about 11 em", 128, false, false},
        {"16 times larger, as a distance field", 128, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bundle.writeFile("scaled.ttf", withUnitsPerEm(dejaVuBytes, c.unitsPerEm));
        FontFreeType* font = FontFreeType::create("scaled.ttf", 20, GlyphCollection::DYNAMIC,
                                                  nullptr, c.distanceField, 0);
        ASSERT_NE(font, nullptr);
        testing::internal::CaptureStdout();
        const GlyphFacts a = glyphOf(font, u'A');
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(a.hasBitmap, c.rendered);
        if (c.rendered) {
            EXPECT_GT(a.height, 20 * 2048 / c.unitsPerEm / 2);
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_EQ(a.advance, 0);
            EXPECT_EQ(printed,
                      "FontFreeType: glyph U+0041 of \"scaled.ttf\" is too large to render\n");
        }
        font->release();
    }
}

TEST_F(FontFreeTypeTest, MissingGlyphsHaveNoImageAndNoAdvance) {
    FontFreeType* font = make(dejaVu, 20);
    ASSERT_NE(font, nullptr);
    // A private-use code point DejaVu Sans does not draw.
    const GlyphFacts missing = glyphOf(font, u'\xE000');
    EXPECT_FALSE(missing.hasBitmap);
    EXPECT_EQ(missing.advance, 0);
    EXPECT_EQ(missing.rect.size.width, 0.0f);
    font->release();
}

TEST_F(FontFreeTypeTest, DistanceMapIsPaddedAndSigned) {
    const std::vector<unsigned char> filled(10 * 12, 255);
    const auto map = FontFreeType::makeDistanceMap(filled.data(), 10, 12);
    ASSERT_NE(map, nullptr);
    const int w = 16;  // 10 + 2 × 3; the height is 12 + 6 = 18
    auto at = [&](int x, int y) { return static_cast<int>(map[y * w + x]); };
    // Deep inside is above the contour value, the corners of the padding below it.
    EXPECT_GT(at(8, 9), 128 + 16);
    EXPECT_LT(at(0, 0), 128 - 16);
    EXPECT_LT(at(15, 17), 128 - 16);
    // Symmetric around the glyph, which sits in the middle of the padding.
    EXPECT_EQ(at(3, 9), at(12, 9));
    EXPECT_EQ(at(8, 3), at(8, 14));

    // More than 8 pixels away from a small dot the map is 0.
    std::vector<unsigned char> dot(20 * 20, 0);
    dot[0] = 255;
    const auto far = FontFreeType::makeDistanceMap(dot.data(), 20, 20);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far[25 * 26 + 25], 0);
    EXPECT_GT(far[3 * 26 + 3], 128);

    EXPECT_EQ(FontFreeType::makeDistanceMap(nullptr, 10, 10), nullptr);
    EXPECT_EQ(FontFreeType::makeDistanceMap(filled.data(), 0, 12), nullptr);
}

TEST_F(FontFreeTypeTest, ShutdownWaitsForTheLastFont) {
    FontFreeType* font = make(dejaVu, 20);
    ASSERT_NE(font, nullptr);
    FontFreeType::shutdownFreeType();
    // The face still renders: the library stays until the font goes.
    EXPECT_TRUE(glyphOf(font, u'A').hasBitmap);
    font->release();
    FontFreeType* again = make(dejaVu, 20);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(glyphOf(again, u'A').hasBitmap);
    again->release();
}

}  // namespace
}  // namespace engine
