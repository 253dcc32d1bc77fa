#include <gtest/gtest.h>

#include <string>

#include "engine/core/Director.h"
#include "engine/io/StringUtils.h"
#include "engine/scene/Label.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

using test::FakeFont;
using test::FakeGlyph;
using test::LabelProbe;

// Every glyph of the fake font: 10 × 10 pixels, 14 below the line's top (ascender 24, bearing
// 10), advancing 12; a line is 32 pixels high. Line feeds and '#' have no glyph; a space is a
// blank that advances.
class LabelLayoutTest : public test::RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        atlas = test::makeFakeAtlas(32, 24, [](FakeFont& font) {
            font.missing = u"\n#";
            FakeGlyph blank;
            blank.bitmapWidth = blank.bitmapHeight = 0;
            font.glyphs[u' '] = blank;
        });
        ASSERT_NE(atlas, nullptr);
    }
    void TearDown() override {
        atlas->release();
        RendererFixture::TearDown();
    }

    LabelProbe* layout(const std::string& text, float width = 0, float height = 0,
                       TextHAlignment h = TextHAlignment::LEFT,
                       TextVAlignment v = TextVAlignment::TOP) {
        LabelProbe* label = LabelProbe::create();
        label->useAtlas(atlas, text, width, height, h, v);
        return label;
    }

    static std::string utf8(const std::u16string& text) {
        std::string out;
        utf16ToUtf8(text, out);
        return out;
    }

    FontAtlas* atlas = nullptr;
};

TEST_F(LabelLayoutTest, LinesStackFromTheTop) {
    struct Case {
        const char* text;
        float boxHeight;
        TextVAlignment v;
        int lines;
        int letters;
        float firstY;  // top of the first glyph, points
        float height;
    };
    const Case cases[] = {
        // A, line feed, B: total height 64; A placed at next Y 64, B at 32.
        {"A\nB", 0, TextVAlignment::TOP, 2, 3, 64 - 14, 64},
        // A trailing line feed opens no line but is recorded.
        {"AB\n", 0, TextVAlignment::TOP, 1, 3, 32 - 14, 32},
        // 64 clamps to 32 in a 50-point box; centred, the first line's top is at 41, and after
        // the line feed next Y is 9, below a line: the second line is not placed.
        {"A\nB", 50, TextVAlignment::CENTER, 2, 2, 41 - 14, 50},
        {"A\nB", 50, TextVAlignment::TOP, 2, 2, 50 - 14, 50},
        {"A\nB", 50, TextVAlignment::BOTTOM, 2, 2, 32 - 14, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LabelProbe* label = layout(c.text, 0, c.boxHeight, TextHAlignment::LEFT, c.v);
        EXPECT_EQ(label->lineCount(), c.lines);
        EXPECT_EQ(label->letterCount(), c.letters);
        EXPECT_FLOAT_EQ(label->letter(0).position.y, c.firstY);
        EXPECT_FLOAT_EQ(label->getContentSize().height, c.height);
    }
    // The trailing line feed's placeholder.
    EXPECT_FALSE(layout("AB\n")->letter(2).def.validDefinition);
    LabelProbe* twoLines = layout("A\nB");
    EXPECT_FLOAT_EQ(twoLines->letter(2).position.y, 32 - 14);
    EXPECT_FLOAT_EQ(twoLines->letter(2).position.x, 0);
}

TEST_F(LabelLayoutTest, ScoreBoxTallerLineThanBoxStillPlacesTheDigits) {
    // A line of 80 pixels in a 50-point box: no whole line fits, the total height is 0, and the
    // centred line starts at 25.
    FontAtlas* tall = test::makeFakeAtlas(80, 24);
    LabelProbe* label = LabelProbe::create();
    label->useAtlas(tall, "12", 100, 50, TextHAlignment::RIGHT, TextVAlignment::CENTER);
    ASSERT_EQ(label->letterCount(), 2);
    EXPECT_FLOAT_EQ(label->letter(0).position.y, 25 - 14);
    EXPECT_FLOAT_EQ(label->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 50);
    // Right-aligned: the last digit ends at the box's right edge.
    const auto& last = label->letter(1);
    EXPECT_FLOAT_EQ(last.position.x + last.contentSize.width, 100);
    tall->release();
}

TEST_F(LabelLayoutTest, PositionsAndSizesAreInPointsAtScale2) {
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontAtlas* scaled = test::makeFakeAtlas(32, 24, [](FakeFont& font) { font.missing = u"\n"; });
    LabelProbe* label = LabelProbe::create();
    label->useAtlas(scaled, "AB\nC");
    EXPECT_FLOAT_EQ(label->letter(0).position.y, (64 - 14) / 2.0f);
    EXPECT_FLOAT_EQ(label->letter(1).position.x, 6);
    EXPECT_FLOAT_EQ(label->letter(3).position.y, (32 - 14) / 2.0f);
    // Two advances of 12 pixels, the last glyph's 10 pixels within them.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 12);
    EXPECT_FLOAT_EQ(label->getContentSize().height, 32);
    // A box is given in points.
    LabelProbe* boxed = LabelProbe::create();
    boxed->useAtlas(scaled, "A\nB", 0, 25, TextHAlignment::LEFT, TextVAlignment::TOP);
    EXPECT_EQ(boxed->letterCount(), 2);
    EXPECT_FLOAT_EQ(boxed->getContentSize().height, 25);
    scaled->release();
}

TEST_F(LabelLayoutTest, WidthCountsTheLastGlyphsOverhang) {
    FontAtlas* wide = test::makeFakeAtlas(32, 24, [](FakeFont& font) {
        FakeGlyph w;
        w.rectWidth = 30.0f;
        w.bitmapWidth = 30;
        font.glyphs[u'W'] = w;
    });
    LabelProbe* label = LabelProbe::create();
    label->useAtlas(wide, "aW");
    // 12 for 'a', then 'W' advances 12 but draws 30.
    EXPECT_FLOAT_EQ(label->getContentSize().width, 24 - 12 + 30);
    wide->release();
}

TEST_F(LabelLayoutTest, LinesBreakAtWordsAndCJK) {
    struct Case {
        const char* name;
        std::string text;
        float width;
        bool withoutSpaces;
        std::string broken;
    };
    const Case cases[] = {
        // The ninth letter ends at 8 × 12 + 10 = 106.
        {"words", "hello world", 106, false, "hello\nworld"},
        {"fits", "hello world", 1000, false, "hello world"},
        {"glyph wider than the line", "WWW", 5, true, "W\nW\nW\n"},
        {"word wider than the line", "WWW", 5, false, "WWW"},
        {"CJK then Latin",
         "\xE4\xB8\xAD\xE6\x96\x87"
         "ab",
         30, false, "\xE4\xB8\xAD\xE6\x96\x87\nab"},
        {"inside CJK", "\xE4\xB8\xAD\xE6\x96\x87\xE4\xB8\xAD", 30, false,
         "\xE4\xB8\xAD\xE6\x96\x87\n\xE4\xB8\xAD"},
        // Missing letters are skipped; the line feed after them still ends the line.
        {"missing letters", "ab##\ncd ef", 40, false, "ab\ncd\nef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelProbe* label = LabelProbe::create();
        label->setBreakWithoutSpaces(c.withoutSpaces);
        label->useAtlas(atlas, c.text, c.width, 0);
        EXPECT_EQ(utf8(label->utf16()), c.broken);
    }
    LabelProbe* wrapped = layout("hello world", 106, 0);
    EXPECT_EQ(wrapped->lineCount(), 2);
    EXPECT_FLOAT_EQ(wrapped->letter(6).position.x, 0);
    EXPECT_FLOAT_EQ(wrapped->letter(6).position.y, 32 - 14);
}

TEST_F(LabelLayoutTest, HugeTextsInNarrowBoxesEnd) {
    std::string text;
    for (int i = 0; i < 2000; ++i) {
        text += (i % 7 == 6) ? ' ' : 'x';
    }
    LabelProbe* label = LabelProbe::create();
    label->setBreakWithoutSpaces(true);
    label->useAtlas(atlas, text, 5, 0);
    EXPECT_GT(label->lineCount(), 1000);
}

TEST_F(LabelLayoutTest, LinesAlignInTheBox) {
    struct Case {
        const char* text;
        TextHAlignment h;
        float x[6];  // every record's x, line feeds included
    };
    const Case cases[] = {
        // Each line is 22 wide in a 100-point box.
        {"ab\ncd", TextHAlignment::RIGHT, {78, 90, 0, 78, 90}},
        {"ab\ncd", TextHAlignment::CENTER, {39, 51, 0, 39, 51}},
        {"ab\ncd", TextHAlignment::LEFT, {0, 12, 0, 0, 12}},
        // The first line ends in a missing glyph: it stays where it is and is measured together
        // with the next one, whose last letter is taken one record early ('c', 10 wide), so the
        // shift is 90 for the records up to 'c' and 'd' keeps its place.
        {"ab#\ncd", TextHAlignment::RIGHT, {90, 102, 114, 0, 90, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LabelProbe* label = layout(c.text, 100, 0, c.h);
        EXPECT_FLOAT_EQ(label->getContentSize().width, 100);
        for (int i = 0; i < label->letterCount(); ++i) {
            if (label->utf16()[static_cast<std::size_t>(i)] == u'\n') {
                continue;
            }
            EXPECT_FLOAT_EQ(label->letter(i).position.x, c.x[i]) << "record " << i;
        }
    }
}

TEST_F(LabelLayoutTest, InvalidUtf8KeepsThePreviousText) {
    LabelProbe* label = layout("ok");
    label->setString("\xFF\xFE bad");
    EXPECT_EQ(label->getString(), "\xFF\xFE bad");
    label->getContentSize();
    EXPECT_EQ(utf8(label->utf16()), "ok");
    EXPECT_EQ(label->letterCount(), 2);
}

}  // namespace
}  // namespace engine
