/*
 * Tests the engine's renderer by queuing commands into it, rendering into the fixture's 64 × 64
 * framebuffer, and reading back pixels and draw statistics. RendererTest's SetUp loads a pixel
 * projection, fetches two program states and makes four 1 × 1 textures. queueQuads and
 * queueSequence build quad and custom commands whose storage sits in deques owned by the fixture.
 * drawFrame clears the renderer and its counts, runs the test's queueing lambda, renders, and
 * returns the read-back image. colourOfCell samples the middle of one grid cell, so each sprite's
 * colour is checked apart from its neighbours; a second fixture checks the renderer's visibility
 * test against a recording view.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/core/Director.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TrianglesCommand.h"
#include "tests/support/DirectorFixture.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

using test::RendererFixture;

constexpr int kSize = 64;   // the fixture's framebuffer, in pixels
constexpr float kCell = 8;  // sprites are 8 × 8 pixels, one per cell of an 8 × 8 grid

// Transparent black is what the tests expect an empty cell to read after the renderer's clear.
const Color4B kNothing(0, 0, 0, 0);
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kYellow(255, 255, 0, 255);

// Cells are numbered row by row from the bottom-left in GL coordinates: cell 10 gives (2 × 8, 1 ×
// 8) = (16, 8), and cells 0 to 63 fill the framebuffer.
Vec2 cellOrigin(int cell) {
    return Vec2((cell % 8) * kCell, (cell / 8) * kCell);
}

// A command of code 5, which this engine does not draw.
class UndrawnCommand : public RenderCommand {
public:
    // The type is overwritten after the base constructor has run;
    // CommandsThatCannotBeDrawnAreSkipped expects such a command to produce no draw and no pixels.
    UndrawnCommand() : RenderCommand(nullptr) { _type = static_cast<Type>(5); }
};

/// Draws into the fixture's 64 × 64 framebuffer through the Director's renderer, with a pixel
/// projection and one texture per colour. Commands and their quads live until the test ends.
class RendererTest : public RendererFixture {
protected:
    // The base fixture must run first, since it provides the Director the projection is loaded
    // into. initGLView must come before any queueing, because a renderer that has not been through
    // it draws nothing (see RenderBeforeInitGLViewDrawsNothingAndEmptiesTheQueues).
    void SetUp() override {
        RendererFixture::SetUp();
        usePixelProjection();
        renderer = Director::getInstance()->getRenderer();
        ASSERT_NE(renderer, nullptr);
        renderer->initGLView();

        // Two materials: noMVP takes vertices already moved by the model-view, and uColor carries
        // a uniform, which the merging test expects never to be batched with neighbours.
        noMVP = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        uColor = GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
        ASSERT_TRUE(noMVP && uColor);
        // Sprites queued with 'u' use this program with the white texture and are expected to read
        // back as yellow.
        uColor->setUniformVec4("u_color", Vec4(1, 1, 0, 1));
        // This order fixes the indices texture() maps letters to: 0 red, 1 green, 2 blue, 3 white.
        for (const Color4B& color : {kRed, kGreen, kBlue, Color4B::WHITE}) {
            textures.push_back(makeTexture(color));
        }
    }

    // Textures are deleted through the state cache before the base fixture tears down the context
    // they were made in.
    void TearDown() override {
        for (GLuint texture : textures) {
            GLStateCache::deleteTexture(texture);
        }
        RendererFixture::TearDown();
    }

    /// One unit of the projection is one pixel of the framebuffer. Invalidating the GL state
    /// cache resets the Director's matrices, so this is set again after it.
    static void usePixelProjection() {
        Mat4 projection;
        // Left 0, right 64, bottom 0, top 64, so the point (8, 16) lands on framebuffer pixel (8,
        // 16) counted from the bottom-left; the depth range of ±1024 covers every Z the tests use.
        Mat4::createOrthographicOffCenter(0, kSize, 0, kSize, -1024, 1024, &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    }

    // Binding goes through the state cache so its record of the bound texture matches GL. The
    // Color4B's four bytes are uploaded as the texture's single RGBA pixel, and nearest filtering
    // with edge clamping makes every sample that exact colour.
    static GLuint makeTexture(const Color4B& color) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        GLStateCache::bindTexture2D(texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &color);
        return texture;
    }

    // Any letter other than r, g or b, such as the 'w' used for uniform sprites, picks the white
    // texture.
    GLuint texture(char colour) const {
        switch (colour) {
            case 'r':
                return textures[0];
            case 'g':
                return textures[1];
            case 'b':
                return textures[2];
            default:
                return textures[3];
        }
    }

    // Each corner's x and y is its place in the unit square, scaled by size from origin; texture v
    // is flipped as 1 − y. With origin (8, 0) and size 8, tr lands at (16, 8) with texture
    // coordinates (1, 0).
    static V3F_C4B_T2F_Quad makeQuad(Vec2 origin, float size) {
        V3F_C4B_T2F_Quad quad;
        const struct {
            V3F_C4B_T2F* vertex;
            float x, y;
        } corners[] = {{&quad.tl, 0, 1}, {&quad.bl, 0, 0}, {&quad.tr, 1, 1}, {&quad.br, 1, 0}};
        for (const auto& corner : corners) {
            corner.vertex->vertices =
                Vec3(origin.x + corner.x * size, origin.y + corner.y * size, 0);
            corner.vertex->colors = Color4B::WHITE;
            corner.vertex->texCoords = Tex2F(corner.x, 1 - corner.y);
        }
        return quad;
    }

    /// One command of quads at the origins, queued as sprites are: with the projection-only
    /// program the quads are local to the first origin and the model-view moves them there; the
    /// uniform-colour program applies the model-view itself, so its quads are given in place.
    QuadCommand* queueQuads(GLuint textureID, GLProgramState* state,
                            const std::vector<Vec2>& origins, float z = 0, bool skip = false) {
        // For noMVP with origins (16, 8) and (24, 8), base is (16, 8): the model-view translates
        // by it and the quads are built at (0, 0) and (8, 0). For uColor base is zero, so the
        // quads sit in their cells and the model-view is the identity.
        const Vec2 base = state == uColor ? Vec2(0, 0) : origins.front();
        Mat4 modelView;
        modelView.translate(base.x, base.y, 0);
        // Deques keep earlier elements at their addresses as new ones are appended. This matters
        // because the renderer holds each command pointer, and each command holds its quad
        // pointer, until render runs.
        quadStore.emplace_back();
        for (const Vec2& origin : origins) {
            quadStore.back().push_back(makeQuad(Vec2(origin.x - base.x, origin.y - base.y), kCell));
        }
        quadCommands.emplace_back(nullptr);
        QuadCommand* command = &quadCommands.back();
        command->setSkipBatching(skip);
        // The quad count is the number of origins. z is the global Z order, which
        // GlobalZOrderDecidesWhatIsOnTop varies.
        command->init(z, textureID, state, BlendFunc::DISABLE, quadStore.back().data(),
                      static_cast<int>(origins.size()), modelView, 0);
        renderer->addCommand(command);
        return command;
    }

    /// Queues one command per letter: r, g, b a sprite of that colour, u a yellow one through a
    /// program with a uniform (material 0), s a red sprite that skips batching, c a custom
    /// command that binds the blue texture and records the draw count when it runs.
    void queueSequence(const std::string& sequence) {
        // Letter i goes to cell i, so only the first 64 letters of a sequence can land inside the
        // framebuffer.
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            const Vec2 origin = cellOrigin(static_cast<int>(i));
            switch (sequence[i]) {
                case 'u':
                    queueQuads(texture('w'), uColor, {origin});
                    break;
                case 's':
                    queueQuads(texture('r'), noMVP, {origin}, 0, true);
                    break;
                case 'c':
                    customCommands.emplace_back(nullptr);
                    customCommands.back().init(0, Mat4::IDENTITY, 0);
                    // The callback records how many draws the renderer had issued by the time it
                    // ran, then binds blue. A later quad therefore shows its own colour only if
                    // its texture is bound again after the custom command.
                    customCommands.back().func = [this] {
                        drawsSeenByCallbacks.push_back(renderer->getDrawnBatches());
                        GLStateCache::bindTexture2D(texture('b'));
                    };
                    renderer->addCommand(&customCommands.back());
                    break;
                default:
                    queueQuads(texture(sequence[i]), noMVP, {origin});
                    break;
            }
        }
    }

    // 'c' and any other unlisted letter leave the cell empty, because the custom command's
    // callback issues no draw.
    static Color4B expectedColour(char letter) {
        switch (letter) {
            case 'r':
            case 's':
                return kRed;
            case 'g':
                return kGreen;
            case 'b':
                return kBlue;
            case 'u':
                return kYellow;
            default:
                return kNothing;
        }
    }

    /// Clears, zeroes the counts, lets the test queue, renders and reads the frame back.
    template <typename Queue>
    host::PixelImage drawFrame(Queue queue) {
        // Clearing and zeroing before queueing means getDrawnBatches and getDrawnVertices count
        // only this frame's commands.
        renderer->clear();
        renderer->clearDrawStats();
        queue();
        renderer->render();
        return gl.readPixels();
    }

    // The image is indexed with its first row at the top, while GL points count up from the
    // bottom. Hence the row is kSize − 1 − y: GL point (4, 4) reads image row 59.
    static Color4B colourAt(const host::PixelImage& image, Vec2 glPoint) {
        const uint8_t* p =
            image.pixel(static_cast<int>(glPoint.x), kSize - 1 - static_cast<int>(glPoint.y));
        return Color4B(p[0], p[1], p[2], p[3]);
    }

    static Color4B colourOfCell(const host::PixelImage& image, int cell) {
        const Vec2 origin = cellOrigin(cell);
        // Sampling the centre pixel keeps the check away from cell edges: cell 9, at origin (8,
        // 8), is sampled at GL point (12, 12).
        return colourAt(image, Vec2(origin.x + kCell / 2, origin.y + kCell / 2));
    }

    Renderer* renderer = nullptr;
    GLProgramState* noMVP = nullptr;
    GLProgramState* uColor = nullptr;
    std::vector<GLuint> textures;
    // One vector of quads per queued quad command; it is emptied only where a test clears it
    // itself.
    std::deque<std::vector<V3F_C4B_T2F_Quad>> quadStore;
    std::deque<QuadCommand> quadCommands;
    std::deque<CustomCommand> customCommands;
    // Draw counts seen by 'c' callbacks, in the order they ran; the merging test clears it before
    // each case.
    std::vector<unsigned int> drawsSeenByCallbacks;
};

::testing::AssertionResult sameColour(const Color4B& actual, const Color4B& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "colour (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
           << int(actual.a) << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
           << int(expected.b) << ", " << int(expected.a) << ")";
}

TEST_F(RendererTest, MergesRunsOfOneMaterialIntoOneDrawCall) {
    struct Case {
        const char* sequence;
        unsigned int draws;
        std::vector<unsigned int> drawsSeenByCallbacks;
    };
    // Draw counts follow from runs. In rrrurr, the red runs on either side of u make two draws and
    // u makes one, for 3. In rrcrr the first rr is drawn before the callback runs, so it sees 1.
    // In rrsrr the skipping sprite is drawn alone, between two merged pairs.
    const Case cases[] = {
        {"", 0, {}},
        // A program with a uniform is never merged.
        {"rrrurr", 3, {}},
        {"rgrg", 4, {}},
        // A custom command splits a run and runs between its halves.
        {"rrcrr", 2, {1}},
        // A quad drawn alone keeps nothing applied across a custom command that changed the
        // bound texture: the next quad of its material binds its texture again.
        {"scr", 2, {1}},
        {"rrsrr", 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequence);
        drawsSeenByCallbacks.clear();
        const std::string sequence = c.sequence;
        host::PixelImage image = drawFrame([&] { queueSequence(sequence); });

        EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        unsigned int quads = 0;
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            // A custom command adds no quad; every other letter adds one quad of two indexed
            // triangles, so rrcrr expects 4 × 6 = 24 vertices.
            quads += sequence[i] != 'c';
            EXPECT_TRUE(
                sameColour(colourOfCell(image, static_cast<int>(i)), expectedColour(sequence[i])))
                << "cell " << i;
        }
        EXPECT_EQ(renderer->getDrawnVertices(), quads * 6);
        EXPECT_EQ(drawsSeenByCallbacks, c.drawsSeenByCallbacks);
    }
}

TEST_F(RendererTest, FullBatchesAreDrawnBeforeMoreQuadsAreFilled) {
    // Each command's first and last quads land in two cells of their own; the rest lie off
    // screen. Commands larger than a batch are drawn in parts with their material.
    struct Case {
        std::vector<int> quadCounts;
        unsigned int draws;
    };
    // The counts fit a batch of 16384 quads that is drawn before a command that no longer fits is
    // filled. {16383, 2} draws 16383, then 2. {20000} draws 16384, then 3616. {1, 20000} draws 1,
    // then 16384, then 3616, for 3.
    const Case cases[] = {
        {{16384}, 1}, {{16384, 1}, 2}, {{16383, 2}, 2}, {{20000}, 2}, {{1, 20000}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.quadCounts));
        unsigned int total = 0;
        host::PixelImage image = drawFrame([&] {
            for (std::size_t i = 0; i < c.quadCounts.size(); ++i) {
                // The middle quads sit at (−100, −100), off screen. The first origin is set to a
                // cell before queueQuads takes it as the base, so the translation carries them
                // back to (−100, −100).
                std::vector<Vec2> origins(static_cast<std::size_t>(c.quadCounts[i]),
                                          Vec2(-100, -100));
                origins.front() = cellOrigin(static_cast<int>(2 * i));
                if (origins.size() > 1) {
                    origins.back() = cellOrigin(static_cast<int>(2 * i + 1));
                }
                queueQuads(texture('r'), noMVP, origins);
                total += static_cast<unsigned int>(c.quadCounts[i]);
            }
        });
        EXPECT_EQ(renderer->getDrawnBatches(), c.draws);
        EXPECT_EQ(renderer->getDrawnVertices(), total * 6);
        for (std::size_t i = 0; i < c.quadCounts.size(); ++i) {
            EXPECT_TRUE(sameColour(colourOfCell(image, static_cast<int>(2 * i)), kRed));
            if (c.quadCounts[i] > 1) {
                EXPECT_TRUE(sameColour(colourOfCell(image, static_cast<int>(2 * i + 1)), kRed));
            }
        }
        // Clearing between cases frees up to 20001 stored quads after render has used them.
        quadStore.clear();
        quadCommands.clear();
    }
}

TEST_F(RendererTest, CommandsThatCannotBeDrawnAreSkipped) {
    V3F_C4B_T2F_Quad quad = makeQuad(cellOrigin(1), kCell);
    QuadCommand noState{nullptr};
    QuadCommand negativeCount{nullptr};
    QuadCommand noQuads{nullptr};
    // One vertex more than Renderer::VBO_SIZE, so these triangles cannot fit the vertex buffer in
    // one command.
    std::vector<V3F_C4B_T2F> vertices(Renderer::VBO_SIZE + 1);
    std::vector<unsigned short> indices(6);
    TrianglesCommand tooManyVertices{nullptr};
    UndrawnCommand undrawn;

    host::PixelImage image = drawFrame([&] {
        queueQuads(texture('r'), noMVP, {cellOrigin(0)});
        // Each of these three commands has one field the renderer cannot draw from: no program
        // state, a negative quad count, or a null quad pointer.
        noState.init(0, texture('g'), nullptr, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY, 0);
        negativeCount.init(0, texture('g'), noMVP, BlendFunc::DISABLE, &quad, -1, Mat4::IDENTITY,
                           0);
        noQuads.init(0, texture('g'), noMVP, BlendFunc::DISABLE, nullptr, 1, Mat4::IDENTITY, 0);
        tooManyVertices.init(0, texture('g'), noMVP, BlendFunc::DISABLE,
                             {vertices.data(), indices.data(), Renderer::VBO_SIZE + 1, 6},
                             Mat4::IDENTITY, 0);
        for (RenderCommand* command : std::vector<RenderCommand*>{
                 &noState, &negativeCount, &noQuads, &tooManyVertices, &undrawn}) {
            renderer->addCommand(command);
        }
        queueQuads(texture('r'), noMVP, {cellOrigin(2)});
    });
    // The two sprites around the skipped commands still share one draw call.
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_TRUE(sameColour(colourOfCell(image, 0), kRed));
    // Cell 1 is where any of the green commands would have shown.
    EXPECT_TRUE(sameColour(colourOfCell(image, 1), kNothing));
    EXPECT_TRUE(sameColour(colourOfCell(image, 2), kRed));
}

TEST_F(RendererTest, TrianglesOfOneMaterialShareADrawCall) {
    // Two quads given as indexed triangles, each local to its own model-view.
    V3F_C4B_T2F_Quad quad = makeQuad(Vec2(0, 0), kCell);
    // Four vertices are read from &quad.tl onward, and the two triangles share two of them to
    // cover the square; each command's model-view moves the square into cell 0 or 1.
    std::vector<unsigned short> indices = {0, 1, 2, 3, 2, 1};
    TrianglesCommand first{nullptr};
    TrianglesCommand second{nullptr};
    host::PixelImage image = drawFrame([&] {
        TrianglesCommand* commands[] = {&first, &second};
        for (int i = 0; i < 2; ++i) {
            Mat4 modelView;
            modelView.translate(cellOrigin(i).x, cellOrigin(i).y, 0);
            commands[i]->init(0, texture('g'), noMVP, BlendFunc::DISABLE,
                              {&quad.tl, indices.data(), 4, 6}, modelView, 0);
            renderer->addCommand(commands[i]);
        }
        queueQuads(texture('r'), noMVP, {cellOrigin(2)});
    });
    // The two green triangle commands merge into one draw and the red quad makes the second, for 6
    // + 6 + 6 = 18 vertices.
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
    EXPECT_TRUE(sameColour(colourOfCell(image, 0), kGreen));
    EXPECT_TRUE(sameColour(colourOfCell(image, 1), kGreen));
    EXPECT_TRUE(sameColour(colourOfCell(image, 2), kRed));
}

TEST_F(RendererTest, GlobalZOrderDecidesWhatIsOnTop) {
    // Sprites of one cell, queued in this order; the colour of the one drawn last shows.
    struct Case {
        std::vector<std::pair<float, char>> queued;
        Color4B top;
    };
    // Higher global Z draws later and so lands on top. With equal Z, the sprite queued later wins:
    // {0 r, 0 g} shows green.
    const Case cases[] = {
        {{{1, 'b'}, {0, 'g'}, {-1, 'r'}}, kBlue}, {{{0, 'g'}, {-1, 'r'}}, kGreen},
        {{{-1, 'r'}, {-2, 'g'}}, kRed},           {{{2, 'r'}, {1, 'g'}}, kRed},
        {{{0, 'r'}, {0, 'g'}}, kGreen},
    };
    for (const Case& c : cases) {
        host::PixelImage image = drawFrame([&] {
            for (const auto& sprite : c.queued) {
                queueQuads(texture(sprite.second), noMVP, {cellOrigin(0)}, sprite.first);
            }
        });
        EXPECT_TRUE(sameColour(colourOfCell(image, 0), c.top))
            << ::testing::PrintToString(c.queued);
    }
}

TEST_F(RendererTest, GroupIsDrawnWhereItsCommandSits) {
    // A red sprite and a group holding a blue one, both at global Z 0, in either order.
    for (bool groupFirst : {false, true}) {
        SCOPED_TRACE(groupFirst ? "group first" : "sprite first");
        GroupCommand group{nullptr};
        host::PixelImage image = drawFrame([&] {
            if (!groupFirst) {
                queueQuads(texture('r'), noMVP, {cellOrigin(0)});
            }
            group.init(0);
            renderer->addCommand(&group);
            renderer->pushGroup(group.getRenderQueueID());
            queueQuads(texture('b'), noMVP, {cellOrigin(0)});
            renderer->popGroup();
            if (groupFirst) {
                queueQuads(texture('r'), noMVP, {cellOrigin(0)});
            }
        });
        // The group's contents take the group command's place among the Z-0 commands in queue
        // order, so whichever is queued second covers the cell. Blue and red never merge, giving 2
        // draws.
        EXPECT_TRUE(sameColour(colourOfCell(image, 0), groupFirst ? kRed : kBlue));
        EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    }
}

TEST_F(RendererTest, EachQueueRestoresCullAndDepthState) {
    GroupCommand group{nullptr};
    CustomCommand inGroup{nullptr};
    GLboolean depthTestInGroup = GL_TRUE;
    GLboolean depthWriteInGroup = GL_TRUE;
    drawFrame([&] {
        // After the clear, which leaves depth writes off.
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        queueQuads(texture('r'), noMVP, {cellOrigin(0)}, -1);
        // With global Z 1, the group's list is drawn after the Z −1 sprite, while the state
        // enabled above is in effect.
        group.init(1);
        renderer->addCommand(&group);
        renderer->pushGroup(group.getRenderQueueID());
        inGroup.init(0, Mat4::IDENTITY, 0);
        // Records the depth state that is active while the group's list is being drawn.
        inGroup.func = [&] {
            depthTestInGroup = glIsEnabled(GL_DEPTH_TEST);
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWriteInGroup);
        };
        renderer->addCommand(&inGroup);
        renderer->popGroup();
    });
    // The 2D lists draw without depth test or depth writes...
    EXPECT_EQ(depthTestInGroup, GL_FALSE);
    EXPECT_EQ(depthWriteInGroup, GL_FALSE);
    // ...and leave the state as they found it.
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(depthWrite, GL_TRUE);
    // Turned off again so the state enabled here does not carry over into later tests on the same
    // context.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
}

TEST_F(RendererTest, RenderBeforeInitGLViewDrawsNothingAndEmptiesTheQueues) {
    auto fresh = std::make_unique<Renderer>();
    int calls = 0;
    CustomCommand command{nullptr};
    command.init(0, Mat4::IDENTITY, 0);
    command.func = [&calls] { ++calls; };

    fresh->addCommand(&command);
    // Before initGLView nothing runs. The second render shows the command queued earlier was
    // dropped rather than kept for later.
    fresh->render();
    EXPECT_EQ(calls, 0);

    fresh->initGLView();
    fresh->render();
    EXPECT_EQ(calls, 0);

    fresh->addCommand(&command);
    fresh->render();
    EXPECT_EQ(calls, 1);
}

TEST_F(RendererTest, BufferPathsWithAndWithoutVertexArrayObjectsDrawTheSameFrame) {
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    ASSERT_NE(extensions, nullptr);
    // The extension must be present, so that filtering it out below really switches the renderer
    // to the other buffer path.
    ASSERT_NE(std::strstr(extensions, "vertex_array_object"), nullptr);
    // The extension list with every vertex-array-object name taken out.
    std::string withoutVAO;
    // strcspn gives the length of the word, and strspn skips the run of spaces after it, so
    // repeated or trailing spaces yield no empty names.
    for (const char* word = extensions; *word != '\0';) {
        const std::size_t length = std::strcspn(word, " ");
        const std::string name(word, length);
        if (!name.empty() && name.find("vertex_array_object") == std::string::npos) {
            withoutVAO += name + " ";
        }
        word += length;
        word += std::strspn(word, " ");
    }

    std::vector<host::PixelImage> frames;
    for (bool useVAO : {true, false}) {
        SCOPED_TRACE(useVAO ? "with vertex array objects" : "without");
        Configuration* configuration = Configuration::getInstance();
        // gatherGpuInfo reads the context's real facts. For the second pass these are replaced by
        // the filtered list, after which supportsShareableVAO must report false.
        configuration->gatherGpuInfo();
        if (!useVAO) {
            Configuration::GpuFacts facts;
            // withoutVAO outlives both passes, so this pointer stays valid for as long as the
            // configuration may read it.
            facts.extensions = withoutVAO.c_str();
            configuration->storeGpuInfo(facts);
        }
        ASSERT_EQ(configuration->supportsShareableVAO(), useVAO);
        GLStateCache::invalidateStateCache();
        usePixelProjection();

        Renderer* shared = renderer;
        // A renderer built after the configuration change, swapped into the fixture's pointer so
        // queueSequence and drawFrame use it; the shared renderer is put back after the frame.
        auto own = std::make_unique<Renderer>();
        own->initGLView();
        renderer = own.get();
        TrianglesCommand triangles{nullptr};
        V3F_C4B_T2F_Quad quad = makeQuad(cellOrigin(20), kCell);
        // A single triangle over three of the quad's four vertices, in cell 20.
        unsigned short indices[] = {0, 1, 2};
        frames.push_back(drawFrame([&] {
            queueSequence("rrgucrrsb");
            queueQuads(texture('g'), noMVP, {cellOrigin(10), cellOrigin(11), cellOrigin(12)});
            triangles.init(0, texture('b'), noMVP, BlendFunc::DISABLE, {&quad.tl, indices, 4, 3},
                           Mat4::IDENTITY, 0);
            renderer->addCommand(&triangles);
        }));
        // rr, g and u make 3 draws; c splits the sequence; rr, s and b make 3 more; the three-quad
        // green command makes 1; and the blue triangles make 1: 8 in all.
        EXPECT_EQ(renderer->getDrawnBatches(), 8u);
        renderer = shared;
    }
    // Real GPU facts and a fresh state cache are restored for the tests that follow.
    Configuration::getInstance()->gatherGpuInfo();
    GLStateCache::invalidateStateCache();

    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(sameColour(colourOfCell(frames[0], 11), kGreen));
    // Whole frames are compared, so both buffer paths must produce identical pixels.
    EXPECT_TRUE(frames[0].rgba == frames[1].rgba);
}

class RendererVisibilityTest : public test::DirectorFixture {
protected:
    // Handed to RecordingGLView as the log it writes to.
    std::vector<std::string> log;
};

TEST_F(RendererVisibilityTest, BoxIsVisibleWhenItsBoundsOverlapTheWindow) {
    ASSERT_TRUE(gl.isValid());
    Director* director = Director::getInstance();
    // A 640 × 960 window: the cases place boxes against the edges x = 640 and y = 960.
    auto* view = new test::RecordingGLView(&log, 640, 960);
    director->setGLView(view);
    view->release();
    Renderer* renderer = director->getRenderer();
    ASSERT_NE(renderer, nullptr);

    // A 100 × 100 box whose centre is placed at (x, y), turned by the angle about its centre.
    auto placed = [](float x, float y, float degrees) {
        // The transform is translate(x, y) · rotate · translate(−50, −50). The box's corner (0, 0)
        // goes to (−50, −50), is turned about the origin, and is then moved so that the centre
        // sits at (x, y).
        const float radians = degrees * 3.14159265f / 180;
        Mat4 rotation;
        rotation.m[0] = rotation.m[5] = std::cos(radians);
        rotation.m[1] = std::sin(radians);
        rotation.m[4] = -rotation.m[1];
        Mat4 transform;
        Mat4::createTranslation(x, y, 0, &transform);
        transform *= rotation;
        transform.translate(-50, -50, 0);
        return transform;
    };
    struct Case {
        const char* name;
        Mat4 transform;
        bool visible;
    };
    // Centre 700 puts the box at x 650..750, past 640, while centre 650 gives 600..700, which
    // overlaps. Centre (−60, −60) gives −110..−10. Turned 45°, the half-diagonal is 70.7, so the
    // bounds reach −60 + 70.7 = 10.7, over the corner.
    const Case cases[] = {
        {"centred", placed(320, 480, 0), true},
        {"past the right edge", placed(700, 480, 0), false},
        {"across the right edge", placed(650, 480, 0), true},
        {"past the top edge", placed(320, 1020, 0), false},
        {"beyond the bottom-left corner", placed(-60, -60, 0), false},
        // Turned, its bounds reach over the corner.
        {"turned 45 degrees near the corner", placed(-60, -60, 45), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renderer->checkVisibility(c.transform, Size(100, 100)), c.visible) << c.name;
    }
}

}  // namespace
}  // namespace engine
