#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GroupCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "host/gl/PixelImage.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

using test::RendererFixture;

constexpr uint32_t kRenderAs3D = 8;

// A program state that gains a uniform value after commands took their material from it: a
// command that computed its id again would see the value and make the id 0.
class GrowingProgramState : public GLProgramState {
public:
    void addUniformValue() { _uniforms.emplace(-1, UniformValue()); }
};

// The real frame loop drawing into a view of 64 × 64 pixels.
using FrameOfCommandsTest = test::FrameLoopFixture;

class RenderCommandTest : public RendererFixture {
protected:
    static GLProgramState* state(const char* key) {
        return GLProgramState::getOrCreateWithGLProgramName(key);
    }
};

TEST_F(RenderCommandTest, MaterialIdFollowsProgramTextureAndBlend) {
    GLProgramState* noMVP = state(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* other = state(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    GLProgramState* uColor = state(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_TRUE(noMVP && other && uColor);
    ASSERT_GT(uColor->getUniformCount(), 0u);

    const BlendFunc premultiplied = BlendFunc::ALPHA_PREMULTIPLIED;
    const uint32_t material[4] = {noMVP->getGLProgram()->getProgram(), 5u, premultiplied.src,
                                  premultiplied.dst};
    const uint32_t expected = XXH32(material, sizeof(material), 0);

    struct Case {
        const char* name;
        GLProgramState* state;
        GLuint texture;
        BlendFunc blend;
        bool sameAsBase;
        bool zero;
    };
    const Case cases[] = {
        {"equal inputs", noMVP, 5, premultiplied, true, false},
        {"other texture", noMVP, 6, premultiplied, false, false},
        {"other source factor", noMVP, 5, {GL_SRC_ALPHA, premultiplied.dst}, false, false},
        {"other destination factor", noMVP, 5, {premultiplied.src, GL_ONE}, false, false},
        {"other program", other, 5, premultiplied, false, false},
        {"state with a user uniform", uColor, 5, premultiplied, false, true},
        {"no state", nullptr, 5, premultiplied, false, true},
    };

    V3F_C4B_T2F_Quad quad;
    QuadCommand base{nullptr};
    base.init(0, 5, noMVP, premultiplied, &quad, 1, Mat4::IDENTITY, 0);
    ASSERT_NE(base.getMaterialID(), 0u);
    EXPECT_EQ(base.getMaterialID(), expected);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadCommand command{nullptr};
        command.init(0, c.texture, c.state, c.blend, &quad, 1, Mat4::IDENTITY, 0);
        if (c.zero) {
            EXPECT_EQ(command.getMaterialID(), 0u);
        } else if (c.sameAsBase) {
            EXPECT_EQ(command.getMaterialID(), base.getMaterialID());
        } else {
            EXPECT_NE(command.getMaterialID(), 0u);
            EXPECT_NE(command.getMaterialID(), base.getMaterialID());
        }
    }
}

TEST_F(RenderCommandTest, ReinitWithEqualMaterialDoesNotHashAgain) {
    GLProgramState* noMVP = state(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    ASSERT_NE(noMVP, nullptr);
    auto* growing = new GrowingProgramState();
    ASSERT_TRUE(growing->init(noMVP->getGLProgram()));
    V3F_C4B_T2F_Quad quads[2];
    Mat4 moved;
    moved.translate(10, 20, 0);

    QuadCommand command{nullptr};
    command.init(0, 3, growing, BlendFunc::ADDITIVE, quads, 1, Mat4::IDENTITY, 0);
    const uint32_t id = command.getMaterialID();
    ASSERT_NE(id, 0u);

    // Equal texture, state and blend: the id stays, though the state now holds a uniform value.
    growing->addUniformValue();
    command.init(4, 3, growing, BlendFunc::ADDITIVE, quads, 2, moved, 0);
    EXPECT_EQ(command.getMaterialID(), id);
    EXPECT_EQ(command.getQuadCount(), 2);
    EXPECT_EQ(command.getModelView().m[12], 10);

    // Another blend: the id is computed again, from the state as it is now.
    command.init(4, 3, growing, BlendFunc::ALPHA_PREMULTIPLIED, quads, 2, moved, 0);
    EXPECT_EQ(command.getMaterialID(), 0u);
    growing->release();
}

TEST_F(RenderCommandTest, ThreeDFlagAndDepthFollowTheVisitFlags) {
    QuadCommand quad{nullptr};
    quad.init(0, 0, nullptr, BlendFunc::DISABLE, nullptr, 0, Mat4::IDENTITY, kRenderAs3D);
    EXPECT_TRUE(quad.is3D());
    quad.init(0, 0, nullptr, BlendFunc::DISABLE, nullptr, 0, Mat4::IDENTITY, 1 | 2);
    EXPECT_FALSE(quad.is3D());
    EXPECT_EQ(quad.getDepth(), 0.0f);

    // The Z-only init of a custom command keeps what the full init set.
    CustomCommand custom{nullptr};
    custom.init(0, Mat4::IDENTITY, kRenderAs3D);
    custom.init(5);
    EXPECT_TRUE(custom.is3D());
    EXPECT_EQ(custom.getGlobalOrder(), 5.0f);
}

TEST_F(RenderCommandTest, GroupCommandKeepsItsQueueAndGivesItBack) {
    Renderer* renderer = Director::getInstance()->getRenderer();
    ASSERT_NE(renderer, nullptr);

    auto first = std::make_unique<GroupCommand>(nullptr);
    GroupCommand second{nullptr};
    const int id = first->getRenderQueueID();
    EXPECT_GT(id, 0);
    EXPECT_NE(second.getRenderQueueID(), id);
    for (int frame = 0; frame < 3; ++frame) {
        first->init(static_cast<float>(frame));
        EXPECT_EQ(first->getRenderQueueID(), id);
    }
    first.reset();
    GroupCommand third{nullptr};
    EXPECT_EQ(third.getRenderQueueID(), id);

    // A hundred groups made and destroyed twice over make no more queues than the first hundred.
    std::set<int> ids;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<GroupCommand>> groups;
        for (int i = 0; i < 100; ++i) {
            groups.push_back(std::make_unique<GroupCommand>(nullptr));
            ids.insert(groups.back()->getRenderQueueID());
        }
    }
    EXPECT_EQ(ids.size(), 100u);
    const int highest = std::max(*ids.rbegin(), second.getRenderQueueID());
    EXPECT_EQ(renderer->createRenderQueue(), highest + 1);
}

// A command draws with what it was queued with (its program state, its texture), also when its
// owner takes others before the render and the first had no other holder: a sprite the game
// visits in an update and then gives the shared state of its program, or another texture.
TEST_F(FrameOfCommandsTest, ASpriteThatTakesOthersAfterItQueuedIsDrawnWithWhatItQueuedWith) {
    struct Case {
        const char* name;
        std::function<void(Sprite*, Texture2D* green)> takeOther;
    };
    const std::vector<Case> cases = {
        {"the shared program state",
         [](Sprite* sprite, Texture2D*) {
             sprite->setGLProgramState(
                 GLProgramState::getOrCreateWithGLProgram(sprite->getGLProgram()));
         }},
        {"another texture", [](Sprite* sprite, Texture2D* green) { sprite->setTexture(green); }},
    };
    director->runFirstScene(Scene::create());
    const auto solid = [](unsigned char r, unsigned char g) {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < 64; ++i) {
            pixels.insert(pixels.end(), {r, g, 0, 255});
        }
        return test::textureFromPixels(pixels, 8, 8, true);
    };
    const RefPtr<Texture2D> green(solid(0, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sprite alone holds its red texture and a program state of its own.
        const RefPtr<Sprite> red(Sprite::createWithTexture(solid(255, 0)));
        red->setScale(8);
        red->setPosition(32, 32);
        auto* own = new GLProgramState();
        ASSERT_TRUE(own->init(red->getGLProgram()));
        red->setGLProgramState(own);
        own->release();
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();

        bool visited = false;
        director->getScheduler()->schedulePerFrame(
            [&](float) {
                if (!visited) {
                    visited = true;
                    red->visit();
                    c.takeOther(red.get(), green.get());
                }
            },
            this, 0, false);
        frame();
        director->getScheduler()->unscheduleUpdate(this);
        const host::PixelImage shown = GLTestContext::readViewPixels(view);
        const std::uint8_t* centre = shown.pixel(32, 32);
        EXPECT_EQ(std::vector<int>(centre, centre + 4), (std::vector<int>{255, 0, 0, 255}));
    }
}

}  // namespace
}  // namespace engine
