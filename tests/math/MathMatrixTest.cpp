/*
 * Checks the engine's 4×4 matrix, quaternion conversion and 2D affine helpers against hand-worked
 * numbers. Matrices are column-major float arrays with translation in elements 12 to 14.
 * Transforms act on column vectors, so in a product the right operand applies first. Local helpers
 * build scaling matrices and axis-angle quaternions and apply a matrix to a point. The failure
 * cases check that singular or degenerate input leaves the destination as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/math/AffineTransform.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quaternion.h"

namespace engine {
namespace {

// Compares all 16 elements; a tolerance of 0 demands exact equality.
void expectMatNear(const Mat4& actual, const Mat4& expected, float tolerance = 1e-5f) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

// w defaults to 1, so the translation column applies; a w of 0 gives a direction.
Vec4 apply(const Mat4& m, float x, float y, float z, float w = 1.0f) {
    Vec4 v(x, y, z, w);
    m.transformVector(&v);
    return v;
}

Mat4 scaling(float x, float y, float z) {
    // Starts from the default, which the first test shows is identity, and sets the diagonal
    // elements 0, 5 and 10.
    Mat4 s;
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    return s;
}

// Rotation by angle (radians) about a unit axis.
Quaternion axisAngle(float ax, float ay, float az, float angle) {
    // Half the angle goes into the quaternion: the angle π about z gives (0, 0, 1, 0).
    const float s = std::sin(angle / 2);
    return Quaternion(ax * s, ay * s, az * s, std::cos(angle / 2));
}

TEST(MathMatrix, DefaultIsIdentityAndArraysAreColumnMajor) {
    EXPECT_EQ(std::memcmp(Mat4().m, Mat4::IDENTITY.m, sizeof(Mat4::IDENTITY.m)), 0);
    // Elements 12 to 14 hold 7, 8 and 9, so (1, 1, 1) moves to (8, 9, 10).
    const float columns[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    const Vec4 moved = apply(Mat4(columns), 1, 1, 1);
    EXPECT_FLOAT_EQ(moved.x, 8);
    EXPECT_FLOAT_EQ(moved.y, 9);
    EXPECT_FLOAT_EQ(moved.z, 10);
    EXPECT_FLOAT_EQ(moved.w, 1);
}

TEST(MathMatrix, ProductAppliesTheRightOperandFirst) {
    Mat4 translation;
    Mat4::createTranslation(10, 0, 0, &translation);
    const Mat4 scale = scaling(2, 2, 2);

    // The scale applies first: x goes from 1 to 2, then +10 gives 12.
    const Vec4 scaledThenMoved = apply(translation * scale, 1, 0, 0);
    EXPECT_FLOAT_EQ(scaledThenMoved.x, 12);

    Mat4 m = scale;
    m.translate(10, 0, 0);  // m × translation: the move happens before the scale
    // (1 + 10) × 2 = 22.
    EXPECT_FLOAT_EQ(apply(m, 1, 0, 0).x, 22);
}

TEST(MathMatrix, StaticMultiplyMayWriteIntoAnOperand) {
    Mat4 a;
    Mat4::createRotation(axisAngle(0, 0, 1, 0.7f), &a);
    a.m[12] = 3;
    Mat4 b = scaling(2, 3, 4);
    b.m[13] = -1;
    const Mat4 expected = a * b;

    Mat4 left = a;
    // The destination is each operand in turn, then both at once. Each result must match the
    // product made into a fresh matrix, bit for bit.
    Mat4::multiply(left, b, &left);
    expectMatNear(left, expected, 0);
    Mat4 right = b;
    Mat4::multiply(a, right, &right);
    expectMatNear(right, expected, 0);
    Mat4 self = a;
    Mat4::multiply(self, self, &self);
    expectMatNear(self, a * a, 0);
}

TEST(MathMatrix, OrthographicMapsTheBoxOntoClipSpace) {
    Mat4 ortho;
    Mat4::createOrthographicOffCenter(0, 640, 0, 960, -1024, 1024, &ortho);
    // With near -1024 and far 1024, z maps as -z / 1024, so 1024 goes to -1 and -1024 to +1.
    const Vec4 lowCorner = apply(ortho, 0, 0, 1024);
    EXPECT_FLOAT_EQ(lowCorner.x, -1);
    EXPECT_FLOAT_EQ(lowCorner.y, -1);
    EXPECT_FLOAT_EQ(lowCorner.z, -1);
    const Vec4 highCorner = apply(ortho, 640, 960, -1024);
    EXPECT_FLOAT_EQ(highCorner.x, 1);
    EXPECT_FLOAT_EQ(highCorner.y, 1);
    EXPECT_FLOAT_EQ(highCorner.z, 1);
    EXPECT_FLOAT_EQ(highCorner.w, 1);
}

TEST(MathMatrix, PerspectiveMapsNearAndFarPlanes) {
    Mat4 p;
    Mat4::createPerspective(60, 2, 10, 100, &p);
    // The 60 degrees are converted with π/180, giving m[5] = 1 / tan 30° ≈ 1.732. m[0] divides
    // that by the aspect 2.
    EXPECT_FLOAT_EQ(p.m[5], 1.0f / std::tan(30.0f * 0.017453292f));
    EXPECT_FLOAT_EQ(p.m[0], p.m[5] / 2);
    // The -1 in element 11 copies -z into w, and element 15 is 0. So points at z = -10 and -100
    // divide down to -1 and +1.
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    const Vec4 nearPoint = apply(p, 0, 0, -10);
    EXPECT_FLOAT_EQ(nearPoint.z / nearPoint.w, -1);
    const Vec4 farPoint = apply(p, 0, 0, -100);
    EXPECT_FLOAT_EQ(farPoint.z / farPoint.w, 1);
}

TEST(MathMatrix, PerspectiveWithoutAFiniteProjectionLeavesTheDestinationUntouched) {
    // Half-angles of 0°, 90° and 180°, where the tangent is zero or unbounded.
    for (float fov : {0.0f, 180.0f, 360.0f}) {
        Mat4 dst = scaling(5, 6, 7);
        const Mat4 before = dst;
        Mat4::createPerspective(fov, 1.5f, 1, 100, &dst);
        EXPECT_EQ(std::memcmp(dst.m, before.m, sizeof(dst.m)), 0) << "fov " << fov;
    }
}

TEST(MathMatrix, LookAtMovesTheEyeToTheOriginLookingDownMinusZ) {
    Mat4 view;
    // Up is (0, 2, 0), not unit length. A 10-unit move in y must still come out as 10, so the
    // check below needs up normalised.
    Mat4::createLookAt(Vec3(320, 480, 800), Vec3(320, 480, 0), Vec3(0, 2, 0), &view);
    const Vec4 eye = apply(view, 320, 480, 800);
    EXPECT_NEAR(eye.x, 0, 1e-4);
    EXPECT_NEAR(eye.y, 0, 1e-4);
    EXPECT_NEAR(eye.z, 0, 1e-4);
    const Vec4 target = apply(view, 320, 480, 0);
    // The target lies 800 units ahead of the eye, which now sits at the origin looking down -z.
    EXPECT_NEAR(target.z, -800, 1e-3);
    const Vec4 above = apply(view, 320, 490, 0);
    EXPECT_NEAR(above.y, 10, 1e-4);
}

TEST(MathMatrix, InverseOfATranslationIsTheOppositeTranslation) {
    Mat4 m;
    Mat4::createTranslation(Vec3(1, 2, 3), &m);
    // inverse() works in place and returns whether it succeeded.
    ASSERT_TRUE(m.inverse());
    Mat4 expected;
    Mat4::createTranslation(-1, -2, -3, &expected);
    expectMatNear(m, expected, 0);
}

TEST(MathMatrix, InverseTimesMatrixIsIdentity) {
    // An invertible matrix with off-diagonal terms and a translation. The product must be identity
    // either way round, and the determinants must multiply to 1.
    const float columns[16] = {2, 1, 0, 0, -1, 3, 0.5f, 0, 0, 0.25f, 4, 0, 7, -8, 9, 1};
    const Mat4 m(columns);
    const Mat4 inv = m.getInversed();
    expectMatNear(m * inv, Mat4::IDENTITY);
    expectMatNear(inv * m, Mat4::IDENTITY);
    EXPECT_NEAR(m.determinant() * inv.determinant(), 1.0f, 1e-5);
}

TEST(MathMatrix, SingularInverseFailsAndChangesNothing) {
    Mat4 m = scaling(2, 3, 4);
    // Zeroing column 1 makes the determinant 0.
    m.m[4] = m.m[5] = m.m[6] = m.m[7] = 0;  // a zero column
    const Mat4 before = m;
    EXPECT_FALSE(m.inverse());
    EXPECT_EQ(std::memcmp(m.m, before.m, sizeof(m.m)), 0);
    // getInversed of a singular matrix returns an unchanged copy.
    const Mat4 copy = before.getInversed();
    EXPECT_EQ(std::memcmp(copy.m, before.m, sizeof(copy.m)), 0);
}

TEST(MathMatrix, DeterminantOfScaleAndMirror) {
    // A diagonal matrix's determinant is the product 2 × 3 × 4 = 24. One negative axis flips the
    // sign, and a rotation keeps 1.
    EXPECT_FLOAT_EQ(scaling(2, 3, 4).determinant(), 24);
    EXPECT_FLOAT_EQ(scaling(2, 3, -4).determinant(), -24);
    Mat4 rotation;
    Mat4::createRotation(axisAngle(0, 1, 0, 1.1f), &rotation);
    EXPECT_NEAR(rotation.determinant(), 1, 1e-5);
}

TEST(MathMatrix, RotationRoundTripsThroughEveryQuaternionBranch) {
    const float pi = 3.14159265f;
    // Small angles take the trace branch; half turns about x, y and z take the other three.
    const Quaternion cases[] = {
        axisAngle(0, 0, 1, 0.5f), axisAngle(0.6f, 0.8f, 0, 1.0f), axisAngle(1, 0, 0, pi),
        axisAngle(0, 1, 0, pi),   axisAngle(0, 0, 1, pi),         axisAngle(0, 0.6f, 0.8f, 3.0f),
    };
    for (const Quaternion& q : cases) {
        Mat4 m;
        Mat4::createRotation(q, &m);
        // Filled with 9s, so any field the conversion fails to write would show.
        Quaternion back(9, 9, 9, 9);
        Quaternion::createFromRotationMatrix(m, &back);
        // q and −q are the same rotation.
        const float sign = (back.x * q.x + back.y * q.y + back.z * q.z + back.w * q.w) < 0 ? -1 : 1;
        EXPECT_NEAR(back.x * sign, q.x, 1e-4) << q.x << " " << q.y << " " << q.z << " " << q.w;
        EXPECT_NEAR(back.y * sign, q.y, 1e-4);
        EXPECT_NEAR(back.z * sign, q.z, 1e-4);
        EXPECT_NEAR(back.w * sign, q.w, 1e-4);
    }
}

TEST(MathMatrix, DecomposeRecomposesIncludingMirroredMatrices) {
    struct Case {
        Vec3 scale;
        Quaternion rotation;
        Vec3 translation;
    };
    const Case cases[] = {
        {Vec3(2, 3, 4), axisAngle(0, 0, 1, 0.3f), Vec3(1, 2, 3)},
        {Vec3(2, 3, -4), axisAngle(0.6f, 0, 0.8f, 2.0f), Vec3(-5, 0, 7)},
        {Vec3(-2, 3, 4), axisAngle(0, 1, 0, 1.0f), Vec3(0, 0, 0)},
        {Vec3(-1, -1, -1), Quaternion(), Vec3(4, 4, 4)},
    };
    for (const Case& c : cases) {
        Mat4 translation;
        Mat4::createTranslation(c.translation, &translation);
        Mat4 rotation;
        Mat4::createRotation(c.rotation, &rotation);
        // Built as translation × rotation × scale, the order that decompose undoes.
        const Mat4 m = translation * rotation * scaling(c.scale.x, c.scale.y, c.scale.z);

        Vec3 scale;
        Quaternion q;
        Vec3 t;
        ASSERT_TRUE(m.decompose(&scale, &q, &t));
        EXPECT_FLOAT_EQ(t.x, c.translation.x);
        EXPECT_FLOAT_EQ(t.z, c.translation.z);
        // A mirror shows as a negative z scale, however it was built.
        EXPECT_EQ(scale.z < 0, m.determinant() < 0);
        // x and y come out positive even where the case scales x negatively; the sign moves to z.
        EXPECT_GT(scale.x, 0);
        EXPECT_GT(scale.y, 0);

        Mat4 t2;
        Mat4::createTranslation(t, &t2);
        Mat4 r2;
        Mat4::createRotation(q, &r2);
        // Recomposing from the parts must give back m within 1e-4.
        expectMatNear(t2 * r2 * scaling(scale.x, scale.y, scale.z), m, 1e-4f);
    }
}

TEST(MathMatrix, DecomposeOfAZeroScaleFailsForTheRotationOnly) {
    // A y scale of 0 leaves no rotation to derive. decompose fails and leaves q as it was, yet it
    // still writes the translation and the scale.
    Mat4 m = scaling(1, 0, 1);
    m.m[12] = 5;
    Quaternion q(1, 2, 3, 4);
    Vec3 scale;
    Vec3 t;
    EXPECT_FALSE(m.decompose(&scale, &q, &t));
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.w, 4.0f);
    EXPECT_EQ(t.x, 5.0f);
    EXPECT_EQ(scale.y, 0.0f);
    // Asked for no rotation, the same matrix decomposes.
    EXPECT_TRUE(m.decompose(&scale, nullptr, &t));
}

TEST(MathMatrix, TransformVectorAndTranspose) {
    Mat4 m;
    Mat4::createTranslation(1, 2, 3, &m);
    Vec3 point;
    // The point (1, 1, 1, 1) gets z = 1 + 3 = 4.
    m.transformVector(1, 1, 1, 1, &point);
    EXPECT_EQ(point.z, 4.0f);
    Vec3 direction;
    m.transformVector(1, 1, 1, 0, &direction);  // w = 0: translation does not apply
    EXPECT_EQ(direction.z, 1.0f);

    // Transposing moves the translation from elements 12, 13 and 14 into 3, 7 and 11, and element
    // 12 takes the old 0 from element 3.
    m.transpose();
    EXPECT_EQ(m.m[3], 1.0f);
    EXPECT_EQ(m.m[7], 2.0f);
    EXPECT_EQ(m.m[11], 3.0f);
    EXPECT_EQ(m.m[12], 0.0f);
}

TEST(MathMatrix, PlanarMeansNoTurnOutOfThePlaneAndNoPerspective) {
    // A 2D transform (turn in the plane, scale, depth, translation) stays planar; any one entry
    // that mixes z into x or y, x or y into z, or feeds the w row makes it not planar.
    Mat4 flat;
    // (0, 0, sin 0.3, cos 0.3) turns 0.6 radians about z, within the plane.
    Mat4::createRotation(Quaternion(0, 0, std::sin(0.3f), std::cos(0.3f)), &flat);
    flat.m[0] *= 2;
    flat.m[10] = 3;
    flat.translate(5, 6, 7);
    EXPECT_TRUE(flat.isPlanar());
    EXPECT_TRUE(Mat4::IDENTITY.isPlanar());
    // In column-major order, 2 and 6 feed x and y into z, 8 and 9 feed z into x and y, and 3, 7,
    // 11 and 15 make up the w row.
    for (const int index : {2, 3, 6, 7, 8, 9, 11, 15}) {
        Mat4 bent = flat;
        bent.m[index] += 0.5f;
        EXPECT_FALSE(bent.isPlanar()) << "entry " << index;
    }
}

TEST(MathAffine, PointRectConcatAndInverse) {
    const AffineTransform move{1, 0, 0, 1, 10, 0};
    const AffineTransform twice{2, 0, 0, 2, 0, 0};
    // The first transform applies first.
    const Vec2 p = applyTransformToPoint(concatTransforms(move, twice), Vec2(1, 0));
    EXPECT_FLOAT_EQ(p.x, 22);
    EXPECT_FLOAT_EQ(p.y, 0);

    const AffineTransform skewed{2, 1, -1, 3, 5, -7};
    const Vec2 q = applyTransformToPoint(skewed, Vec2(4, -2));
    // The inverse must undo both the skew and the translation.
    const Vec2 back = applyTransformToPoint(invertTransform(skewed), q);
    EXPECT_NEAR(back.x, 4, 1e-5);
    EXPECT_NEAR(back.y, -2, 1e-5);

    // A quarter turn: (x, y) → (−y, x).
    const AffineTransform quarter{0, 1, -1, 0, 0, 0};
    // The corners span x 1 to 11 and y 2 to 22. Mapping (x, y) to (−y, x) gives x −22 to −2 and y
    // 1 to 11, so the origin is (−22, 1) and the size 20 × 10.
    const Rect box = applyTransformToRect(quarter, Rect(1, 2, 10, 20));
    EXPECT_FLOAT_EQ(box.origin.x, -22);
    EXPECT_FLOAT_EQ(box.origin.y, 1);
    EXPECT_FLOAT_EQ(box.size.width, 20);
    EXPECT_FLOAT_EQ(box.size.height, 10);
}

TEST(MathAffine, FromMat4TakesTheTwoDimensionalElements) {
    float columns[16];
    for (int i = 0; i < 16; ++i) {
        columns[i] = static_cast<float>(i + 1);
    }
    // With elements 1 to 16, a and b come from elements 0 and 1, c and d from 4 and 5, and tx and
    // ty from 12 and 13.
    const AffineTransform t = affineTransformFromMat4(Mat4(columns));
    EXPECT_EQ(t.a, 1.0f);
    EXPECT_EQ(t.b, 2.0f);
    EXPECT_EQ(t.c, 5.0f);
    EXPECT_EQ(t.d, 6.0f);
    EXPECT_EQ(t.tx, 13.0f);
    EXPECT_EQ(t.ty, 14.0f);
}

}  // namespace
}  // namespace engine
