/*
 * Tests for orbit and plain cameras, which check the view transform a camera installs on its
 * target node. CameraNode makes the node's additional transform readable. lookAtAbout builds the
 * expected matrix: a look-at pivoted about the node's anchor point. sameMatrix compares two
 * matrices element by element. Some tests run cameras through the fixture's run and frames. Others
 * call startWithTarget and update directly, so no action manager is involved.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "engine/actions/ActionCamera.h"
#include "engine/actions/OrbitCamera.h"
#include "engine/actions/ReverseTime.h"
#include "engine/math/Mat4.h"
#include "tests/actions/ActionFixture.h"

namespace engine {
namespace {

using CameraActionTest = test::ActionFixture;

// A node that shows the transform a camera installed on it.
class CameraNode : public Node {
public:
    // A content size of 100×100 puts an anchor of (0.5, 0.5) at the point (50, 50), as the second
    // case's name says.
    static CameraNode* create(const Vec2& anchor) {
        auto* node = new CameraNode();
        node->init();
        node->setContentSize(Size(100, 100));
        node->setAnchorPoint(anchor);
        node->autorelease();
        return node;
    }
    // These read the inherited Node fields that a camera's update fills in.
    bool hasAdditional() const { return _useAdditionalTransform; }
    const Mat4& additional() const { return _additionalTransform; }
};

::testing::AssertionResult sameMatrix(const Mat4& actual, const Mat4& expected) {
    for (int i = 0; i < 16; ++i) {
        // Written as a negated <= so that a NaN difference fails the comparison instead of passing
        // it.
        if (!(std::fabs(actual.m[i] - expected.m[i]) <= 1e-4f)) {
            return ::testing::AssertionFailure()
                   << "element " << i << " is " << actual.m[i] << ", not " << expected.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

// The look-at from an eye in the given direction, about the anchor a: T(a) · L · T(−a).
Mat4 lookAtAbout(const Vec3& direction, const Vec2& a) {
    Mat4 lookAt;
    // The eye sits FLT_EPSILON along the direction from the centre, which is the same eye distance
    // a default camera's clone reports further down.
    Mat4::createLookAt(
        Vec3(direction.x * FLT_EPSILON, direction.y * FLT_EPSILON, direction.z * FLT_EPSILON),
        Vec3(0, 0, 0), Vec3(0, 1, 0), &lookAt);
    Mat4 to;
    Mat4 back;
    Mat4::createTranslation(a.x, a.y, 0, &to);
    Mat4::createTranslation(-a.x, -a.y, 0, &back);
    // Column-vector order: T(−a) runs first and moves the anchor to the origin, then the look-at
    // applies, then T(a) moves it back.
    return to * lookAt * back;
}

TEST_F(CameraActionTest, AQuarterTurnOfTheZenithPutsTheEyeOnXAboutTheAnchor) {
    // NaN radius and angles must give the same matrices as radius 1, zenith 0 and azimuth 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vec2 anchor;
        float radius;
        float angleZ;
        float angleX;
    };
    const Case cases[] = {
        {"anchor (0, 0)", Vec2(0, 0), 1, 0, 0},
        {"anchor (50, 50)", Vec2(0.5f, 0.5f), 1, 0, 0},
        // Measured from the default eye on +z: radius 1, zenith 0, azimuth 0.
        {"angles not a number", Vec2(0.5f, 0.5f), nan, nan, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CameraNode* target = CameraNode::create(c.anchor);
        // One second, with the zenith turning 90 degrees from c.angleZ at azimuth c.angleX, per
        // the arguments' order described in the flip test.
        run(OrbitCamera::create(1, c.radius, 0, c.angleZ, 90, c.angleX, 0), target);
        // A zero-length first frame starts the action at time 0, so the eye is still on +z.
        frames({0});
        ASSERT_TRUE(target->hasAdditional());
        EXPECT_TRUE(sameMatrix(target->additional(),
                               lookAtAbout(Vec3(0, 0, 1), target->getAnchorPointInPoints())));
        // After the full second the zenith has turned 90 degrees at azimuth 0, which puts the eye
        // on +x.
        frames({1});
        EXPECT_TRUE(sameMatrix(target->additional(),
                               lookAtAbout(Vec3(1, 0, 0), target->getAnchorPointInPoints())));
        // It stays after the action has ended.
        frames({0.1f});
        EXPECT_TRUE(target->hasAdditional());
    }
}

TEST_F(CameraActionTest, EveryFlipCameraGivesFiniteMatricesThroughItsTurn) {
    // The cameras of the flip transitions: start zenith, its change, and azimuth.
    CameraNode* target = CameraNode::create(Vec2(0.5f, 0.5f));
    // 3 start zeniths × 2 changes × 4 azimuths give 24 cameras, each sampled at three times, so
    // there are 72 matrices of 16 elements each.
    for (float angleZ : {0.0f, 90.0f, 270.0f}) {
        for (float deltaZ : {90.0f, -90.0f}) {
            for (float angleX : {0.0f, 90.0f, -45.0f, 45.0f}) {
                OrbitCamera* camera = OrbitCamera::create(0.2f, 1, 0, angleZ, deltaZ, angleX, 0);
                // All cameras reuse one node, and each camera's update overwrites the transform
                // the previous one left.
                camera->startWithTarget(target);
                for (float t : {0.0f, 0.5f, 1.0f}) {
                    camera->update(t);
                    // ASSERT stops at the first non-finite element and prints the combination that
                    // produced it.
                    for (float element : target->additional().m) {
                        ASSERT_TRUE(std::isfinite(element))
                            << angleZ << " " << deltaZ << " " << angleX << " at " << t;
                    }
                }
            }
        }
    }
}

TEST_F(CameraActionTest, ClonesKeepTheirParametersAndAPlainCameraClonesToTheDefaults) {
    // Made with new rather than a create factory, and released by hand at the end of its block.
    auto* plain = new ActionCamera();
    ActionCamera* plainClone = plain->clone();
    EXPECT_EQ(plainClone->getDuration(), 0.0f);
    // A default camera's clone has the eye FLT_EPSILON out on +z, up +y, and the centre at the
    // origin.
    EXPECT_EQ(plainClone->getEye().z, FLT_EPSILON);
    EXPECT_EQ(plainClone->getUp().y, 1.0f);
    EXPECT_EQ(plainClone->getCenter().x, 0.0f);
    // A plain camera has no reverse of its own, so it comes back wrapped in ReverseTime.
    EXPECT_NE(dynamic_cast<ReverseTime*>(plain->reverse()), nullptr);
    plain->release();

    // The clone turns its node exactly as the original would.
    OrbitCamera* orbit = OrbitCamera::create(2, 1, 0, 270, -90, 45, 0);
    OrbitCamera* copy = orbit->clone();
    EXPECT_EQ(copy->getDuration(), 2.0f);
    CameraNode* a = CameraNode::create(Vec2(0.5f, 0.5f));
    CameraNode* b = CameraNode::create(Vec2(0.5f, 0.5f));
    orbit->startWithTarget(a);
    copy->startWithTarget(b);
    // The original and its clone run on separate nodes at the same fraction, so equal matrices
    // show the clone copied every parameter.
    orbit->update(0.3f);
    copy->update(0.3f);
    EXPECT_TRUE(sameMatrix(a->additional(), b->additional()));
}

}  // namespace
}  // namespace engine
