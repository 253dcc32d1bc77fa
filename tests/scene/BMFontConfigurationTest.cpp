/*
 * Tests the reading of bitmap-font descriptions in text and binary form, and how the parsed table
 * feeds the atlas cache, FontFNT and a Label. kTextFont and BinaryFont build matching
 * descriptions. SetUp writes both into the bundle beside a PNG of three coloured 16-pixel cells,
 * one per glyph definition, so a drawn glyph can be traced by its colour. The tests check that
 * both forms give the same table, that binary blocks are read in whole records and that text keys
 * are read leniently. They also cover rejected input, caching until a purge, atlas contents and
 * kerning, and where a label's pixels land.
 */
#include "engine/scene/BMFontConfiguration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/FontFNT.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "tests/scene/BitmapFontTestSupport.h"
#include "tests/scene/SpriteTestSupport.h"

namespace engine {
namespace {

// A font of three glyphs in a 48 × 32 image: 'A', then 'V' twice (the later one wins in the
// atlas), with the pair AV kerned by -2. The line after the last line feed is not read.
const char kTextFont[] =
    "info face=\"Test\" size=32 bold=0 padding=1,2,3,4 spacing=0,0\n"
    "common lineHeight=32 base=26 scaleW=256 scaleH=256 pages=1 packed=0\n"
    "page id=0 file=\"glyphs.png\"\n"
    "chars count=3\n"
    "char id=65 x=0 y=0 width=16 height=20 xoffset=1 yoffset=4 xadvance=18 page=0 chnl=0\n"
    "char id=86 x=16 y=0 width=16 height=20 xoffset=0 yoffset=4 xadvance=17 page=0 chnl=0\n"
    "char id=86 x=32 y=0 width=16 height=20 xoffset=0 yoffset=4 xadvance=17 page=0 chnl=0\n"
    "kernings count=1\n"
    "kerning first=65 second=86 amount=-2\n"
    "char id=66 x=0 y=0 width=16 height=20 xoffset=0 yoffset=4 xadvance=18";

/// The binary form: "BMF", a version, then blocks of type, size and payload.
class BinaryFont {
public:
    // The header is three signature bytes and a version byte. Each builder call appends after it
    // and returns *this, so calls chain.
    BinaryFont() : _bytes{'B', 'M', 'F', 3} {}

    BinaryFont& block(uint8_t type, const std::string& payload) {
        // The declared size is the payload's real length, so the block is well formed; rawBlock is
        // for sizes that do not match.
        return rawBlock(type, static_cast<uint32_t>(payload.size()), payload);
    }
    /// A block whose declared size may differ from its payload.
    BinaryFont& rawBlock(uint8_t type, uint32_t size, const std::string& payload) {
        // A block is one type byte, then the size as four little-endian bytes (put32 writes the
        // lowest byte first), then the payload as given.
        _bytes.push_back(static_cast<char>(type));
        put32(size);
        _bytes += payload;
        return *this;
    }
    // Appends bytes with no block header, which lets a test cut a file inside a header, as the
    // "block header cut" case does.
    BinaryFont& raw(const std::string& bytes) {
        _bytes += bytes;
        return *this;
    }
    const std::string& bytes() const { return _bytes; }

    // 14 zero bytes with the padding at offsets 7 to 10, in the order top, right, bottom, left,
    // then a face name ended by a zero byte; info(1, 2, 3, 4) must read back as padding 1, 2, 3,
    // 4.
    static std::string info(uint8_t top, uint8_t right, uint8_t bottom, uint8_t left) {
        std::string payload(14, '\0');
        payload[7] = static_cast<char>(top);
        payload[8] = static_cast<char>(right);
        payload[9] = static_cast<char>(bottom);
        payload[10] = static_cast<char>(left);
        return payload + "Test" + std::string(1, '\0');
    }
    // 15 zero bytes with only the line height set, low byte first; 32 gives the bytes 0x20, 0x00.
    static std::string common(uint16_t lineHeight) {
        std::string payload(15, '\0');
        payload[0] = static_cast<char>(lineHeight & 0xFF);
        payload[1] = static_cast<char>(lineHeight >> 8);
        return payload;
    }
    // One record of 20 bytes: a 4-byte id, four 2-byte unsigned fields, three 2-byte signed fields
    // stored as their two's-complement bits, then 2 zero bytes. Cutting 19 bytes off a glyph
    // therefore leaves less than one record.
    static std::string character(uint32_t id, uint16_t x, uint16_t y, uint16_t w, uint16_t h,
                                 int16_t xOffset, int16_t yOffset, int16_t xAdvance) {
        std::string record;
        append(record, id, 4);
        for (uint16_t v : {x, y, w, h}) {
            append(record, v, 2);
        }
        for (int16_t v : {xOffset, yOffset, xAdvance}) {
            append(record, static_cast<uint16_t>(v), 2);
        }
        return record + std::string(2, '\0');
    }
    // A record of 4 + 4 + 2 = 10 bytes; an amount of -2 is stored as 0xFFFE.
    static std::string kerning(uint32_t first, uint32_t second, int16_t amount) {
        std::string record;
        append(record, first, 4);
        append(record, second, 4);
        append(record, static_cast<uint16_t>(amount), 2);
        return record;
    }

private:
    // Writes the lowest `bytes` bytes of value, least significant first; any higher bits are not
    // written.
    static void append(std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        }
    }
    void put32(uint32_t value) { append(_bytes, value, 4); }

    std::string _bytes;
};

/// kTextFont in the binary form; the second of the kerning pair carries bits above 16, which
/// the binary form masks off.
std::string binaryFont() {
    // The page block holds two zero-terminated names, and the tests expect the atlas to take the
    // first. The kerning's second id is 0x10056, which masked to 16 bits is 0x56 = 86, the 'V' of
    // the text form.
    return BinaryFont()
        .block(1, BinaryFont::info(1, 2, 3, 4))
        .block(2, BinaryFont::common(32))
        .block(3, std::string("glyphs.png") + '\0' + "other.png" + '\0')
        .block(4, BinaryFont::character(65, 0, 0, 16, 20, 1, 4, 18) +
                      BinaryFont::character(86, 16, 0, 16, 20, 0, 4, 17) +
                      BinaryFont::character(86, 32, 0, 16, 20, 0, 4, 17))
        .block(5, BinaryFont::kerning(65, 0x10056, -2))
        .bytes();
}

// The bundle, director, view and frame() used by these tests come from FrameLoopFixture.
class BMFontConfigurationTest : public test::FrameLoopFixture {
protected:
    void SetUp() override {
        FrameLoopFixture::SetUp();
        // 'A' red, the first 'V' blue, the second 'V' green; 20 rows painted of 32.
        test::writeColourCellsPng(bundle, "fonts/glyphs.png",
                                  {Color3B(255, 0, 0), Color3B(0, 0, 255), Color3B(0, 255, 0)}, 16,
                                  20);
        // Both descriptions name glyphs.png without a folder, so the atlas name resolves beside
        // the .fnt file, to fonts/glyphs.png.
        bundle.writeFile("fonts/text.fnt", kTextFont);
        bundle.writeFile("fonts/binary.fnt", binaryFont());
    }
};

// The same checks run on each form under SCOPED_TRACE, so a failure names the file that broke.
TEST_F(BMFontConfigurationTest, TextAndBinaryFormsGiveTheSameTable) {
    for (const char* file : {"fonts/text.fnt", "fonts/binary.fnt"}) {
        SCOPED_TRACE(file);
        BMFontConfiguration* config = BMFontConfiguration::create(file);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getCommonHeight(), 32);
        const BMFontPadding& padding = config->getPadding();
        EXPECT_EQ(padding.top, 1);
        EXPECT_EQ(padding.right, 2);
        EXPECT_EQ(padding.bottom, 3);
        EXPECT_EQ(padding.left, 4);
        EXPECT_EQ(config->getAtlasName(), bundle.path("fonts/glyphs.png"));

        // Both definitions of id 86 are kept in file order, so there are 3 definitions, while the
        // character set holds 86 only once. The 'B' line after the last line feed of the text form
        // is absent.
        const std::vector<BMFontDef> defs = config->getCharacterDefinitions();
        ASSERT_EQ(defs.size(), 3u);
        EXPECT_EQ(defs[0].charID, 65u);
        EXPECT_EQ(defs[0].xOffset, 1);
        EXPECT_EQ(defs[0].yOffset, 4);
        EXPECT_EQ(defs[0].xAdvance, 18);
        EXPECT_EQ(defs[0].rect.size.height, 20);
        EXPECT_EQ(defs[1].charID, 86u);
        EXPECT_EQ(defs[2].charID, 86u);
        EXPECT_EQ(defs[2].rect.origin.x, 32);
        EXPECT_EQ(*config->getCharacterSet(), (std::set<unsigned int>{65, 86}));

        EXPECT_EQ(config->getKerningCount(), 1u);
        // kerningKey folds the pair into the single key that getKerningAmount looks up.
        EXPECT_EQ(config->getKerningAmount(BMFontConfiguration::kerningKey(65, 86)), -2);
    }
}

TEST_F(BMFontConfigurationTest, BlocksAreReadInWholeRecords) {
    const std::string pair = BinaryFont::kerning(65, 86, -2);
    const std::string glyph = BinaryFont::character(65, 0, 0, 16, 20, 0, 0, 16);
    // Case 1: 30 bytes of kernings, three whole records. Case 2: 8 bytes, short of one 10-byte
    // record, so none. Case 3: 20 + 19 bytes of glyphs give 1, and 10 + 9 bytes of kernings give
    // 1.
    const struct {
        std::string chars, kernings;
        std::size_t charCount, kerningCount;
    } cases[] = {
        {glyph, pair + BinaryFont::kerning(66, 86, 1) + BinaryFont::kerning(67, 86, 3), 1, 3},
        {glyph, pair.substr(0, 8), 1, 0},
        {glyph + glyph.substr(0, 19), pair + pair.substr(0, 9), 1, 1},
    };
    for (const auto& c : cases) {
        bundle.writeFile("records.fnt",
                         BinaryFont().block(4, c.chars).block(5, c.kernings).bytes());
        BMFontConfiguration* config = BMFontConfiguration::create("records.fnt");
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getCharacterDefinitions().size(), c.charCount);
        // The payload length is printed so a failing case can be told apart.
        EXPECT_EQ(config->getKerningCount(), c.kerningCount) << c.kernings.size();
    }
}

// The info line has no padding, so padding stays 0. The first char has no x, so its origin stays
// 0. id=-1 reads as 0xFFFFFFFF, and x=nan leaves that origin at 0. The second page line has no
// file name.
TEST_F(BMFontConfigurationTest, TextKeysAreReadInOrderAndMissingOnesChangeNothing) {
    bundle.writeFile("odd.fnt",
                     "info face=\"Odd\" size=12\n"
                     "common lineHeight=20\n"
                     "char id=70 width=5 xadvance=70000\n"
                     "char xoffset=3 id=71 x=9\n"
                     "char id=-1 x=nan y=inf width=2\n"
                     "kerning first=70000 second=-1 amount=3\n"
                     "page id=0 file=\"" +
                         std::string(600, 'p') +
                         "\"\n"
                         "page id=1\n");
    BMFontConfiguration* config = BMFontConfiguration::create("odd.fnt");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getPadding().top, 0);
    EXPECT_EQ(config->getCommonHeight(), 20);
    const std::vector<BMFontDef> defs = config->getCharacterDefinitions();
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0].rect.size.width, 5);
    EXPECT_EQ(defs[0].rect.origin.x, 0);
    // Only the low 16 bits of an advance are kept.
    EXPECT_EQ(defs[0].xAdvance, 70000 - 65536);
    // Keys are searched after the one before: "xoffset=" before "id=" is not read.
    EXPECT_EQ(defs[1].charID, 71u);
    // xoffset comes before id on its line, so it is not found and stays 0; x=9 comes after id and
    // is read.
    EXPECT_EQ(defs[1].xOffset, 0);
    EXPECT_EQ(defs[1].rect.origin.x, 9);
    EXPECT_EQ(defs[2].charID, 0xFFFFFFFFu);
    EXPECT_EQ(defs[2].rect.origin.x, 0);
    EXPECT_EQ(defs[2].rect.size.width, 2);
    // Kerning ids keep all 32 bits: 70000 is not masked the way an advance is, and -1 becomes
    // 0xFFFFFFFF.
    EXPECT_EQ(config->getKerningAmount(BMFontConfiguration::kerningKey(70000, 0xFFFFFFFFu)), 3);
    // A long page name is read whole; a page line without a name keeps the one before.
    EXPECT_EQ(config->getAtlasName(), bundle.path(std::string(600, 'p')));
}

// Accepted cases must still give an empty table. A zero first byte rejects even the valid text
// font, a bare "BMF" is cut before its version, and blocks too short for their records are passed
// over without failing.
TEST_F(BMFontConfigurationTest, BrokenDescriptionsGiveNoConfiguration) {
    const struct {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"empty", "", false},
        {"first byte 0", std::string(1, '\0') + kTextFont, false},
        {"block past the end", BinaryFont().rawBlock(4, 40, std::string(20, 'x')).bytes(), false},
        {"block header cut", BinaryFont().block(2, BinaryFont::common(9)).raw("\x04\x01").bytes(),
         false},
        {"page name without end", BinaryFont().block(3, "glyphs.png").bytes(), false},
        {"header cut", "BMF", false},
        {"header only", "BMF\x03", true},
        {"short blocks", BinaryFont().block(1, "ab").block(2, "c").block(9, "").bytes(), true},
        {"text without lines", "info face=\"x\" padding=1,2,3,4", true},
    };
    for (const auto& c : cases) {
        bundle.writeFile("broken.fnt", c.bytes);
        BMFontConfiguration* config = BMFontConfiguration::create("broken.fnt");
        EXPECT_EQ(config != nullptr, c.accepted) << c.name;
        if (config != nullptr) {
            EXPECT_TRUE(config->getCharacterSet()->empty()) << c.name;
            EXPECT_EQ(config->getPadding().top, 0) << c.name;
            EXPECT_EQ(config->getCommonHeight(), 0) << c.name;
        }
        // Nothing is cached for the file, whatever it held; the font fails either way.
        EXPECT_EQ(FontFNT::create("broken.fnt"), nullptr) << c.name;
        FontFNT::purgeCachedData();
    }
    // A file that does not exist gives no configuration.
    EXPECT_EQ(BMFontConfiguration::create("missing.fnt"), nullptr);
}

// first is retained so it stays alive after the purge and its pointer can be compared with what is
// read afterwards.
TEST_F(BMFontConfigurationTest, AFileIsParsedOnceUntilTheCacheIsPurged) {
    BMFontConfiguration* first = BMFontConfiguration::getCached("fonts/text.fnt");
    ASSERT_NE(first, nullptr);
    first->retain();
    // Rewrites the 13 characters "lineHeight=32" as "lineHeight=40"; the cached table must keep 32
    // until a purge.
    bundle.writeFile("fonts/text.fnt",
                     std::string(kTextFont).replace(std::string(kTextFont).find("lineHeight=32"),
                                                    13, "lineHeight=40"));
    EXPECT_EQ(BMFontConfiguration::getCached("fonts/text.fnt"), first);
    EXPECT_EQ(first->getCommonHeight(), 32);

    // One atlas per file, whatever the image offset.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT("fonts/text.fnt", Vec2(4, 2));
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT("fonts/text.fnt"), atlas);
    // One release for each of the two lookups above.
    FontAtlasCache::releaseFontAtlas(atlas);
    FontAtlasCache::releaseFontAtlas(atlas);

    // The purge drops the cached table, so the next getCached reads the rewritten file again,
    // giving a new object with height 40.
    FontFNT::purgeCachedData();
    BMFontConfiguration* second = BMFontConfiguration::getCached("fonts/text.fnt");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getCommonHeight(), 40);
    // Balances the retain made before the file was rewritten.
    first->release();
}

// The image offset (4, 2) is added to the glyph's texture position: the later 'V' at x 32 gives U
// = 32 + 4, and y 0 gives V = 2.
TEST_F(BMFontConfigurationTest, TheFontsAtlasHoldsTheLaterDefinitionAndKernsForward) {
    FontFNT* font = FontFNT::create("fonts/text.fnt", Vec2(4, 2));
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 32);
    ASSERT_NE(atlas->getTexture(0), nullptr);
    FontLetterDefinition def;
    ASSERT_TRUE(atlas->getLetterDefinitionForChar(u'V', def));
    EXPECT_EQ(def.U, 32 + 4);
    EXPECT_EQ(def.V, 2);
    EXPECT_EQ(def.offsetY, 4);
    EXPECT_EQ(def.xAdvance, 17);
    atlas->release();

    // A pair's kerning is stored at the index of its first character, so AV's -2 lands at 0; VA
    // has no kerning and gives 0. An empty string gives no array.
    int count = 0;
    std::unique_ptr<int[]> kerning = font->getHorizontalKerningForTextUTF16(u"AVA", count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ((std::vector<int>{kerning[0], kerning[1], kerning[2]}), (std::vector<int>{-2, 0, 0}));
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);

    // An empty configuration makes no atlas.
    bundle.writeFile("fonts/empty.fnt", "page id=0 file=\"glyphs.png\"\n");
    FontFNT* empty = FontFNT::create("fonts/empty.fnt");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->createFontAtlas(), nullptr);
}

TEST_F(BMFontConfigurationTest, ABitmapFontLabelDrawsItsKernedGlyphs) {
    Label* label = Label::createWithSystemFont("", "", 12);
    ASSERT_TRUE(label->setBMFontFilePath("fonts/binary.fnt"));
    EXPECT_EQ(label->getBMFontFilePath(), "fonts/binary.fnt");
    label->setString("AV");
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(4, 8);
    Scene* scene = Scene::create();
    scene->addChild(label);
    director->runFirstScene(scene);
    frame();
    frame();
    const host::PixelImage image = GLTestContext::readViewPixels(view);

    // The A moves 2 pixels left by the kerning of AV (from x 5 to 3) and the V follows its
    // shortened advance (16, not 18); both hang 4 pixels below the line's top at y 40.
    const test::ColourBounds a = test::colourBounds(image, Color3B(255, 0, 0));
    const test::ColourBounds v = test::colourBounds(image, Color3B(0, 255, 0));
    // 16 × 20 = 320 pixels each: every glyph is drawn whole, once.
    EXPECT_EQ(a.count, 16 * 20);
    EXPECT_EQ(a.minX, 3);
    EXPECT_EQ(v.count, 16 * 20);
    // 20 = the label's x of 4 + A's advance of 18 - 2 of kerning + V's xoffset of 0.
    EXPECT_EQ(v.minX, 20);
    for (const test::ColourBounds& glyph : {a, v}) {
        // maxY 35 = 40 - 4 - 1, and minY 16 = 35 - 20 + 1, the 20 rows of a glyph.
        EXPECT_EQ(glyph.minY, 16);
        EXPECT_EQ(glyph.maxY, 35);
    }
    // The blue cell belongs to the first 'V' definition, which the later one replaced, so it never
    // appears.
    EXPECT_EQ(test::colourBounds(image, Color3B(0, 0, 255)).count, 0);
}

// A missing file and a description whose page image does not exist both fail. The label's
// setBMFontFilePath then returns false and it keeps its system font.
TEST_F(BMFontConfigurationTest, FontsThatCannotBeMadeLeaveTheSystemFont) {
    bundle.writeFile("fonts/no-image.fnt",
                     "common lineHeight=32\npage id=0 file=\"none.png\"\nchar id=65 width=4\n");
    for (const char* file : {"fonts/missing.fnt", "fonts/no-image.fnt"}) {
        EXPECT_EQ(FontFNT::create(file), nullptr) << file;
        Label* label = Label::createWithSystemFont("A", "Helvetica", 12);
        EXPECT_FALSE(label->setBMFontFilePath(file)) << file;
        EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    }
}

}  // namespace
}  // namespace engine
