/*
 * Checks Label end to end: loading TrueType and system fonts and failing on bad ones, keeping one
 * shared-atlas reference per label, and deferring layout until a size or frame needs it. It also
 * covers choosing shaders and fonts for outline, glow and shadow, and the pixels each label draws.
 * LabelTest copies DejaVu Sans into the bundle for every test; ttfProbe makes a LabelProbe on it,
 * and inkOf turns a read-back image into the count, red sum and y-up bounds of reddish pixels.
 * Atlases from makeFakeAtlas give glyphs large enough to open a second texture page.
 * GameLabelsTest draws the game's four texts in a 320 × 480 view and checks each paints inside its
 * bounding box.
 */
#include "engine/scene/Label.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/Scene.h"
#include "host/gl/PixelImage.h"
#include "host/text/TextContext.h"
#include "tests/scene/LabelTestSupport.h"
#include "tests/scene/SpriteTestSupport.h"

namespace engine {
namespace {

using test::LabelProbe;

class LabelTest : public test::FrameLoopFixture {
protected:
    // The font is copied into the fixture's bundle before each test, and dejaVu holds the path
    // later handed to TTFConfig and createWithTTF.
    void SetUp() override {
        FrameLoopFixture::SetUp();
        dejaVu = test::copyFontIntoBundle(bundle, test::kDejaVuSansPath);
    }

    // Uses EXPECT, not ASSERT, because gtest's fatal assertions need a void function. A failed
    // font still returns a label for the caller's checks.
    LabelProbe* ttfProbe(const std::string& text, int size = 20) {
        LabelProbe* label = LabelProbe::create();
        EXPECT_TRUE(label->setTTFConfig(TTFConfig(dejaVu, size)));
        label->setString(text);
        return label;
    }

    std::string dejaVu;
};

/// The painted pixels' count, red sum and bounds (in view coordinates, y up).
struct Ink {
    int count = 0;
    long red = 0;
    // Minima start high and maxima at -1 so the first painted pixel sets all four bounds; an image
    // with no ink leaves them so.
    int minX = 1 << 20, minY = 1 << 20, maxX = -1, maxY = -1;
};

Ink inkOf(const host::PixelImage& image) {
    Ink ink;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.pixel(x, y);
            // A pixel counts only when its red exceeds 40; text in a colour without red leaves no
            // ink.
            if (p[0] > 40) {
                // The image's rows run top-down, so y is flipped to the view's y-up coordinates
                // that getBoundingBox uses.
                const int up = image.height - 1 - y;
                ++ink.count;
                ink.red += p[0];
                ink.minX = std::min(ink.minX, x);
                ink.maxX = std::max(ink.maxX, x);
                ink.minY = std::min(ink.minY, up);
                ink.maxY = std::max(ink.maxY, up);
            }
        }
    }
    return ink;
}

TEST_F(LabelTest, MissingOrBrokenFontsGiveNoLabelAndSizesAreWholePoints) {
    EXPECT_EQ(Label::createWithTTF("Hi", "absent.ttf", 20), nullptr);
    bundle.writeFile("broken.ttf", "no font here");
    EXPECT_EQ(Label::createWithTTF("Hi", "broken.ttf", 20), nullptr);
    Label* label = Label::createWithTTF("Hi", dejaVu, 40.7f);
    ASSERT_NE(label, nullptr);
    // The requested 40.7 is kept as 40: the configuration holds whole points.
    EXPECT_EQ(label->getTTFConfig().fontSize, 40);
    EXPECT_EQ(label->getTTFConfig().fontFilePath, dejaVu);
    EXPECT_GT(label->getContentSize().width, 0);
}

TEST_F(LabelTest, AFailedFontRequestResetsAndANewFontDrawsAgain) {
    LabelProbe* label = ttfProbe("Hi");
    EXPECT_GT(label->getContentSize().width, 0);
    EXPECT_FALSE(label->setTTFConfig(TTFConfig("absent.ttf", 20)));
    // A failed request does not keep the old font. The label falls back to the Helvetica system
    // font and gives up its atlas.
    EXPECT_EQ(label->kind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->atlas(), nullptr);
    // The letter sprite of the first font must not be used again after the reset.
    ASSERT_TRUE(label->setTTFConfig(TTFConfig(dejaVu, 24)));
    label->setString("Yo");
    label->setPosition(32, 32);
    EXPECT_GT(inkOf(drawAlone(label)).count, 10);
}

TEST_F(LabelTest, TheLabelKeepsItsOwnCopyOfCustomGlyphs) {
    LabelProbe* label = LabelProbe::create();
    {
        std::string glyphs = "abc";
        ASSERT_TRUE(
            label->setTTFConfig(TTFConfig(dejaVu, 20, GlyphCollection::CUSTOM, glyphs.c_str())));
        // Overwriting the caller's buffer after setTTFConfig leaves the label's glyphs untouched,
        // so the configuration holds a copy.
        glyphs = "overwritten and freed";
    }
    EXPECT_STREQ(label->getTTFConfig().customGlyphs, "abc");
    // The outline applies the kept configuration again, glyphs and all.
    label->enableOutline(Color4B(255, 0, 0, 255), 1);
    EXPECT_STREQ(label->getTTFConfig().customGlyphs, "abc");
    EXPECT_EQ(label->getTTFConfig().outlineSize, 1);
}

TEST_F(LabelTest, SeveralChangesMakeOneLayout) {
    LabelProbe* label = ttfProbe("12");
    label->setString("345");
    label->setAlignment(TextHAlignment::RIGHT, TextVAlignment::CENTER);
    label->setBox(100, 50);
    label->setString("6789");
    // Setters only mark the label dirty: four changes run no layout until a size is asked for.
    EXPECT_EQ(label->layouts, 0);
    label->getContentSize();
    label->getBoundingBox();
    // getContentSize lays out once; getBoundingBox then reuses that layout.
    EXPECT_EQ(label->layouts, 1);
    label->setPosition(32, 32);
    drawAlone(label);
    EXPECT_EQ(label->layouts, 1);
    // Setting the same string again does not mark the label dirty.
    label->setString("6789");
    frame();
    EXPECT_EQ(label->layouts, 1);
    label->setString("1");
    frame();
    // A changed string lays out once more during the next frame.
    EXPECT_EQ(label->layouts, 2);
}

TEST_F(LabelTest, EachLabelHoldsOneAtlasReference) {
    Label* first = Label::createWithTTF("a", dejaVu, 20);
    Label* second = Label::createWithTTF("b", dejaVu, 20);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(TTFConfig(dejaVu, 20));
    ASSERT_NE(atlas, nullptr);
    // Both labels and this lookup each hold one reference: 2 + 1 = 3.
    EXPECT_EQ(atlas->getReferenceCount(), 3u);
    // The same request again changes nothing: the duplicate reference is given back.
    EXPECT_TRUE(first->setTTFConfig(TTFConfig(dejaVu, 20)));
    EXPECT_EQ(atlas->getReferenceCount(), 3u);
    // Another size gives this one back.
    EXPECT_TRUE(first->setTTFConfig(TTFConfig(dejaVu, 21)));
    // Switching first to size 21 gives back its size-20 reference, leaving the other label's and
    // the test's.
    EXPECT_EQ(atlas->getReferenceCount(), 2u);
    // Gives back the reference this test's lookup took.
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
}

TEST_F(LabelTest, EffectsSwitchShadersAndFonts) {
    const Color4B red(255, 0, 0, 255);
    struct Case {
        const char* name;
        bool ttf;
        std::function<void(Label*)> act;
        LabelEffect effect;
        const char* program;  // null: not checked
        int outline;
        bool distanceField;
    };
    // Outline size 0 falls back to NORMAL. Glow switches the font to a distance field with the
    // glow shader; disabling it keeps the distance field and uses its normal shader. An outline
    // after glow turns the distance field off. On a system font, glow is ignored, an outline is
    // recorded, and ALL clears outline and shadow; those cases check no shader.
    const Case cases[] = {
        {"plain TTF", true, [](Label*) {}, LabelEffect::NORMAL, GLProgram::SHADER_NAME_LABEL_NORMAL,
         0, false},
        {"outline", true, [&](Label* l) { l->enableOutline(red, 2); }, LabelEffect::OUTLINE,
         GLProgram::SHADER_NAME_LABEL_OUTLINE, 2, false},
        {"outline 0", true, [&](Label* l) { l->enableOutline(red, 0); }, LabelEffect::NORMAL,
         GLProgram::SHADER_NAME_LABEL_NORMAL, 0, false},
        {"outline off", true,
         [&](Label* l) {
             l->enableOutline(red, 2);
             l->disableEffect(LabelEffect::OUTLINE);
         },
         LabelEffect::NORMAL, GLProgram::SHADER_NAME_LABEL_NORMAL, 0, false},
        {"glow", true, [&](Label* l) { l->enableGlow(red); }, LabelEffect::GLOW,
         GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, 0, true},
        {"glow off", true,
         [&](Label* l) {
             l->enableGlow(red);
             l->disableEffect();
         },
         LabelEffect::NORMAL, GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, 0, true},
        {"outline replaces glow", true,
         [&](Label* l) {
             l->enableGlow(red);
             l->enableOutline(red, 1);
         },
         LabelEffect::OUTLINE, GLProgram::SHADER_NAME_LABEL_OUTLINE, 1, false},
        {"glow on system font", false, [&](Label* l) { l->enableGlow(red); }, LabelEffect::NORMAL,
         nullptr, 0, false},
        {"outline on system font", false, [&](Label* l) { l->enableOutline(red, 3); },
         LabelEffect::OUTLINE, nullptr, 0, false},
        {"all off on system font", false,
         [&](Label* l) {
             l->enableOutline(red, 3);
             l->enableShadow();
             l->disableEffect(LabelEffect::ALL);
         },
         LabelEffect::NORMAL, nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelProbe* label = LabelProbe::create();
        if (c.ttf) {
            ASSERT_TRUE(label->setTTFConfig(TTFConfig(dejaVu, 20)));
        }
        label->setString("Fx");
        // Lays out before the change so each effect is applied to a label that already has
        // letters.
        label->getContentSize();
        c.act(label);
        EXPECT_EQ(label->effect(), c.effect);
        EXPECT_FALSE(label->shadowEnabled());
        if (c.program != nullptr) {
            EXPECT_EQ(label->getGLProgram(),
                      GLProgramCache::getInstance()->getGLProgram(c.program));
            EXPECT_EQ(label->getTTFConfig().outlineSize, c.outline);
            EXPECT_EQ(label->getTTFConfig().distanceFieldEnabled, c.distanceField);
        }
        // Lays out again with the effect in place.
        label->getContentSize();
    }

    // A shadow is never blurred and its offset is in pixels.
    Director::getInstance()->setContentScaleFactor(2.0f);
    LabelProbe* shadowed = ttfProbe("S");
    shadowed->enableShadow(Color4B(0, 0, 0, 255), Size(2, -2), 5);
    EXPECT_TRUE(shadowed->shadowEnabled());
    EXPECT_EQ(shadowed->shadowBlur(), 0);
    // At scale 2 the offset (2, −2) in points becomes (4, −4) pixels, and the requested blur of 5
    // is stored as 0.
    EXPECT_FLOAT_EQ(shadowed->shadowOffset().width, 4);
    EXPECT_FLOAT_EQ(shadowed->shadowOffset().height, -4);
    shadowed->disableEffect(LabelEffect::ALL);
    EXPECT_FALSE(shadowed->shadowEnabled());
}

TEST_F(LabelTest, TextIsDrawnInsideItsBoxAndOpacityHalvesIt) {
    Label* label = Label::createWithTTF("Hi", dejaVu, 24);
    ASSERT_NE(label, nullptr);
    label->setPosition(32, 32);
    const Ink full = inkOf(drawAlone(label));
    const Rect box = label->getBoundingBox();
    ASSERT_GT(full.count, 40);
    // Ink may reach one pixel past each side of the bounding box.
    EXPECT_GE(full.minX, box.getMinX() - 1);
    EXPECT_LE(full.maxX, box.getMaxX() + 1);
    EXPECT_GE(full.minY, box.getMinY() - 1);
    EXPECT_LE(full.maxY, box.getMaxY() + 1);
    // One custom command draws the whole label.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u);

    label->setOpacity(128);
    frame();
    const Ink half = inkOf(GLTestContext::readViewPixels(view));
    ASSERT_GT(half.count, 0);
    // Compared over the pixels both frames paint strongly enough to count.
    EXPECT_NEAR(static_cast<double>(half.red) / half.count,
                static_cast<double>(full.red) / full.count * 0.5, 30.0);
    // The mean is compared loosely because halving drops faint pixels out of the count and raises
    // the average. The total red must also fall below 60 % of the full frame's.
    EXPECT_LT(half.red, full.red * 6 / 10);
}

TEST_F(LabelTest, ASecondAtlasPageIsDrawnInTheSameCommand) {
    // Glyphs 300 × 200 pixels in lines of 200: the third glyph opens page 1. Only that glyph
    // is opaque.
    FontAtlas* atlas = test::makeFakeAtlas(200, 200, [](test::FakeFont& font) {
        test::FakeGlyph glyph;
        glyph.rectWidth = 300;
        glyph.rectHeight = 200;
        glyph.bitmapWidth = 300;
        glyph.bitmapHeight = 200;
        glyph.bearingY = -200;
        glyph.advance = 20;
        glyph.value = 0;
        font.defaultGlyph = glyph;
        glyph.value = 255;
        font.glyphs[u'c'] = glyph;
    });
    ASSERT_NE(atlas, nullptr);
    LabelProbe* label = LabelProbe::create();
    label->useAtlas(atlas, "abc");
    EXPECT_EQ(label->letter(2).def.textureID, 1);
    EXPECT_EQ(label->pages(), 2u);
    label->setAnchorPoint(Vec2(0, 0));
    // Placed so the opaque glyph on page 1 covers the view's pixel (32, 32), which only that page
    // can paint.
    label->setPosition(-100, -50);
    const host::PixelImage image = drawAlone(label);
    const std::uint8_t* centre = image.pixel(32, 32);
    EXPECT_GT(centre[0], 200);
    // One command, one draw call per page.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 2u);
    atlas->release();
}

TEST_F(LabelTest, ALabelWhosePartsTheGameTookOutStillDrawsItsText) {
    // A label's text sprite, its shadow and its batch node of a second atlas page are its
    // children too. Taken out by the game, with or without cleanup, the label still shows its
    // text, drawn once.
    struct Case {
        const char* name;
        std::function<Label*()> make;
        std::function<void(Label*)> takeOut;
        Vec2 position;
    };
    const auto systemFont = [] {
        Label* label = Label::createWithSystemFont("8", "", 60);
        // Red text, because inkOf counts red only.
        label->setTextColor(Color4B(255, 0, 0, 255));
        return label;
    };
    const auto shadowed = [systemFont] {
        Label* label = systemFont();
        // The shadow is red as well, so its ink counts with the text's.
        label->enableShadow(Color4B(255, 0, 0, 255), Size(2, -2), 0);
        return label;
    };
    FontAtlas* atlas = test::makeFakeAtlas(200, 200, [](test::FakeFont& font) {
        test::FakeGlyph glyph;
        glyph.rectWidth = 300;
        glyph.rectHeight = 200;
        glyph.bitmapWidth = 300;
        glyph.bitmapHeight = 200;
        glyph.bearingY = -200;
        glyph.advance = 20;
        glyph.value = 0;
        font.defaultGlyph = glyph;
        glyph.value = 255;
        font.glyphs[u'c'] = glyph;
    });
    ASSERT_NE(atlas, nullptr);
    const auto twoPages = [atlas] {
        LabelProbe* label = LabelProbe::create();
        label->useAtlas(atlas, "abc");
        label->setAnchorPoint(Vec2(0, 0));
        return static_cast<Label*>(label);
    };
    // Builds a take-out step that empties the label with or without cleanup.
    const auto emptied = [](bool cleanup) {
        return [cleanup](Label* label) { label->removeAllChildrenWithCleanup(cleanup); };
    };
    // Removes the label's last child with cleanup: the text sprite of a system-font label, or the
    // second page's batch node for the two-page label.
    const auto lastChildRemoved = [](Label* label) {
        label->removeChild(label->getChildren().back(), true);
    };
    const Vec2 centre(32, 32);
    const std::vector<Case> cases = {
        {"system font emptied", systemFont, emptied(true), centre},
        {"system font emptied without cleanup", systemFont, emptied(false), centre},
        {"system font's sprite removed", systemFont, lastChildRemoved, centre},
        {"shadowed system font emptied", shadowed, emptied(true), centre},
        {"system font's shadow removed", shadowed,
         [](Label* label) { label->removeChild(label->getChildren().front(), true); }, centre},
        // The opaque glyph on page 1 covers the view.
        {"second page emptied", twoPages, emptied(true), Vec2(-100, -50)},
        {"second page's batch node removed", twoPages, lastChildRemoved, Vec2(-100, -50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = c.make();
        label->setPosition(c.position);
        const Ink before = inkOf(drawAlone(label));
        ASSERT_GT(before.count, 40);
        // The label must have parts as children before they are taken out, or the case would prove
        // nothing.
        ASSERT_GT(label->getChildrenCount(), 0u);
        c.takeOut(label);
        // Nothing in the frame's pool keeps a part alive.
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        frame();
        const Ink after = inkOf(GLTestContext::readViewPixels(view));
        // Same count and red sum as before: the text is still drawn, and only once.
        EXPECT_EQ(after.count, before.count);
        EXPECT_EQ(after.red, before.red);
    }
    atlas->release();
}

TEST_F(LabelTest, SystemFontIsRasterisedAgainOnlyWhenItsColourChanges) {
    Label* label = Label::createWithSystemFont("3", "", 40);
    label->setPosition(32, 32);
    drawAlone(label);
    // The number of text contexts created counts system-font rasterisations.
    const std::size_t drawn = host::TextContext::getCreatedCount();
    frame();
    // A white text colour, a node tint through setColor and the same string again cause no new
    // rasterisation.
    label->setTextColor(Color4B(255, 255, 255, 255));
    label->setColor(Color3B(200, 200, 200));
    label->setString("3");
    frame();
    EXPECT_EQ(host::TextContext::getCreatedCount(), drawn);
    // Red text changes the rasterised colour: exactly one new context, and none in the frame
    // after.
    label->setTextColor(Color4B(255, 0, 0, 255));
    frame();
    EXPECT_EQ(host::TextContext::getCreatedCount(), drawn + 1);
    frame();
    EXPECT_EQ(host::TextContext::getCreatedCount(), drawn + 1);
}

TEST_F(LabelTest, AnEmptySystemFontLabelIsNotDrawn) {
    Label* label = Label::createWithSystemFont("", "Helvetica", 20);
    const std::size_t before = host::TextContext::getCreatedCount();
    label->setPosition(32, 32);
    // An empty label paints nothing and creates no text context.
    EXPECT_EQ(inkOf(drawAlone(label)).count, 0);
    EXPECT_EQ(host::TextContext::getCreatedCount(), before);
    EXPECT_EQ(label->getContentSize().width, 0);
}

// The game's texts: the score, a praise word, the best-score line and the countdown. With
// ENGINE_LABEL_PNG set, the frame is saved there.
class GameLabelsTest : public test::RendererFixture {};

TEST_F(GameLabelsTest, TheGamesLabelsDraw) {
    const std::string comfortaa = test::copyFontIntoBundle(bundle, test::kComfortaaBoldPath);
    CCEAGLView* view = gl.createView(320, 480, 1);
    ASSERT_NE(view, nullptr);
    Director* director = Director::getInstance();
    director->setGLView(GLViewImpl::createWithEAGLView(view));

    Scene* scene = Scene::create();
    Label* score = Label::createWithTTF("42", comfortaa, 70, Size(100, 50), TextHAlignment::RIGHT,
                                        TextVAlignment::CENTER);
    ASSERT_NE(score, nullptr);
    score->setPosition(250, 440);
    scene->addChild(score);
    Label* praise = Label::createWithTTF("Awesome!", comfortaa, 40);
    ASSERT_NE(praise, nullptr);
    praise->setPosition(160, 360);
    scene->addChild(praise);
    Label* best = Label::createWithTTF("Best: 128", comfortaa, 28, Size(300, 40),
                                       TextHAlignment::CENTER, TextVAlignment::CENTER);
    ASSERT_NE(best, nullptr);
    best->setPosition(160, 300);
    scene->addChild(best);
    Label* countdown = Label::createWithSystemFont("3", "", 350);
    ASSERT_NE(countdown, nullptr);
    countdown->setPosition(160, 130);
    countdown->setTextColor(Color4B(255, 0, 0, 255));
    scene->addChild(countdown);
    director->runFirstScene(scene);
    // Two refreshes run the director's frames before the view is read.
    host::RunLoop::main().runRefreshes(2);
    const host::PixelImage image = GLTestContext::readViewPixels(view);
    if (const char* path = std::getenv("ENGINE_LABEL_PNG")) {
        EXPECT_TRUE(host::writePng(image, path));
    }

    // Every label paints inside its box: count the ink in each.
    auto inkIn = [&](const Rect& box) {
        int count = 0;
        // Scans each box in view coordinates, skips pixels outside the image, flips y for the
        // top-down rows and counts red above 100.
        for (int y = static_cast<int>(box.getMinY()); y < static_cast<int>(box.getMaxY()); ++y) {
            for (int x = static_cast<int>(box.getMinX()); x < static_cast<int>(box.getMaxX());
                 ++x) {
                if (x < 0 || y < 0 || x >= image.width || y >= image.height) {
                    continue;
                }
                const std::uint8_t* p = image.pixel(x, image.height - 1 - y);
                count += p[0] > 100 ? 1 : 0;
            }
        }
        return count;
    };
    EXPECT_GT(inkIn(score->getBoundingBox()), 100);
    EXPECT_GT(inkIn(praise->getBoundingBox()), 200);
    EXPECT_GT(inkIn(best->getBoundingBox()), 100);
    // The 350-point red countdown must paint far more than the others.
    EXPECT_GT(inkIn(countdown->getBoundingBox()), 2000);
    // The score's line is taller than its box: the box is what the label measures.
    EXPECT_FLOAT_EQ(score->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(score->getContentSize().height, 50);
}

}  // namespace
}  // namespace engine
