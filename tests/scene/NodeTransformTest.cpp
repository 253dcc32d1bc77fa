/*
 * Tests the node's transform math with tables of setup lambdas whose results are checked to a
 * tolerance. It covers local node-to-parent matrices for anchor, position, rotation, skew and
 * scale, and the parent-times-local model-view that a visit forms. It also covers quaternion round
 * trips, world and node space conversions through three levels, which setters mark the transform
 * dirty, normalized positions resolved against the parent's size, non-finite input, bounding
 * boxes, scene lookup and the opacity and colour cascade. ProbeNode exposes the model-view and the
 * dirty flags that a visit or a setter leaves behind.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/math/AffineTransform.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"

namespace engine {
namespace {

using test::ProbeNode;
using test::SceneFixture;

class NodeTransformTest : public SceneFixture {};

// Where the local transform sends the node's x axis, its y axis and its origin.
struct Axes {
    // Mat4 is column-major, so xx and xy are the first two entries of the x-axis column, yx and yy
    // those of the y-axis column, and tx and ty those of the translation column.
    float xx, xy, yx, yy, tx, ty;
};

Axes axesOf(const Mat4& m) {
    // Entries 0 and 1 are column 0, entries 4 and 5 are column 1, and entries 12 and 13 are the
    // translation column.
    return Axes{m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]};
}

TEST_F(NodeTransformTest, LocalTransformFollowsTheNodesGeometry) {
    // The factor is pi/180 in float, so the case can compare against the sine and cosine of 30
    // degrees.
    const float s30 = std::sin(30.0f * 0.01745329238f);
    const float c30 = std::cos(30.0f * 0.01745329238f);
    const struct {
        const char* name;
        std::function<void(Node*)> setUp;
        Axes expected;
    } cases[] = {
        {"new node", [](Node*) {}, {1, 0, 0, 1, 0, 0}},
        {"anchor subtracted before the translation",
         [](Node* n) {
             // The anchor in points is (50, 25). With no scale it must land on (10, 20), so the
             // translation is (10 - 50, 20 - 25) = (-40, -5).
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(100, 50));
             n->setPosition(10, 20);
         },
         {1, 0, 0, 1, -40, -5}},
        {"ignored anchor",
         [](Node* n) {
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(100, 50));
             n->setPosition(10, 20);
             // With the anchor ignored, the node's origin sits on the position, so the translation
             // is the position itself.
             n->setIgnoreAnchorPointForPosition(true);
         },
         {1, 0, 0, 1, 10, 20}},
        {"rotation 90 turns clockwise", [](Node* n) { n->setRotation(90); }, {0, -1, 1, 0, 0, 0}},
        {"rotation-skew X tilts only the y axis",
         [](Node* n) { n->setRotationSkewX(30); },
         {1, 0, s30, c30, 0, 0}},
        {"scale with anchor keeps the anchor on the position",
         [](Node* n) {
             // Scale 2 doubles the anchor offset to (100, 50), so the translation is (10 - 100, 20
             // - 50) = (-90, -30).
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(100, 50));
             n->setPosition(10, 20);
             n->setScale(2);
         },
         {2, 0, 0, 2, -90, -30}},
        {"skew with anchor corrects by the unscaled anchor after the skew",
         [](Node* n) {
             n->setAnchorPoint(Vec2(0.5f, 0.5f));
             n->setContentSize(Size(100, 50));
             n->setPosition(10, 20);
             n->setSkewX(45);
         },
         // (50, 25) must land on (10, 20): tx = 10 - 50 - tan(45) × 25.
         {1, 0, 1, 1, -65, -5}},
    };
    // Each case starts from a fresh node, so setups never build on each other. Translations are
    // tens of units, so they get a looser tolerance than the axis entries.
    for (const auto& c : cases) {
        Node* node = Node::create();
        c.setUp(node);
        const Axes a = axesOf(node->getNodeToParentTransform());
        EXPECT_NEAR(a.xx, c.expected.xx, 1e-5) << c.name;
        EXPECT_NEAR(a.xy, c.expected.xy, 1e-5) << c.name;
        EXPECT_NEAR(a.yx, c.expected.yx, 1e-5) << c.name;
        EXPECT_NEAR(a.yy, c.expected.yy, 1e-5) << c.name;
        EXPECT_NEAR(a.tx, c.expected.tx, 1e-4) << c.name;
        EXPECT_NEAR(a.ty, c.expected.ty, 1e-4) << c.name;
    }
}

TEST_F(NodeTransformTest, ModelViewIsTheParentsTimesTheWholeLocalMatrix) {
    // A parent model-view with every entry in use, perspective included.
    Mat4 parentModelView;
    for (int i = 0; i < 16; ++i) {
        // For example, i = 7 gives 0.25 × 2 - 0.3 × 1 = 0.2.
        parentModelView.m[i] = 0.25f * static_cast<float>(i % 5) - 0.3f * static_cast<float>(i % 3);
    }
    // With w at 1.5 rather than 1, a product that assumed a bottom row of 0, 0, 0, 1 would give
    // different entries.
    parentModelView.m[15] = 1.5f;
    const struct {
        const char* name;
        std::function<void(Node*)> setUp;
        // The out-of-plane and skew cases compare only the final product, not their local entries.
        bool checkLocal;
        float local[16];  // column-major
    } cases[] = {
        {"placed, scaled and lifted",
         [](Node* n) {
             // The anchor (0.25, 0.5) of a 40×20 node is (10, 10). Scaled by (2, -3) it becomes
             // (20, -30), so the translation is (10 - 20, 20 + 30, 7) = (-10, 50, 7).
             n->setAnchorPoint(Vec2(0.25f, 0.5f));
             n->setContentSize(Size(40, 20));
             n->setPosition(10, 20);
             n->setPositionZ(7);
             n->setScaleX(2);
             n->setScaleY(-3);
             n->setScaleZ(4);
         },
         // The anchor (10, 10), scaled to (20, -30), lands on the position.
         true,
         {2, 0, 0, 0, 0, -3, 0, 0, 0, 0, 4, 0, -10, 50, 7, 1}},
        {"turned out of the plane", [](Node* n) { n->setRotation3D(Vec3(30, 40, 10)); }, false, {}},
        {"skewed", [](Node* n) { n->setSkewX(20); }, false, {}},
    };
    for (const auto& c : cases) {
        ProbeNode* parent = ProbeNode::create();
        ProbeNode* child = ProbeNode::create();
        parent->addChild(child);
        c.setUp(child);
        const Mat4& local = child->getNodeToParentTransform();
        for (int i = 0; c.checkLocal && i < 16; ++i) {
            EXPECT_NEAR(local.m[i], c.local[i], 1e-5) << c.name << " local " << i;
        }
        // Passing the transform-dirty flag makes the visit form both model-views from
        // parentModelView. The child's must then equal the parent's times the full local matrix, z
        // and perspective entries included.
        parent->visit(director->getRenderer(), parentModelView, Node::FLAGS_TRANSFORM_DIRTY);
        const Mat4 expected = parent->modelView() * local;
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(child->modelView().m[i], expected.m[i], 1e-5) << c.name << " " << i;
        }
    }
}

TEST_F(NodeTransformTest, RotationSkewKeepsZOutOfTheQuaternion) {
    Node* node = Node::create();
    // Rotation-skew X alone turns only the y axis, so it cannot be a rotation about Z. The test
    // expects the quaternion's z to stay 0 and skew Y to stay untouched.
    node->setRotationSkewX(30);
    EXPECT_EQ(node->getRotationQuat().z, 0.0f);
    EXPECT_EQ(node->getRotationSkewY(), 0.0f);

    // setRotation compares with rotation-Z X only.
    Node* other = Node::create();
    other->setRotationSkewY(10);
    // Rotation-skew X is still 0, so setRotation(0) finds nothing to change and leaves skew Y at
    // 10.
    other->setRotation(0);
    EXPECT_EQ(other->getRotationSkewY(), 10.0f);
}

TEST_F(NodeTransformTest, QuaternionReadsBackItsAngles) {
    const float angles[] = {0, 45, 90, 135, -135, 179};
    for (float angle : angles) {
        Node* source = Node::create();
        source->setRotation(angle);
        Node* node = Node::create();
        // Only the quaternion passes to the new node, so both Z angles must be recovered from it.
        // The angles 135, -135 and 179 sit near or beyond a half turn.
        node->setRotationQuat(source->getRotationQuat());
        EXPECT_NEAR(node->getRotation(), angle, 1e-3) << angle;
        EXPECT_NEAR(node->getRotationSkewY(), angle, 1e-3) << angle;
    }
    // Components rounded just past a half turn about Y still give a finite angle.
    Node* node = Node::create();
    // For an exact 90° turn about Y, both components would be √½ ≈ 0.7071068. Rounding w up leaves
    // the pair just off unit length.
    node->setRotationQuat(Quaternion(0, 0.7071068f, 0, 0.7071069f));
    EXPECT_TRUE(std::isfinite(node->getRotation3D().y));
    EXPECT_NEAR(node->getRotation3D().y, 90.0f, 1e-2);
}

TEST_F(NodeTransformTest, WorldAndNodeSpaceRoundTripThroughThreeLevels) {
    // The chain mixes rotation, uniform and non-uniform scale, an anchor with skew Y, and
    // rotation-skew Y, so the inverse must handle matrices that are not orthogonal.
    Node* root = Node::create();
    root->setPosition(100, 50);
    root->setRotation(30);
    root->setScale(2);
    Node* middle = Node::create();
    middle->setAnchorPoint(Vec2(0.5f, 0.5f));
    middle->setContentSize(Size(40, 20));
    middle->setPosition(-7, 12);
    middle->setSkewY(20);
    root->addChild(middle);
    Node* leaf = Node::create();
    leaf->setPosition(3, 4);
    leaf->setScale(0.5f, 3);
    leaf->setRotationSkewY(-15);
    middle->addChild(leaf);

    // The points include the origin and a far point, so both the linear part and the translation
    // are checked.
    for (const Vec2& point : {Vec2(0, 0), Vec2(10, -3), Vec2(-250, 400)}) {
        const Vec2 world = leaf->convertToWorldSpace(point);
        const Vec2 back = leaf->convertToNodeSpace(world);
        EXPECT_NEAR(back.x, point.x, 1e-3);
        EXPECT_NEAR(back.y, point.y, 1e-3);
        // The affine chain agrees with the matrix chain.
        const Vec2 affine = applyTransformToPoint(leaf->getNodeToWorldAffineTransform(), point);
        EXPECT_NEAR(affine.x, world.x, 1e-3);
        EXPECT_NEAR(affine.y, world.y, 1e-3);
        const Vec2 affineBack =
            applyTransformToPoint(leaf->getWorldToNodeAffineTransform(), affine);
        EXPECT_NEAR(affineBack.x, point.x, 1e-3);
        EXPECT_NEAR(affineBack.y, point.y, 1e-3);
    }
    // Parent-to-node undoes node-to-parent.
    const Mat4 product = middle->getNodeToParentTransform() * middle->getParentToNodeTransform();
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(product.m[i], Mat4::IDENTITY.m[i], 1e-5) << i;
    }
}

TEST_F(NodeTransformTest, TolerantComparisonOnlyForAnchorSizeAndNormalizedPosition) {
    // A quarter of FLT_EPSILON is still a float different from 0. The table expects only the
    // anchor, size and normalized-position setters to treat it as no change.
    const float tiny = FLT_EPSILON / 4;
    const struct {
        const char* name;
        std::function<void(Node*)> change;
        bool marks;
    } cases[] = {
        {"anchor within epsilon", [=](Node* n) { n->setAnchorPoint(Vec2(tiny, 0)); }, false},
        {"content size within epsilon", [=](Node* n) { n->setContentSize(Size(0, tiny)); }, false},
        {"normalized position within epsilon",
         [=](Node* n) { n->setNormalizedPosition(Vec2(tiny, 0)); }, false},
        {"position within epsilon", [=](Node* n) { n->setPosition(tiny, 0); }, true},
        {"same position", [](Node* n) { n->setPosition(0, 0); }, false},
        {"scale within epsilon", [=](Node* n) { n->setScaleX(1 + FLT_EPSILON); }, true},
        {"same rotation", [](Node* n) { n->setRotation(0); }, false},
        {"skew", [=](Node* n) { n->setSkewY(tiny); }, true},
        {"hiding", [](Node* n) { n->setVisible(false); }, false},
        {"ignore anchor set to its value",
         [](Node* n) { n->setIgnoreAnchorPointForPosition(false); }, true},
        {"position Z", [=](Node* n) { n->setPositionZ(tiny); }, true},
    };
    for (const auto& c : cases) {
        ProbeNode* node = ProbeNode::create();
        // Reading the local transform and then visiting clears both flags, so only the case's own
        // change can set them.
        node->getNodeToParentTransform();
        node->visit();
        ASSERT_FALSE(node->transformUpdated()) << c.name;
        ASSERT_FALSE(node->transformDirty()) << c.name;
        c.change(node);
        EXPECT_EQ(node->transformUpdated(), c.marks) << c.name;
        EXPECT_EQ(node->transformDirty(), c.marks) << c.name;
    }
}

TEST_F(NodeTransformTest, ShowingAHiddenNodeMarksItsTransform) {
    ProbeNode* node = ProbeNode::create();
    node->setVisible(false);
    // Computing the transform while the node is hidden clears the dirty flag, so any flag seen
    // afterwards comes from setVisible(true) alone.
    node->getNodeToParentTransform();
    node->setVisible(true);
    EXPECT_TRUE(node->transformDirty());
}

TEST_F(NodeTransformTest, NormalizedPositionNeedsAParentsSize) {
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    child->setNormalizedPosition(Vec2(0.25f, 0.5f));

    // Visited alone, the node keeps its position until it has a parent.
    child->visit();
    EXPECT_EQ(child->getPosition().x, 0.0f);

    parent->addChild(child);
    // 0.25 × 200 = 50 and 0.5 × 100 = 50.
    parent->visit();
    EXPECT_EQ(child->getPosition().x, 50.0f);
    EXPECT_EQ(child->getPosition().y, 50.0f);

    // A new parent size reaches the child through the visit flags.
    parent->setContentSize(Size(400, 100));
    parent->visit();
    // 0.25 × 400 = 100, even though the child itself was not changed.
    EXPECT_EQ(child->getPosition().x, 100.0f);
}

TEST_F(NodeTransformTest, NonFiniteValuesGiveNonFiniteMatricesNotCrashes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = std::numeric_limits<float>::max();
    Node* node = Node::create();
    // A NaN position, a rotation of max float, a 90° skew and zero scale together give non-finite
    // and singular matrices. The test only requires every call below to return.
    node->setPosition(nan, huge);
    node->setRotation(huge);
    node->setSkewX(90);
    node->setScale(0);
    node->setAnchorPoint(Vec2(nan, 0.5f));
    Node* child = Node::create();
    node->addChild(child);
    node->visit();
    // The NaN x position and the NaN anchor reach the translation entry.
    EXPECT_FALSE(std::isfinite(node->getNodeToParentTransform().m[12]));
    // The child's conversion passes through its parent's inverse, which zero scale makes singular.
    child->convertToNodeSpace(Vec2(1, 1));
    node->getBoundingBox();
    node->setRotationQuat(Quaternion(nan, 0, 0, 1));
    node->setRotation3D(node->getRotation3D());
}

TEST_F(NodeTransformTest, BoundingBoxIsTheAxisAlignedBoxInTheParent) {
    Node* node = Node::create();
    node->setContentSize(Size(100, 50));
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    node->setPosition(200, 300);
    node->setRotation(90);
    // Rotated 90°, the 100×50 content becomes 50 wide and 100 tall, centred on (200, 300). Its
    // origin is therefore (200 - 25, 300 - 50) = (175, 250).
    const Rect box = node->getBoundingBox();
    EXPECT_NEAR(box.origin.x, 175, 1e-3);
    EXPECT_NEAR(box.origin.y, 250, 1e-3);
    EXPECT_NEAR(box.size.width, 50, 1e-3);
    EXPECT_NEAR(box.size.height, 100, 1e-3);
}

TEST_F(NodeTransformTest, GetSceneFindsTheRootScene) {
    Scene* scene = Scene::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    scene->addChild(child);
    child->addChild(grandchild);
    Node* loose = Node::create();
    Node* looseChild = Node::create();
    loose->addChild(looseChild);

    // A scene asked for its own scene answers null, and so does a node under no scene.
    EXPECT_EQ(scene->getScene(), nullptr);
    EXPECT_EQ(child->getScene(), scene);
    EXPECT_EQ(grandchild->getScene(), scene);
    EXPECT_EQ(looseChild->getScene(), nullptr);
}

TEST_F(NodeTransformTest, CascadeTable) {
    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);

    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    child->setOpacity(128);
    // Cascading multiplies the two values, 128 × 128 / 255 ≈ 64, while the child's own opacity
    // stays 128.
    EXPECT_EQ(child->getDisplayedOpacity(), 64);
    EXPECT_EQ(child->getOpacity(), 128);

    parent->setCascadeColorEnabled(true);
    parent->setColor(Color3B(128, 255, 0));
    child->setColor(Color3B(128, 100, 255));
    // Per channel: 128 × 128 / 255 ≈ 64, 255 × 100 / 255 = 100 and 0 × 255 / 255 = 0.
    EXPECT_EQ(child->getDisplayedColor(), Color3B(64, 100, 0));

    // A child added later takes the parent's displayed values at once.
    Node* late = Node::create();
    parent->addChild(late);
    // The late child's own 255 times the parent's 128 gives 128, and its white times the parent's
    // colour gives that colour.
    EXPECT_EQ(late->getDisplayedOpacity(), 128);
    EXPECT_EQ(late->getDisplayedColor(), Color3B(128, 255, 0));

    // A cascading grandparent reaches through a cascading parent.
    Node* grandparent = Node::create();
    grandparent->setCascadeOpacityEnabled(true);
    grandparent->addChild(parent);
    grandparent->setOpacity(0);
    // Opacity 0 passes through the cascading parent, so both levels show 0.
    EXPECT_EQ(parent->getDisplayedOpacity(), 0);
    EXPECT_EQ(child->getDisplayedOpacity(), 0);
    // Restoring 255 brings the parent's displayed opacity back to 128 for the checks that follow.
    grandparent->setOpacity(255);

    // Turning the cascade off: opacity resets the node's own value, colour keeps it.
    parent->setCascadeOpacityEnabled(false);
    // With the cascade off, the child shows its own 128 and ignores later parent opacity such as
    // 10.
    EXPECT_EQ(child->getDisplayedOpacity(), 128);
    parent->setOpacity(10);
    EXPECT_EQ(child->getDisplayedOpacity(), 128);

    grandparent->setCascadeColorEnabled(true);
    grandparent->setColor(Color3B(0, 0, 0));
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(0, 0, 0));
    parent->setCascadeColorEnabled(false);
    // The parent keeps the black it was given, while its child goes back to its own colour.
    EXPECT_EQ(parent->getDisplayedColor(), Color3B(0, 0, 0));
    EXPECT_EQ(child->getDisplayedColor(), Color3B(128, 100, 255));
}

}  // namespace
}  // namespace engine
