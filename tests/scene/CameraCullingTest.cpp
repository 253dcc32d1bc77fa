/*
 * Checks that the renderer culls only while the scene's default camera is the visiting camera, and
 * that a CustomCommand given nonzero flags takes its depth from that camera. SetUp runs a scene
 * and draws one frame so the scene and its default camera are in place. TearDown clears the static
 * Camera::visitingCamera so it does not carry into other tests.
 */
#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/renderer/Camera.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"

namespace engine {
namespace {

using test::SceneFixture;

class CameraCullingTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        scene = Scene::create();
        director->runFirstScene(scene);
        director->drawFrame();
        ASSERT_EQ(director->getRunningScene(), scene);
    }
    void TearDown() override {
        Camera::visitingCamera = nullptr;
        SceneFixture::TearDown();
    }

    static Mat4 translation(float x, float y, float z) {
        Mat4 m;
        Mat4::createTranslation(x, y, z, &m);
        return m;
    }

    Scene* scene = nullptr;
};

// The 100 × 100 box at x 270 is visible to the default camera and the one at x 700 is not; under
// any other camera the renderer does not cull, so the box at x 700 passes.
TEST_F(CameraCullingTest, OnlyTheDefaultCameraCulls) {
    Renderer* renderer = director->getRenderer();
    const Size box(100, 100);
    const Mat4 centred = translation(270, 430, 0);
    const Mat4 beyondRight = translation(700, 430, 0);

    Camera::visitingCamera = scene->getDefaultCamera();
    EXPECT_TRUE(renderer->checkVisibility(centred, box));
    EXPECT_FALSE(renderer->checkVisibility(beyondRight, box));

    Camera* other = Camera::create();
    Camera::visitingCamera = other;
    EXPECT_TRUE(renderer->checkVisibility(beyondRight, box));
}

TEST_F(CameraCullingTest, CommandsDrawnAs3DTakeTheirDepthFromTheVisitingCamera) {
    Camera* camera = scene->getDefaultCamera();
    const Mat4 farther = translation(320, 480, -100);
    // Worked out before init, so the command's depth is compared with the camera's own answer.
    const float expected = camera->getDepthInView(farther);

    CustomCommand command{nullptr};
    Camera::visitingCamera = camera;
    command.init(0, farther, 8);
    EXPECT_TRUE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), expected);
    // The depth in front of the default 3D camera grows by the distance moved away from it.
    EXPECT_FLOAT_EQ(expected - camera->getDepthInView(translation(320, 480, 0)), 100);

    // With flags 0 the command is not 3D and its depth is 0, whatever the transform.
    command.init(0, farther, 0);
    EXPECT_FALSE(command.is3D());
    EXPECT_FLOAT_EQ(command.getDepth(), 0);
}

}  // namespace
}  // namespace engine
