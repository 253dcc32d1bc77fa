/*
 * Tests TextureAtlas in two ways. The bookkeeping fixture builds atlases with a null texture and
 * follows quad order through one marked x coordinate. It checks how updates, inserts, removals and
 * resizes move quads and which out-of-range calls are ignored. The drawing fixture runs twice,
 * with and without vertex array objects, and loads a 4 × 1 PNG written into the bundle through the
 * texture cache. It fills four quads that each sample one texel into their own 16 × 16 cell, and
 * draws are read back at each cell's centre.
 */
#include "engine/renderer/TextureAtlas.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/io/FileUtils.h"
#include "engine/math/Mat4.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "tests/renderer/TextureFixture.h"
#include "tests/support/ImageEncoders.h"

namespace engine {
namespace {

using test::colourNear;

constexpr float kCell = 16;  // quads are 16 × 16 pixels, four to a row

// Colour expected at cells that a draw skipped.
const Color4B kNothing(0, 0, 0, 0);
// The texels of the atlas's 4 × 1 texture, left to right.
const Color4B kTexels[4] = {Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255),
                            Color4B(0, 0, 255, 255), Color4B(255, 255, 255, 255)};

// A quad covering the cell (four cells to a row, from the bottom left) in one texel's colour.
V3F_C4B_T2F_Quad quadAt(int cell, int texel) {
    // Cell 5 starts at x 16, y 16: the column is cell % 4 and the row is cell / 4, counting up
    // from the bottom.
    const float x0 = static_cast<float>(cell % 4) * kCell;
    const float y0 = static_cast<float>(cell / 4) * kCell;
    // u sits at the centre of the chosen texel, so texel 2 gives 2.5 / 4 = 0.625 and nearest
    // sampling returns exactly that texel's colour.
    const Tex2F uv((static_cast<float>(texel) + 0.5f) / 4, 0.5f);
    V3F_C4B_T2F_Quad quad;
    quad.tl = {Vec3(x0, y0 + kCell, 0), Color4B::WHITE, uv};
    quad.bl = {Vec3(x0, y0, 0), Color4B::WHITE, uv};
    quad.tr = {Vec3(x0 + kCell, y0 + kCell, 0), Color4B::WHITE, uv};
    quad.br = {Vec3(x0 + kCell, y0, 0), Color4B::WHITE, uv};
    return quad;
}

// A quad told apart from others by its first x coordinate only.
V3F_C4B_T2F_Quad marked(float mark) {
    // Zeroed apart from tl.x, so quads the atlas fills in itself read as mark 0.
    V3F_C4B_T2F_Quad quad{};
    quad.tl.vertices.x = mark;
    return quad;
}

std::vector<float> marksOf(TextureAtlas* atlas) {
    std::vector<float> marks;
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    // Only the first getTotalQuads entries are read; the rest of the capacity is skipped.
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
        marks.push_back(quads[i].tl.vertices.x);
    }
    return marks;
}

// Owns at most one atlas and releases it in TearDown, so a failed ASSERT leaks nothing.
class TextureAtlasBookkeeping : public test::TextureFixture {
protected:
    void TearDown() override {
        if (atlas != nullptr) {
            atlas->release();
        }
        TextureFixture::TearDown();
    }

    TextureAtlas* atlas = nullptr;
};

// Writing at index 2 of an empty atlas raises the total to 3 and leaves zeroed quads in the gap,
// giving marks 0, 0, 1. insertQuad shifts later quads up, and removeQuadAtIndex closes the gap
// behind the removed quad.
TEST_F(TextureAtlasBookkeeping, QuadsMoveAsTheyAreWrittenInsertedAndRemoved) {
    atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(nullptr, 4));
    V3F_C4B_T2F_Quad quad = marked(1);
    atlas->updateQuad(&quad, 2);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(marksOf(atlas), (std::vector<float>{0, 0, 1}));

    atlas->removeAllQuads();
    for (float mark : {1.0f, 2.0f}) {
        quad = marked(mark);
        atlas->updateQuad(&quad, atlas->getTotalQuads());
    }
    quad = marked(3);
    atlas->insertQuad(&quad, 0);
    EXPECT_EQ(marksOf(atlas), (std::vector<float>{3, 1, 2}));
    atlas->removeQuadAtIndex(2);
    EXPECT_EQ(marksOf(atlas), (std::vector<float>{3, 1}));
    atlas->removeQuadAtIndex(0);
    EXPECT_EQ(marksOf(atlas), (std::vector<float>{1}));
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 1>");

    // Out of range: nothing changes.
    atlas->updateQuad(&quad, 4);
    atlas->removeQuadAtIndex(1);
    // A total of 1 plus 4 would exceed the capacity of 4, so this is refused; plus 3 reaches
    // exactly 4.
    atlas->increaseTotalQuadsWith(4);
    EXPECT_EQ(marksOf(atlas), (std::vector<float>{1}));
    atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
    // Inserting into a full atlas is ignored too.
    atlas->insertQuad(&quad, 0);
    EXPECT_EQ(atlas->getTotalQuads(), 4);
}

// Shrinking drops the quads past the new capacity, and resizing to the same size is accepted and
// keeps them. A capacity above kMaxCapacity is refused and leaves the capacity unchanged. Capacity
// 0 frees the quads; growing again starts empty, and increaseTotalQuadsWith then exposes zeroed
// quads.
TEST_F(TextureAtlasBookkeeping, ResizingKeepsTheQuadsThatFit) {
    atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->initWithTexture(nullptr, 10));
    for (int i = 0; i < 8; ++i) {
        V3F_C4B_T2F_Quad quad = marked(static_cast<float>(i));
        atlas->updateQuad(&quad, i);
    }
    EXPECT_TRUE(atlas->resizeCapacity(5));
    EXPECT_EQ(atlas->getCapacity(), 5);
    EXPECT_EQ(marksOf(atlas), (std::vector<float>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(atlas->resizeCapacity(5));
    EXPECT_EQ(atlas->getTotalQuads(), 5);

    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::kMaxCapacity + 1));
    EXPECT_EQ(atlas->getCapacity(), 5);
    EXPECT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    EXPECT_EQ(atlas->getQuads(), nullptr);
    EXPECT_TRUE(atlas->resizeCapacity(3));
    EXPECT_EQ(marksOf(atlas), std::vector<float>{});
    atlas->increaseTotalQuadsWith(3);
    EXPECT_EQ(marksOf(atlas), (std::vector<float>{0, 0, 0}));
}

// Capacities from 0 through kMaxCapacity are accepted; one more, or a negative value, makes
// initWithTexture fail.
TEST_F(TextureAtlasBookkeeping, CapacityMustFitSixteenBitIndices) {
    const struct {
        ssize_t capacity;
        bool made;
    } cases[] = {{0, true},
                 {TextureAtlas::kMaxCapacity, true},
                 {TextureAtlas::kMaxCapacity + 1, false},
                 {-1, false}};
    for (const auto& c : cases) {
        auto* made = new TextureAtlas();
        EXPECT_EQ(made->initWithTexture(nullptr, c.capacity), c.made) << c.capacity;
        // Released even when init failed, since the object was still made with new.
        made->release();
    }
}

// Drawing, with and without vertex array objects.
class TextureAtlasDrawing : public test::TextureFixture,
                            public ::testing::WithParamInterface<bool> {
protected:
    // WithoutVAO narrows the GPU facts so no VAO support is reported, and WithVAO skips on GPUs
    // without it. The ASSERT then ties the path under test to the parameter.
    void SetUp() override {
        TextureFixture::SetUp();
        if (!GetParam()) {
            narrowGpuFacts({"vertex_array_object"});
        } else if (!Configuration::getInstance()->supportsShareableVAO()) {
            GTEST_SKIP() << "this GPU has no vertex array objects";
        }
        ASSERT_EQ(Configuration::getInstance()->supportsShareableVAO(), GetParam());

        test::PngContents png;
        png.width = 4;
        // PNG colour type 6 is truecolour with alpha; the single row holds the four texels' RGBA
        // bytes.
        png.colorType = 6;
        for (const Color4B& texel : kTexels) {
            png.rows.insert(png.rows.end(), {texel.r, texel.g, texel.b, texel.a});
        }
        const test::Bytes bytes = test::encodePng(png);
        bundle.writeFile("quads.png", std::string(bytes.begin(), bytes.end()));
        texture = Director::getInstance()->getTextureCache()->addImage("quads.png");
        ASSERT_NE(texture, nullptr);
        // Nearest filtering keeps each quad's sample from blending with neighbouring texels.
        texture->setAliasTexParameters();

        atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->initWithTexture(texture, 4));
        for (int i = 0; i < 4; ++i) {
            const V3F_C4B_T2F_Quad quad = quadAt(i, i);
            atlas->updateQuad(&quad, i);
        }
    }

    void TearDown() override {
        if (atlas != nullptr) {
            atlas->release();
        }
        TextureFixture::TearDown();
    }

    // Draws with the atlas's caller setting the program, as batch nodes do, and reads back.
    host::PixelImage draw(const std::function<void()>& drawing) {
        clear();
        useProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
        drawing();
        return gl.readPixels();
    }

    static Color4B cellColour(const host::PixelImage& image, int cell) {
        // Samples each cell's centre, for example cell 1 at (24, 8); the row index is flipped
        // because cells count up from the bottom.
        const int x = static_cast<int>((static_cast<float>(cell % 4) + 0.5f) * kCell);
        const int y = static_cast<int>((static_cast<float>(cell / 4) + 0.5f) * kCell);
        const uint8_t* p = image.pixel(x, kSize - 1 - y);
        return Color4B(p[0], p[1], p[2], p[3]);
    }

    Texture2D* texture = nullptr;
    TextureAtlas* atlas = nullptr;
};

TEST_P(TextureAtlasDrawing, DrawsTheFourPngQuadsOrOnlyThoseAskedFor) {
    host::PixelImage image = draw([&] { atlas->drawQuads(); });
    for (int cell = 0; cell < 4; ++cell) {
        EXPECT_TRUE(colourNear(cellColour(image, cell), kTexels[cell])) << cell;
    }

    // Two quads from index 1 draw cells 1 and 2 and leave cells 0 and 3 clear.
    image = draw([&] { atlas->drawNumberOfQuads(2, 1); });
    const Color4B expected[4] = {kNothing, kTexels[1], kTexels[2], kNothing};
    for (int cell = 0; cell < 4; ++cell) {
        EXPECT_TRUE(colourNear(cellColour(image, cell), expected[cell])) << cell;
    }
}

// Both updateQuad and a direct write through getQuads() show at the next draw. So does growing the
// atlas and then inserting a quad, which pushes the four existing quads on by one.
TEST_P(TextureAtlasDrawing, ChangedQuadsShowAtTheNextDraw) {
    draw([&] { atlas->drawQuads(); });
    const V3F_C4B_T2F_Quad white = quadAt(0, 3);
    atlas->updateQuad(&white, 0);
    atlas->getQuads()[1] = quadAt(1, 0);
    host::PixelImage image = draw([&] { atlas->drawQuads(); });
    EXPECT_TRUE(colourNear(cellColour(image, 0), kTexels[3]));
    EXPECT_TRUE(colourNear(cellColour(image, 1), kTexels[0]));

    // Grown, then a quad inserted in front: every quad moves one cell on.
    ASSERT_TRUE(atlas->resizeCapacity(6));
    V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (int i = 0; i < 4; ++i) {
        quads[i] = quadAt(i + 1, i);
    }
    const V3F_C4B_T2F_Quad first = quadAt(0, 3);
    atlas->insertQuad(&first, 0);
    image = draw([&] { atlas->drawQuads(); });
    const Color4B expected[5] = {kTexels[3], kTexels[0], kTexels[1], kTexels[2], kTexels[3]};
    for (int cell = 0; cell < 5; ++cell) {
        EXPECT_TRUE(colourNear(cellColour(image, cell), expected[cell])) << cell;
    }
}

// drawNumberOfQuads(3, 2) draws quads 2 to 4 in one batch of 3 × 6 = 18 vertices. Stats are not
// cleared before the second draw, so a batch count still at 1 shows that a zero count and a start
// at the capacity add no batch.
TEST_P(TextureAtlasDrawing, EachDrawCountsOneBatchAndSixVerticesAQuad) {
    ASSERT_TRUE(atlas->resizeCapacity(5));
    const V3F_C4B_T2F_Quad quad = quadAt(4, 0);
    atlas->updateQuad(&quad, 4);
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->clearDrawStats();
    draw([&] { atlas->drawNumberOfQuads(3, 2); });
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    draw([&] {
        atlas->drawNumberOfQuads(0, 0);
        atlas->drawNumberOfQuads(1, 5);  // beyond the capacity: refused
    });
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
}

// Renders through the renderer's command queue rather than by calling the atlas directly; the
// command takes its texture name from the atlas's texture.
TEST_P(TextureAtlasDrawing, BatchCommandDrawsTheAtlasWithItsTexture) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    renderer->initGLView();
    BatchCommand command{nullptr};
    command.init(
        0,
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR),
        BlendFunc::DISABLE, atlas, Mat4::IDENTITY, 0);
    EXPECT_EQ(command.getTextureID(), texture->getName());
    clear();
    renderer->addCommand(&command);
    renderer->render();
    const host::PixelImage image = gl.readPixels();
    for (int cell = 0; cell < 4; ++cell) {
        EXPECT_TRUE(colourNear(cellColour(image, cell), kTexels[cell])) << cell;
    }
}

// Runs each drawing test with the parameter true and false, named WithVAO and WithoutVAO.
INSTANTIATE_TEST_SUITE_P(VertexArrayObjects, TextureAtlasDrawing, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithVAO" : "WithoutVAO";
                         });

}  // namespace
}  // namespace engine
