/*
 * Checks a scene's default camera, how a scene lists and renders its cameras, the projections of a
 * new camera in 2D and 3D, and the defaults of plain and coloured layers. Everything runs on
 * SceneFixture's Director with its 640 × 960 window. Camera passes are observed through
 * CameraProbe, a node that records Camera::visitingCamera each time it draws. It can also run a
 * hook in the middle of a chosen pass, so a test can change the scene's cameras while a render is
 * under way. Where a test calls onEnter, it also calls onExit before it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/Camera.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"

namespace engine {
namespace {

using test::ProbeNode;
using test::SceneFixture;
using Log = std::vector<std::string>;

// Adds nothing to SceneFixture; it only gives this file's tests their own suite name.
class SceneTest : public SceneFixture {};

// Writes which camera is drawing it into the log.
class CameraProbe : public Node {
public:
    // Follows the same sequence as the engine's create functions: construct, init, then
    // autorelease. The caller's vector must outlive every render that draws the probe.
    static CameraProbe* create(std::vector<const Camera*>* seen) {
        auto* node = new CameraProbe(seen);
        node->init();
        node->autorelease();
        return node;
    }
    // Records the camera first and only then runs the hook. A hook that removes cameras therefore
    // still sees this pass logged under the camera that was drawing.
    void draw(Renderer*, const Mat4&, uint32_t) override {
        _seen->push_back(Camera::visitingCamera);
        if (onDraw) {
            onDraw();
        }
    }
    // Empty unless a test sets it. The render-order test uses it to change the scene's cameras
    // during one particular camera's pass.
    std::function<void()> onDraw;

private:
    explicit CameraProbe(std::vector<const Camera*>* seen) : _seen(seen) {}
    // Not owned; it points into the test's own vector.
    std::vector<const Camera*>* _seen;
};

// Clip-space x and y of a point under a view-projection.
Vec2 clip(const Mat4& viewProjection, float x, float y) {
    Vec4 p(x, y, 0, 1);
    viewProjection.transformVector(&p);
    return Vec2(p.x / p.w, p.y / p.w);
}

// A new scene starts with exactly one child, its default camera, and takes the window's 640 × 960
// as its content size.
TEST_F(SceneTest, NewSceneHasItsCameraAndTheWindowSize) {
    Scene* scene = Scene::create();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    EXPECT_EQ(scene->getContentSize().width, 640.0f);
    EXPECT_EQ(scene->getContentSize().height, 960.0f);
    EXPECT_EQ(scene->getAnchorPoint().x, 0.5f);
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    const Mat4& local = scene->getNodeToParentTransform();
    EXPECT_EQ(local.m[12], 0.0f);
    EXPECT_EQ(local.m[13], 0.0f);
    // The camera is listed only once the scene runs.
    EXPECT_TRUE(scene->getCameras().empty());
}

// Two plain nodes and the camera are children before the removal; only the camera survives it.
TEST_F(SceneTest, RemoveAllChildrenKeepsTheDefaultCamera) {
    Scene* scene = Scene::create();
    scene->addChild(Node::create());
    scene->addChild(Node::create());
    scene->onEnter();
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    // Back in a running scene, the camera is listed again.
    EXPECT_EQ(scene->getCameras(), std::vector<Camera*>{scene->getDefaultCamera()});
    scene->onExit();
    EXPECT_TRUE(scene->getCameras().empty());
}

// A removal the scene has no say in takes the default camera out and lets go of the children's
// references: the scene still refits its camera and puts it back.
TEST_F(SceneTest, TheDefaultCameraTakenOutWithoutCleanupIsRefittedAndPutBack) {
    // The RefPtr keeps the scene alive when the release pool is cleared below. Without it, the
    // autoreleased scene would go with the pool.
    const RefPtr<Scene> scene(Scene::create());
    Camera* const camera = scene->getDefaultCamera();
    scene->removeAllChildrenWithCleanup(false);
    // Draining the pool lets go of everything that only the pool held. The scene must still hand
    // back the same camera pointer afterwards.
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(scene->getDefaultCamera(), camera);

    // The camera is out of the scene at this point, yet switching the projection still makes it
    // orthographic.
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    // A later removal of all children puts the detached camera back as the only child.
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().at(0), camera);
}

// early has depth -1, while second keeps the depth Camera::create gives it. Both are added after
// onEnter, so they are listed as they are added.
TEST_F(SceneTest, CamerasRenderInDepthOrderThenInOrderOfEntry) {
    Scene* scene = Scene::create();
    std::vector<const Camera*> seen;
    scene->addChild(CameraProbe::create(&seen));
    Camera* second = Camera::create();
    Camera* early = Camera::create();
    early->setDepth(-1);
    scene->onEnter();
    scene->addChild(second);
    scene->addChild(early);
    // Entering twice lists a camera once.
    second->onEnter();
    // Three cameras are listed: early, the default camera and second, even though second entered
    // twice.
    EXPECT_EQ(scene->getCameras().size(), 3u);

    scene->render(director->getRenderer());
    // early comes first because of its negative depth. The default camera comes next, and second,
    // which was listed later, comes last. Once the render ends, visitingCamera is reset to null.
    EXPECT_EQ(seen, (std::vector<const Camera*>{early, scene->getDefaultCamera(), second}));
    EXPECT_EQ(Camera::visitingCamera, nullptr);

    // A hidden camera draws nothing; a node outside a camera's mask is left out of its pass.
    seen.clear();
    early->setVisible(false);
    // second still runs its pass, but the probe's mask does not include flag 2. Only the default
    // camera's pass reaches the probe, and early is hidden.
    second->setCameraFlag(2);
    scene->render(director->getRenderer());
    EXPECT_EQ(seen, (std::vector<const Camera*>{scene->getDefaultCamera()}));

    // Removing a camera child takes it off the list: the count drops from 3 to 2.
    scene->removeChild(second);
    EXPECT_EQ(scene->getCameras().size(), 2u);
    scene->onExit();
    scene->cleanup();
}

// A draw changes the scene's cameras during one camera's pass. The cameras listed when the
// render began draw once each, in order, while they are still listed at their turn; a camera
// listed during the render waits for the next one.
TEST_F(SceneTest, EachCameraListedWhenTheRenderBeginsDrawsOnceWhateverADrawDoes) {
    using Cameras = std::vector<const Camera*>;
    // Indices 0–2 refer to the cameras array and index 3 to extra. This lets every case name its
    // expected cameras with small integers.
    struct Case {
        const char* name;
        // Which camera's pass the change runs in: 0 early, 1 the default, 2 second.
        int during;
        // The change, given the three cameras and one not yet in the scene.
        std::function<void(Scene*, Camera* const (&)[3], Camera* extra)> change;
        // Which cameras draw in the render that changes, and in the one after (3: extra).
        std::vector<int> first;
        std::vector<int> next;
    };
    // For example, "a camera takes out the one after it" removes second during the default
    // camera's pass. second is no longer listed when its turn comes, so the first render draws
    // only 0 and 1.
    const std::vector<Case> cases = {
        {"the first camera takes itself out",
         0,
         [](Scene* scene, Camera* const(&c)[3], Camera*) { scene->removeChild(c[0]); },
         {0, 1, 2},
         {1, 2}},
        {"a camera takes out the one after it",
         1,
         [](Scene* scene, Camera* const(&c)[3], Camera*) { scene->removeChild(c[2]); },
         {0, 1},
         {0, 1}},
        {"a camera takes out one already drawn",
         1,
         [](Scene* scene, Camera* const(&c)[3], Camera*) { scene->removeChild(c[0]); },
         {0, 1, 2},
         {1, 2}},
        {"a camera takes out and puts back one already drawn",
         2,
         [](Scene* scene, Camera* const(&c)[3], Camera*) {
             // The RefPtr keeps the camera alive between removeChild and addChild, in case the
             // scene held the last reference.
             const RefPtr<Camera> hold(c[0]);
             scene->removeChild(c[0]);
             scene->addChild(c[0]);
         },
         {0, 1, 2},
         {0, 1, 2}},
        {"a camera lists another",
         0,
         [](Scene* scene, Camera* const(&)[3], Camera* extra) { scene->addChild(extra); },
         {0, 1, 2},
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* scene = Scene::create();
        Cameras seen;
        CameraProbe* probe = CameraProbe::create(&seen);
        scene->addChild(probe);
        // The default camera sits at index 1, so the indices follow render order: depth -1, then
        // the two depth-0 cameras by order of listing.
        Camera* cameras[3] = {Camera::create(), scene->getDefaultCamera(), Camera::create()};
        cameras[0]->setDepth(-1);
        Camera* extra = Camera::create();
        // Depth 1 puts extra after the other three once it is listed. In the "lists another" case
        // it therefore shows up last in the next render.
        extra->setDepth(1);
        // Keeps extra alive for the whole case, whether or not the change adds it to the scene.
        const RefPtr<Camera> holdExtra(extra);
        scene->onEnter();
        scene->addChild(cameras[0]);
        scene->addChild(cameras[2]);
        // The flag makes the change run only once. The probe draws in every pass of both renders,
        // and the hook would otherwise fire again on the next render.
        bool changed = false;
        probe->onDraw = [&] {
            if (!changed && Camera::visitingCamera == cameras[c.during]) {
                changed = true;
                c.change(scene, cameras, extra);
            }
        };
        const Camera* all[4] = {cameras[0], cameras[1], cameras[2], extra};
        // Turns a case's index list into camera pointers, so it can be compared with the probe's
        // log.
        auto named = [&all](const std::vector<int>& indices) {
            Cameras named;
            for (int index : indices) {
                named.push_back(all[index]);
            }
            return named;
        };

        // The first render is the one in which the change happens. The second shows the lists the
        // change left behind.
        scene->render(director->getRenderer());
        EXPECT_EQ(seen, named(c.first));
        EXPECT_EQ(Camera::visitingCamera, nullptr);
        seen.clear();
        scene->render(director->getRenderer());
        EXPECT_EQ(seen, named(c.next));
        // onExit and cleanup end each case's scene before the next case builds a new one.
        scene->onExit();
        scene->cleanup();
    }
}

// The probe's mask excludes the default camera, so the probe itself is not drawn, yet its child
// is.
TEST_F(SceneTest, NodeHiddenFromACameraStillHasItsChildrenVisited) {
    Scene* scene = Scene::create();
    Log log;
    ProbeNode* masked = ProbeNode::create("masked", &log);
    masked->setCameraMask(2, false);
    masked->addChild(ProbeNode::create("child", &log));
    scene->addChild(masked);
    scene->onEnter();
    // ProbeNode writes lifecycle calls into the log too. Clearing it after onEnter leaves only
    // what the render draws.
    log.clear();
    scene->render(director->getRenderer());
    EXPECT_EQ(log, Log{"draw:child"});
    scene->onExit();
}

// Mapping (0, 0) to (−1, −1) and (640, 960) to (1, 1) shows that the orthographic projection
// covers exactly the 640 × 960 window.
TEST_F(SceneTest, DefaultCameraIn2DSpansTheWindow) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    const Mat4& viewProjection = camera->getViewProjectionMatrix();
    const Vec2 lowerLeft = clip(viewProjection, 0, 0);
    const Vec2 upperRight = clip(viewProjection, 640, 960);
    EXPECT_NEAR(lowerLeft.x, -1, 1e-6);
    EXPECT_NEAR(lowerLeft.y, -1, 1e-6);
    EXPECT_NEAR(upperRight.x, 1, 1e-6);
    EXPECT_NEAR(upperRight.y, 1, 1e-6);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(camera->getDepth(), 0);
}

TEST_F(SceneTest, DefaultCameraIn3DMatchesTheDirectorsProjection) {
    director->setProjection(Director::Projection::_3D);
    Camera* camera = Camera::create();
    EXPECT_NEAR(camera->getPositionZ(), 960 / 1.1566f, 1e-3);
    // In 3D, the new camera's view-projection must equal the director's projection matrix, entry
    // by entry, within 1e-4.
    const Mat4 expected = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    const Mat4& viewProjection = camera->getViewProjectionMatrix();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(viewProjection.m[i], expected.m[i], 1e-4) << i;
    }
    // Asked again without moving, the view stays and the product is not rebuilt.
    const Mat4 view = camera->getViewMatrix();
    // memcmp compares bit for bit, so even a recomputation that rounds differently would fail
    // here, which EXPECT_NEAR would not catch.
    EXPECT_EQ(std::memcmp(camera->getViewMatrix().m, view.m, sizeof(view.m)), 0);

    // The depth of a point 100 units in front of the camera.
    Mat4 ahead;
    // x and y are half of 640 and 960, and z is 100 less than the camera's, so the depth in view
    // expected is 100.
    Mat4::createTranslation(320, 480, camera->getPositionZ() - 100, &ahead);
    EXPECT_NEAR(camera->getDepthInView(ahead), 100, 1e-3);
}

// The local Probe class only exposes the protected corner colours and vertices, so the test can
// read them.
TEST_F(SceneTest, LayerColorTakesItsColourAndSize) {
    class Probe : public LayerColor {
    public:
        const Color4F* colors() const { return _squareColors; }
        const Vec2* vertices() const { return _squareVertices; }
    };
    // Built the way a create function builds it: construct, init with red at opacity 128, then
    // autorelease.
    auto* probe = new Probe();
    probe->initWithColor(Color4B(255, 0, 0, 128));
    probe->autorelease();
    LayerColor* layer = probe;
    EXPECT_EQ(layer->getDisplayedOpacity(), 128);
    EXPECT_EQ(layer->getDisplayedColor(), Color3B(255, 0, 0));
    EXPECT_EQ(layer->getContentSize().width, 640.0f);
    EXPECT_EQ(layer->getBlendFunc().src, GLenum(GL_SRC_ALPHA));
    EXPECT_EQ(layer->getBlendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
    ASSERT_NE(layer->getGLProgram(), nullptr);

    for (int i = 0; i < 4; ++i) {
        // Alpha is 128 / 255 while red stays 1.0. The corner colours are therefore not
        // premultiplied, which matches the SRC_ALPHA / ONE_MINUS_SRC_ALPHA blend checked above.
        EXPECT_FLOAT_EQ(probe->colors()[i].a, 128 / 255.0f);
        EXPECT_FLOAT_EQ(probe->colors()[i].r, 1.0f);
    }
    layer->setContentSize(Size(100, 50));
    // The four vertices are listed in this order: (0, 0), (100, 0), (0, 50), (100, 50).
    const Vec2 expected[4] = {Vec2(0, 0), Vec2(100, 0), Vec2(0, 50), Vec2(100, 50)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(probe->vertices()[i].x, expected[i].x) << i;
        EXPECT_EQ(probe->vertices()[i].y, expected[i].y) << i;
    }
    layer->setOpacity(51);
    // Opacity 51 gives 51 / 255 = 0.2 as the corner alpha. Only one corner is sampled.
    EXPECT_FLOAT_EQ(probe->colors()[2].a, 0.2f);

    // The plain layer is transparent black over the window.
    LayerColor* plain = LayerColor::create();
    EXPECT_EQ(plain->getDisplayedOpacity(), 0);
    EXPECT_EQ(plain->getContentSize().height, 960.0f);
}

// onTouchBegan returns true even with a null touch and a null event, while the legacy handler
// returns false.
TEST_F(SceneTest, LayerClaimsEveryTouchByDefault) {
    Layer* layer = Layer::create();
    EXPECT_TRUE(layer->onTouchBegan(nullptr, nullptr));
    EXPECT_FALSE(layer->legacyTouchBegan(nullptr, nullptr));
    EXPECT_EQ(layer->getTouchMode(), Layer::TouchMode::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
    EXPECT_EQ(layer->getContentSize().width, 640.0f);
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
}

}  // namespace
}  // namespace engine
