/*
 * Checks the grid path that turns each character of a string into one quad whose texture
 * coordinates select a fixed-size cell of a texture, through AtlasNode, LabelAtlas and
 * FontCharMap. Most cases build a texture in memory with blankTexture, initialise a node or label
 * on it and inspect grid sizes, atlas capacity, and the quads' vertices, texture coordinates and
 * colours. The property-list and rendering cases write files into the fixture's bundle first. The
 * last case draws a character-map Label and a LabelAtlas in one scene and reads the view's pixels
 * back to find each coloured cell twice.
 */
#include "engine/scene/LabelAtlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/AtlasNode.h"
#include "engine/scene/FontAtlas.h"
#include "engine/scene/FontAtlasCache.h"
#include "engine/scene/FontCharMap.h"
#include "engine/scene/Label.h"
#include "engine/scene/Scene.h"
#include "tests/scene/BitmapFontTestSupport.h"
#include "tests/scene/SpriteTestSupport.h"

namespace engine {
namespace {

/// An atlas node that tests initialise themselves.
class AtlasNodeProbe : public AtlasNode {
public:
    // Calls only the base init, so each test supplies texture and grid through initWithTexture and
    // can still inspect a node whose initWithTexture was refused.
    static AtlasNodeProbe* create() {
        auto* node = new AtlasNodeProbe();
        node->init();
        node->autorelease();
        return node;
    }
};

// Every byte is 255, so each pixel is opaque white; the size is multiplied in std::size_t. The
// premultiplied flag decides the blend function and opacity handling checked below.
Texture2D* blankTexture(int width, int height, bool premultiplied = true) {
    return test::textureFromPixels(
        std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 4, 255), width,
        height, premultiplied);
}

class LabelAtlasTest : public test::FrameLoopFixture {};

TEST_F(LabelAtlasTest, TheGridIsMeasuredInPointsOrInPixels) {
    struct Case {
        float scale;
        int pixelsWide, pixelsHigh;
        bool ignoreContentScale;
        int perRow, perColumn;
    };
    // Cells are 16 × 32. At scale 1, 256 / 16 = 16 a row and 64 / 32 = 2 a column. At scale 2 the
    // 512 × 128 texture measures 256 × 64 points, giving the same 16 and 2. Ignoring the content
    // scale measures pixels instead: 512 / 16 = 32 and 128 / 32 = 4.
    const Case cases[] = {
        {1, 256, 64, false, 16, 2},
        {2, 512, 128, false, 16, 2},
        {2, 512, 128, true, 32, 4},
    };
    for (const Case& c : cases) {
        director->setContentScaleFactor(c.scale);
        AtlasNodeProbe* node = AtlasNodeProbe::create();
        node->setIgnoreContentScaleFactor(c.ignoreContentScale);
        // The item count 4 alone sets the quads to draw and the atlas capacity, whatever the grid
        // holds.
        ASSERT_TRUE(node->initWithTexture(blankTexture(c.pixelsWide, c.pixelsHigh), 16, 32, 4));
        EXPECT_EQ(node->getItemsPerRow(), c.perRow) << c.scale << " " << c.ignoreContentScale;
        EXPECT_EQ(node->getItemsPerColumn(), c.perColumn);
        EXPECT_EQ(node->getQuadsToDraw(), 4);
        EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 4);
    }
}

TEST_F(LabelAtlasTest, ItemsSmallerThanOnePixelAreRefused) {
    // Zero and negative widths and heights are each refused.
    const int sizes[][2] = {{0, 32}, {16, 0}, {-4, 8}};
    for (const auto& size : sizes) {
        AtlasNodeProbe* node = AtlasNodeProbe::create();
        EXPECT_FALSE(node->initWithTexture(blankTexture(64, 64), size[0], size[1], 1));
        // A refused node is left without a texture atlas.
        EXPECT_EQ(node->getTextureAtlas(), nullptr);
    }
    // FontCharMap and LabelAtlas refuse a zero item width or height the same way.
    EXPECT_EQ(FontCharMap::create(blankTexture(64, 64), 0, 8, 32), nullptr);
    LabelAtlas* label = LabelAtlas::create();
    EXPECT_FALSE(label->initWithString("1", blankTexture(64, 64), 8, 0, '0'));
}

TEST_F(LabelAtlasTest, TheColourStaysAsSetWhileOpacityPremultipliesIt) {
    AtlasNodeProbe* node = AtlasNodeProbe::create();
    ASSERT_TRUE(node->initWithTexture(blankTexture(64, 64, true), 16, 16, 1));
    EXPECT_TRUE(node->isOpacityModifyRGB());
    // A premultiplied texture turns on opacity-modifies-RGB and a source blend factor of GL_ONE,
    // since its colour already carries the alpha.
    EXPECT_EQ(node->getBlendFunc().src, static_cast<GLenum>(GL_ONE));

    node->setColor(Color3B(255, 128, 0));
    node->setOpacity(128);
    // With opacity modifying RGB the displayed colour is the colour times opacity / 255: 255 × 128
    // / 255 = 128, and 128 × 128 / 255 = 64.25, shown as 64. getColor keeps the colour as set.
    EXPECT_EQ(node->getDisplayedColor(), Color3B(128, 64, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 128, 0));

    node->setOpacityModifyRGB(false);
    // Turning the flag off restores the displayed colour from the kept colour at once.
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 128, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 128, 0));

    AtlasNodeProbe* straight = AtlasNodeProbe::create();
    ASSERT_TRUE(straight->initWithTexture(blankTexture(64, 64, false), 16, 16, 1));
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    // A straight-alpha texture blends with GL_SRC_ALPHA and leaves the displayed colour unscaled
    // by opacity.
    EXPECT_EQ(straight->getBlendFunc().src, static_cast<GLenum>(GL_SRC_ALPHA));
    straight->setColor(Color3B(255, 128, 0));
    straight->setOpacity(128);
    EXPECT_EQ(straight->getDisplayedColor(), Color3B(255, 128, 0));
}

TEST_F(LabelAtlasTest, CharactersBelowTheStartWrapToHighCells) {
    // 10 cells of 8 × 16 pixels a row, two rows.
    LabelAtlas* label = LabelAtlas::create();
    // 80 / 8 = 10 cells a row and 32 / 16 = 2 rows; three characters of 8 × 16 give a content size
    // of 24 × 16.
    ASSERT_TRUE(label->initWithString("1.5", blankTexture(80, 32), 8, 16, '0'));
    EXPECT_TRUE(label->getContentSize().equals(Size(24, 16)));
    EXPECT_EQ(label->getQuadsToDraw(), 3);
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    ASSERT_EQ(label->getTextureAtlas()->getTotalQuads(), 3);

    // '.' is 46: 46 - 48 wraps to cell 254, row 25 and column 4.
    const struct { int column, row; } cells[] = {{1, 0}, {4, 25}, {5, 0}};
    for (int i = 0; i < 3; ++i) {
        const V3F_C4B_T2F_Quad& quad = quads[i];
        // A cell spans 8 / 80 = 0.1 of the width and 16 / 32 = 0.5 of the height, so column and
        // row scale straight into u and v. The '.' at row 25 is expected at v = 12.5, as computed.
        const float left = cells[i].column * 0.1f;
        const float top = cells[i].row * 0.5f;
        EXPECT_FLOAT_EQ(quad.tl.texCoords.u, left) << i;
        EXPECT_FLOAT_EQ(quad.tl.texCoords.v, top) << i;
        EXPECT_FLOAT_EQ(quad.br.texCoords.u, left + 0.1f) << i;
        EXPECT_FLOAT_EQ(quad.br.texCoords.v, top + 0.5f) << i;
        // Quads lie side by side in points: character i spans x 8i to 8(i + 1) and y 0 to 16.
        EXPECT_EQ(quad.bl.vertices.x, 8.0f * i) << i;
        EXPECT_EQ(quad.bl.vertices.y, 0.0f) << i;
        EXPECT_EQ(quad.tr.vertices.x, 8.0f * (i + 1)) << i;
        EXPECT_EQ(quad.tr.vertices.y, 16.0f) << i;
        EXPECT_EQ(quad.tl.colors, Color4B(255, 255, 255, 255)) << i;
    }
    label->setTag(7);
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = 7, Label = '1.5'>");
}

TEST_F(LabelAtlasTest, ALongerTextGrowsTheAtlasAndAShorterOneDrawsFewerQuads) {
    LabelAtlas* label = LabelAtlas::create();
    // The atlas starts with capacity for exactly the three characters.
    ASSERT_TRUE(label->initWithString("123", blankTexture(80, 16), 8, 16, '0'));
    TextureAtlas* atlas = label->getTextureAtlas();
    EXPECT_EQ(atlas->getCapacity(), 3);

    label->setString("12345");
    // A longer text grows the same atlas object to five quads, and the width follows at 5 × 8 =
    // 40.
    EXPECT_EQ(atlas->getCapacity(), 5);
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    EXPECT_TRUE(label->getContentSize().equals(Size(40, 16)));
    EXPECT_EQ(label->getQuadsToDraw(), 5);

    label->setString("12");
    // A shorter text keeps the capacity and only lowers the quads to draw; the width becomes 2 × 8
    // = 16.
    EXPECT_EQ(atlas->getCapacity(), 5);
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    EXPECT_TRUE(label->getContentSize().equals(Size(16, 16)));
}

TEST_F(LabelAtlasTest, ATextNoAtlasCanHoldLeavesTheLabelEmpty) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("12", blankTexture(80, 16), 8, 16, '0'));
    // One character beyond kMaxCapacity is more than the atlas can hold. The label drops to an
    // empty string with no quads and zero width instead of keeping the old text.
    label->setString(std::string(TextureAtlas::kMaxCapacity + 1, '1'));
    EXPECT_EQ(label->getString(), "");
    EXPECT_EQ(label->getQuadsToDraw(), 0);
    EXPECT_EQ(label->getContentSize().width, 0);
    // It still takes a text that fits.
    label->setString("345");
    EXPECT_EQ(label->getString(), "345");
    EXPECT_EQ(label->getQuadsToDraw(), 3);

    LabelAtlas* tooLong = LabelAtlas::create();
    // At initialisation the same too-long text makes initWithString fail.
    EXPECT_FALSE(tooLong->initWithString(std::string(TextureAtlas::kMaxCapacity + 1, '1'),
                                         blankTexture(80, 16), 8, 16, '0'));
}

TEST_F(LabelAtlasTest, QuadsAreWrittenStraightAndRecolouredPremultiplied) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_TRUE(label->initWithString("12", blankTexture(80, 16, true), 8, 16, '0'));
    const V3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    // The node's colour is premultiplied by the opacity, and the recolouring premultiplies the
    // displayed colour once more.
    label->setOpacity(128);
    // Opacity 128 makes the displayed colour 255 × 128 / 255 = 128. Recolouring the quads scales
    // that by 128 / 255 again to 64, with alpha 128.
    EXPECT_EQ(quads[1].br.colors, Color4B(64, 64, 64, 128));
    // Rewritten quads take the displayed colour as it is.
    label->setString("34");
    // Quads written by setString hold the displayed 128 unscaled.
    EXPECT_EQ(quads[1].br.colors, Color4B(128, 128, 128, 128));
}

TEST_F(LabelAtlasTest, ACharacterMapDefinesOneLetterPerCellWithoutKerning) {
    // A 256 × 256 texture cut into 32 × 32 cells from character 32 holds 8 × 8 = 64 letters, 32
    // through 95. The line height is the item height.
    FontCharMap* font = FontCharMap::create(blankTexture(256, 256), 32, 32, 32);
    ASSERT_NE(font, nullptr);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getLineHeight(), 32);
    EXPECT_EQ(atlas->getTexture(0), font->getTexture());

    FontLetterDefinition def;
    for (char16_t code = 32; code <= 95; ++code) {
        ASSERT_TRUE(atlas->getLetterDefinitionForChar(code, def)) << int(code);
        const int cell = code - 32;
        // Code 50, for example, is cell 18: U = (18 % 8) × 32 = 64 and V = (18 / 8) × 32 = 64.
        EXPECT_EQ(def.U, (cell % 8) * 32) << int(code);
        EXPECT_EQ(def.V, (cell / 8) * 32) << int(code);
        EXPECT_EQ(def.width, 32);
        EXPECT_EQ(def.xAdvance, 32);
        EXPECT_TRUE(def.validDefinition);
    }
    // Codes just outside the 64 cells have no definition.
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(31, def));
    EXPECT_FALSE(atlas->getLetterDefinitionForChar(96, def));

    int count = -1;
    // Kerning is one zero entry per character; an empty text gives no array.
    const std::unique_ptr<int[]> kerning = font->getHorizontalKerningForTextUTF16(u"AVA", count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(kerning[0] | kerning[1] | kerning[2], 0);
    EXPECT_EQ(font->getHorizontalKerningForTextUTF16(u"", count), nullptr);
    atlas->release();
}

TEST_F(LabelAtlasTest, ThePropertyListFormDividesCellsByTheContentScale) {
    test::writeColourCellsPng(bundle, "maps/grid.png", {Color3B::WHITE}, 128, 64);
    const auto list = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
               "</dict></plist>\n";
    };
    const std::string good =
        "<key>textureFilename</key><string>grid.png</string><key>itemWidth</key>"
        "<integer>64</integer><key>itemHeight</key><integer>32</integer>"
        "<key>firstChar</key><integer>48</integer>";
    bundle.writeFile("maps/good.plist", list(good));
    bundle.writeFile("maps/no-width.plist",
                     list("<key>textureFilename</key><string>grid.png</string><key>itemHeight</key>"
                          "<integer>32</integer>"));
    // An item width of 1 pixel is half a point at scale 2, below one point, and the list is
    // refused.
    bundle.writeFile("maps/tiny.plist",
                     list("<key>textureFilename</key><string>grid.png</string><key>itemWidth</key>"
                          "<integer>1</integer><key>itemHeight</key><integer>32</integer>"));
    bundle.writeFile("maps/no-image.plist",
                     list("<key>textureFilename</key><string>none.png</string><key>itemWidth</key>"
                          "<integer>8</integer><key>itemHeight</key><integer>8</integer>"));

    // The scale is set before loading, so the pixel sizes 64 × 32 from the list read as 32 × 16
    // points.
    director->setContentScaleFactor(2);
    FontCharMap* font = FontCharMap::create("maps/good.plist");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->getItemWidth(), 32);
    EXPECT_EQ(font->getItemHeight(), 16);
    EXPECT_EQ(font->getStartChar(), 48);

    for (const char* refused :
         {"maps/no-width.plist", "maps/tiny.plist", "maps/no-image.plist", "maps/missing.plist"}) {
        EXPECT_EQ(FontCharMap::create(refused), nullptr) << refused;
        // Label::setCharMap with the same property list fails the same way.
        Label* label = Label::createWithSystemFont("1", "", 12);
        EXPECT_FALSE(label->setCharMap(refused)) << refused;
    }
}

TEST_F(LabelAtlasTest, ACharacterMapLabelAndALabelAtlasDrawTheirCells) {
    // Cells 'a' red, 'b' green, 'c' blue, 16 × 16 pixels each.
    const std::vector<Color3B> colours = {Color3B(255, 0, 0), Color3B(0, 255, 0),
                                          Color3B(0, 0, 255)};
    test::writeColourCellsPng(bundle, "cells.png", colours, 16, 16);
    // The same three 16 × 16 cells are built in memory as 48 × 16 pixels for the LabelAtlas, while
    // the Label loads them from the file.
    Texture2D* texture = test::textureFromPixels(test::colourCells(colours, 16, 16), 48, 16, true);

    Label* label = Label::createWithSystemFont("", "", 12);
    ASSERT_TRUE(label->setCharMap("cells.png", 16, 16, 'a'));
    label->setString("cab");
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(8, 36);
    LabelAtlas* atlasLabel = LabelAtlas::create();
    ASSERT_TRUE(atlasLabel->initWithString("bca", texture, 16, 16, 'a'));
    atlasLabel->setPosition(8, 8);

    Scene* scene = Scene::create();
    scene->addChild(label);
    scene->addChild(atlasLabel);
    director->runFirstScene(scene);
    frame();
    frame();
    const host::PixelImage image = GLTestContext::readViewPixels(view);

    // The label's letters are at y 36 to 52, the label atlas's at 8 to 24; each letter takes
    // 16 pixels from x 8.
    const struct {
        Color3B colour;
        int labelLeft, atlasLeft;
    } expected[] = {{colours[0], 24, 40}, {colours[1], 40, 8}, {colours[2], 8, 24}};
    // Both labels start at x 8 and step 16 per letter. 'cab' puts red at 24, green at 40 and blue
    // at 8; 'bca' puts green at 8, blue at 24 and red at 40.
    for (const auto& e : expected) {
        const test::ColourBounds bounds = test::colourBounds(image, e.colour);
        // Each colour appears as two full 16 × 16 cells, one per label.
        ASSERT_EQ(bounds.count, 2 * 16 * 16)
            << int(e.colour.r) << int(e.colour.g) << " " << bounds.minX << "," << bounds.minY << " "
            << bounds.maxX << "," << bounds.maxY;
        EXPECT_EQ(bounds.minX, std::min(e.labelLeft, e.atlasLeft));
        EXPECT_EQ(bounds.maxX, std::max(e.labelLeft, e.atlasLeft) + 15);
        EXPECT_EQ(bounds.minY, 8);
        // Rows run from the atlas label's bottom at 8 to the top of the character-map label, 36 +
        // 16 − 1 = 51.
        EXPECT_EQ(bounds.maxY, 51);
    }
}

}  // namespace
}  // namespace engine
