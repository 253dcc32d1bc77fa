/*
 * Tests how FontAtlas packs glyph images into rows and pages and converts their positions to
 * points, and how FontAtlasCache shares, keys and drops atlases. The atlas tests build atlases
 * over a fake font whose glyph sizes are chosen per case, prepare a run of letters and read back
 * the letter definition of the last one. The cache tests copy a real TrueType font into the
 * fixture's bundle and pair every successful get with a releaseFontAtlas, so each test leaves the
 * cache as it found it.
 */
#include "engine/scene/FontAtlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/FontFreeType.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/support/DestructionLog.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

using test::FakeFont;
using test::FakeGlyph;

// Each atlas made here is returned with one reference, which the test must drop with release().
class FontAtlasTest : public test::RendererFixture {
protected:
    /// Prepares the text on a fake atlas whose every glyph has the given padded width.
    FontAtlas* atlasOf(int lineHeight, const std::vector<float>& widths) {
        return test::makeFakeAtlas(lineHeight, lineHeight, [&](FakeFont& font) {
            for (std::size_t i = 0; i < widths.size(); ++i) {
                FakeGlyph glyph;
                glyph.rectWidth = widths[i];
                // The bitmap width is truncated, so the 256.5 case packs a 256-pixel bitmap while
                // its metric width still counts the extra half pixel.
                glyph.bitmapWidth = static_cast<long>(widths[i]);
                font.glyphs[static_cast<char16_t>(u'a' + i)] = glyph;
            }
        });
    }

    // Returns the first count letters from 'a', matching the glyphs atlasOf defines, e.g. 3 gives
    // "abc".
    static std::u16string letters(std::size_t count) {
        std::u16string text;
        for (std::size_t i = 0; i < count; ++i) {
            text.push_back(static_cast<char16_t>(u'a' + i));
        }
        return text;
    }
};

TEST_F(FontAtlasTest, GlyphsPackIntoRowsAndPages) {
    struct Case {
        const char* name;
        int lineHeight;
        std::vector<float> widths;
        // Where the last glyph lands.
        float u;
        float v;
        int page;
    };
    // Each glyph of 512 fills a whole row, so the n-th glyph starts row n-1: with 40-pixel rows
    // the 12th lands at 11 × 40 = 440.
    const std::vector<float> fullRows12(12, 512.0f);
    std::vector<float> fullRows13(13, 512.0f);
    std::vector<float> fullRows16(16, 512.0f);
    std::vector<float> fullRows15(15, 512.0f);
    const Case cases[] = {
        // 255 + 1 gap + 256 ends exactly at 512: same row.
        {"ends at 512", 40, {255.0f, 256.0f}, 256.0f, 0.0f, 0},
        {"ends at 512.5", 40, {255.0f, 256.5f}, 0.0f, 40.0f, 0},
        {"row at 440", 40, fullRows12, 0.0f, 440.0f, 0},
        // The row that would start at 480 does not fit 40 pixels: page 1.
        {"page 1 at 480 (40)", 40, fullRows13, 0.0f, 0.0f, 1},
        {"row at 448", 32, fullRows15, 0.0f, 448.0f, 0},
        // 480 + 32 = 512 is not below 512.
        {"page 1 at 480 (32)", 32, fullRows16, 0.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontAtlas* atlas = atlasOf(c.lineHeight, c.widths);
        ASSERT_NE(atlas, nullptr);
        // All glyphs are prepared in one call, so the last one is placed after every earlier glyph
        // has taken its space.
        ASSERT_TRUE(atlas->prepareLetterDefinitions(letters(c.widths.size())));
        FontLetterDefinition def;
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(
            static_cast<char16_t>(u'a' + c.widths.size() - 1), def));
        EXPECT_TRUE(def.validDefinition);
        EXPECT_FLOAT_EQ(def.U, c.u);
        EXPECT_FLOAT_EQ(def.V, c.v);
        EXPECT_EQ(def.textureID, c.page);
        // Pages are added only as needed, so landing on page 1 means exactly two textures.
        EXPECT_EQ(atlas->getTextures().size(), static_cast<std::size_t>(c.page + 1));
        atlas->release();
    }
}

// Each Logged object appends its name to the log when it is destroyed, so the log shows the order
// of destruction.
TEST_F(FontAtlasTest, AReplacedPageGoesAtOnceAndDestructionLetsTheFontGoBeforeThePages) {
    std::vector<std::string> log;
    auto* font = new test::Logged<FakeFont>(&log, "font", 10, 10);
    font->setCurrentGlyphCollection(GlyphCollection::DYNAMIC);
    auto* atlas = new FontAtlas(*font);
    // The atlas keeps its own reference to the font, so dropping this one does not destroy it.
    font->release();
    for (const char* name : {"replaced page", "page"}) {
        auto* page = new test::Logged<Texture2D>(&log, name);
        // Both pages go into slot 1; once this test releases its reference, the atlas holds the
        // only one left.
        atlas->addTexture(page, 1);
        page->release();
    }
    // Putting a second page into the slot destroyed the first at once, not when the atlas goes.
    EXPECT_EQ(log, std::vector<std::string>{"replaced page"});

    atlas->release();
    // Destroying the atlas frees the font before the page it still holds.
    EXPECT_EQ(log, (std::vector<std::string>{"replaced page", "font", "page"}));
}

TEST_F(FontAtlasTest, ABlankIsValidWithoutSizeAndTakesOnePixel) {
    FontAtlas* atlas = test::makeFakeAtlas(20, 16, [](FakeFont& font) {
        FakeGlyph blank;
        // A glyph with no bitmap still gets a valid definition carrying only its advance.
        blank.bitmapWidth = blank.bitmapHeight = 0;
        blank.advance = 5;
        font.glyphs[u' '] = blank;
    });
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"a b"));
    FontLetterDefinition space;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u' ', space));
    EXPECT_TRUE(space.validDefinition);
    EXPECT_EQ(space.width, 0.0f);
    EXPECT_EQ(space.height, 0.0f);
    EXPECT_EQ(space.xAdvance, 5);
    FontLetterDefinition b;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'b', b));
    // 'a' takes 10 pixels and the gap, the blank one more.
    EXPECT_FLOAT_EQ(b.U, 12.0f);

    // A missing letter clears only the valid flag of what is passed in.
    FontLetterDefinition kept = b;
    // The lookup fails but overwrites no fields other than the valid flag.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(u'z', kept));
    EXPECT_FALSE(kept.validDefinition);
    EXPECT_FLOAT_EQ(kept.U, 12.0f);
    atlas->release();
}

TEST_F(FontAtlasTest, DefinitionsAreInPointsAtContentScale) {
    // With a scale of 2, every pixel position and size in the definitions is halved.
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontAtlas* atlas = atlasOf(40, {100.0f, 60.0f});
    ASSERT_TRUE(atlas->prepareLetterDefinitions(u"ab"));
    FontLetterDefinition b;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'b', b));
    // 'a' takes 100 pixels plus the 1-pixel gap, so 'b' starts at pixel 101, which is 50.5 points.
    EXPECT_FLOAT_EQ(b.U, 101.0f / 2);
    EXPECT_FLOAT_EQ(b.width, 30.0f);
    EXPECT_FLOAT_EQ(b.height, 5.0f);
    atlas->release();
}

// Under AddressSanitizer these would write or upload past the page.
TEST_F(FontAtlasTest, OversizedGlyphsAndLinesStayInsideThePage) {
    struct Case {
        const char* name;
        int lineHeight;
        FakeGlyph glyph;
    };
    // The page is 512 pixels high, so a 600-pixel glyph cannot fit even on an empty page.
    FakeGlyph tall;
    tall.rectHeight = 600.0f;
    tall.bitmapHeight = 600;
    FakeGlyph wide;
    wide.rectWidth = 10.0f;
    // The bitmap is 90 times wider than the rectangle the metrics give, so packing by the metric
    // width alone would overrun the row.
    wide.bitmapWidth = 900;
    FakeGlyph huge;
    huge.rectWidth = huge.rectHeight = 700.0f;
    huge.bitmapWidth = huge.bitmapHeight = 700;
    const Case cases[] = {
        {"taller than the rows left", 40, tall},
        {"wider than its metrics", 40, wide},
        {"line higher than the page", 600, huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FontAtlas* atlas = test::makeFakeAtlas(
            c.lineHeight, c.lineHeight, [&](FakeFont& font) { font.defaultGlyph = c.glyph; });
        // Every letter uses the default glyph, so all 26 oversized images are packed in turn and
        // may need many rows or pages.
        ASSERT_TRUE(atlas->prepareLetterDefinitions(u"abcdefghijklmnopqrstuvwxyz"));
        FontLetterDefinition def;
        EXPECT_TRUE(atlas->getLetterDefinitionForChar(u'z', def));
        atlas->release();
    }
}

// ---- the cache ----

class FontAtlasCacheTest : public test::RendererFixture {
protected:
    // The copied font's name is kept so every request in these tests names the same file.
    void SetUp() override {
        RendererFixture::SetUp();
        font = test::copyFontIntoBundle(bundle, test::kDejaVuSansPath);
    }
    std::string font;
};

TEST_F(FontAtlasCacheTest, KeysNameFileCollectionFieldAndSize) {
    struct Case {
        GlyphCollection glyphs;
        bool distanceField;
        const char* key;
    };
    const Case cases[] = {
        {GlyphCollection::DYNAMIC, false, "f.ttf_DYNAMIC_40"},
        {GlyphCollection::NEHE, false, "f.ttf_NEHE_40"},
        {GlyphCollection::ASCII, true, "f.ttf_ASCII_df40"},
        {GlyphCollection::CUSTOM, false, "f.ttf_CUSTOM_40"},
        {static_cast<GlyphCollection>(9), false, "f.ttf40"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontAtlasCache::makeFontKey("f.ttf", 40, c.glyphs, c.distanceField), c.key);
    }
}

TEST_F(FontAtlasCacheTest, DistanceFieldSizesShareOneAtlas) {
    FontAtlas* small = FontAtlasCache::getFontAtlasTTF(
        TTFConfig(font, 12, GlyphCollection::DYNAMIC, nullptr, true));
    FontAtlas* large =
        FontAtlasCache::getFontAtlasTTF(TTFConfig(font, 30, GlyphCollection::ASCII, nullptr, true));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small, large);
    // Each request adds one reference to the shared atlas, so three gets in this test need three
    // releases.
    EXPECT_EQ(small->getReferenceCount(), 2u);
    // Not the plain size-12 atlas.
    FontAtlas* plain = FontAtlasCache::getFontAtlasTTF(TTFConfig(font, 12));
    EXPECT_NE(plain, small);
    // Each release returns true while the atlas is still in the cache.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(plain));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(large));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(small));
}

TEST_F(FontAtlasCacheTest, TheLastReleaseDropsTheEntryAndTheNextRequestRebuilds) {
    FontAtlas* first = FontAtlasCache::getFontAtlasTTF(TTFConfig(font, 20));
    FontAtlas* second = FontAtlasCache::getFontAtlasTTF(TTFConfig(font, 20));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    ASSERT_TRUE(first->prepareLetterDefinitions(u"A"));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(second));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(first));

    // A fresh atlas knows no letters yet.
    FontAtlas* rebuilt = FontAtlasCache::getFontAtlasTTF(TTFConfig(font, 20));
    ASSERT_NE(rebuilt, nullptr);
    FontLetterDefinition def;
    // Without an entry the cache built a new atlas, which has no prepared letters and one
    // reference.
    EXPECT_FALSE(rebuilt->getLetterDefinitionForChar(u'A', def));
    EXPECT_EQ(rebuilt->getReferenceCount(), 1u);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(rebuilt));
}

TEST_F(FontAtlasCacheTest, NullAndForeignAtlasesAreNotReleased) {
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
    FontAtlas* foreign = test::makeFakeAtlas(20, 16);
    ASSERT_NE(foreign, nullptr);
    // An atlas made outside the cache is not released, and its count stays at 1, so the test
    // releases it itself.
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(foreign));
    EXPECT_EQ(foreign->getReferenceCount(), 1u);
    foreign->release();
}

TEST_F(FontAtlasCacheTest, AFontThatCannotBeMadeIsNotCached) {
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig("absent.ttf", 20)), nullptr);
    bundle.writeFile("broken.ttf", "not a font at all");
    // Bytes that do not parse as a font give nullptr just like a missing file.
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(TTFConfig("broken.ttf", 20)), nullptr);
    // Once the file is good, the same request succeeds: nothing was kept of the failure.
    bundle.writeFile("broken.ttf", bundle.readFile(test::kDejaVuSansPath));
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(TTFConfig("broken.ttf", 20));
    ASSERT_NE(atlas, nullptr);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
}

}  // namespace
}  // namespace engine
