/*
 * Checks Matrix4 and Affine2D against results worked out by hand: products, inverses, projections,
 * a view matrix and the mapping of points and rectangles. Tests index m directly, so they also fix
 * the storage order: column by column, with the translation in elements 12 to 14.
 */
#include "engine/runtime/Matrix4.h"

#include <gtest/gtest.h>

using namespace vn;

namespace {
void expectNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
}
// Fills m in storage order, so each group of four values is a column. It takes at most sixteen
// values, the size of the matrix.
Matrix4 fromValues(std::initializer_list<float> v)
{
    Matrix4 m;
    int i = 0;
    for (float f : v)
        m.m[i++] = f;
    return m;
}
} // namespace

TEST(Matrix4Math, ProductAppliesTheRightOperandFirst)
{
    const Matrix4 t = Matrix4::translation(10, 0, 0);
    const Matrix4 s = Matrix4::scaling(2, 2, 1);
    // (1,1) doubles to (2,2) and then moves to (12,2). The other order below moves it to (11,1)
    // first and doubles that to (22,2).
    const Vec3 p = (t * s).transformPoint({1, 1, 0}); // scale, then move
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    const Vec3 q = (s * t).transformPoint({1, 1, 0}); // move, then scale
    EXPECT_FLOAT_EQ(q.x, 22.0f);
}

TEST(Matrix4Math, InverseOfAGeneralMatrixGivesIdentity)
{
    const Matrix4 m = fromValues({2, 0, 0, 0, 1, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1});
    Matrix4 inv;
    ASSERT_TRUE(Matrix4::inverse(m, inv));
    expectNear(m * inv, Matrix4::identity());
    // Hand-worked: the inverse of the upper 2x2 [[2,1],[0,3]] is [[1/2,-1/6],[0,1/3]].
    EXPECT_NEAR(inv.m[0], 0.5f, 1e-6f);
    EXPECT_NEAR(inv.m[4], -1.0f / 6.0f, 1e-6f);
    EXPECT_NEAR(inv.m[5], 1.0f / 3.0f, 1e-6f);
}

TEST(Matrix4Math, InverseOfASingularMatrixFailsAndLeavesTheDestination)
{
    // A zero scale on y makes the determinant 0. The destination starts as a translation, so any
    // write to it would show.
    const Matrix4 singular = Matrix4::scaling(1, 0, 1);
    Matrix4 dst = Matrix4::translation(1, 2, 3);
    const Matrix4 before = dst;
    EXPECT_FALSE(Matrix4::inverse(singular, dst));
    EXPECT_EQ(dst, before);
}

TEST(Matrix4Math, OrthographicMapsTheBoxOntoClipSpace)
{
    const Matrix4 o = Matrix4::orthographic(0, 900, 0, 640, -1024, 1024);
    const Vec3 lowLeft = o.transformPoint({0, 0, 0});
    const Vec3 upRight = o.transformPoint({900, 640, 0});
    EXPECT_NEAR(lowLeft.x, -1.0f, 1e-6f);
    EXPECT_NEAR(lowLeft.y, -1.0f, 1e-6f);
    EXPECT_NEAR(upRight.x, 1.0f, 1e-6f);
    EXPECT_NEAR(upRight.y, 1.0f, 1e-6f);
    // The depth scale is -2 / (far - near), with 1024 - (-1024) = 2048.
    EXPECT_NEAR(o.m[10], -2.0f / 2048.0f, 1e-9f);
}

TEST(Matrix4Math, PerspectiveMatchesTheHandWorkedFrustum)
{
    // fovy 90 degrees: cotangent 1. aspect 2, near 1, far 3.
    const Matrix4 p = Matrix4::perspective(90.0f, 2.0f, 1.0f, 3.0f);
    EXPECT_NEAR(p.m[0], 0.5f, 1e-6f);
    EXPECT_NEAR(p.m[5], 1.0f, 1e-6f);
    // -(3 + 1) / (3 - 1) = -2, and element 14 is -2 * 3 * 1 / (3 - 1) = -3.
    EXPECT_NEAR(p.m[10], -2.0f, 1e-6f);
    EXPECT_NEAR(p.m[11], -1.0f, 1e-6f);
    EXPECT_NEAR(p.m[14], -3.0f, 1e-6f);
    EXPECT_NEAR(p.m[15], 0.0f, 1e-6f);
    // A point on the near plane's centre lands on z = -1 after the division by w.
    const Vec3 nearCentre = p.transformPoint({0, 0, -1});
    EXPECT_NEAR(nearCentre.z, -1.0f, 1e-6f);
}

TEST(Matrix4Math, LookAtMovesTheEyeToTheOrigin)
{
    const Matrix4 v = Matrix4::lookAt({450, 320, 553.34f}, {450, 320, 0}, {0, 1, 0});
    const Vec3 centre = v.transformPoint({450, 320, 0});
    EXPECT_NEAR(centre.x, 0.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-3f);
    // The view looks down negative z, so the target lies at minus its distance from the eye.
    EXPECT_NEAR(centre.z, -553.34f, 1e-3f);
    const Vec3 right = v.transformPoint({460, 320, 0});
    EXPECT_NEAR(right.x, 10.0f, 1e-3f);
}

TEST(Affine2DMath, TakesElementsAndMapsPointsAndRects)
{
    Matrix4 m = fromValues({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 7, 0, 1}); // 90 degrees, then move
    const Affine2D t = Affine2D::fromMatrix(m);
    EXPECT_EQ(t.apply(Point(1, 0)), Point(5, 8));
    // A point (x, y) goes to (5 - y, 7 + x), so x spans 4 to 5 and y spans 7 to 9: width and
    // height change places.
    const Rect box = t.apply(Rect(0, 0, 2, 1));
    EXPECT_EQ(box, Rect(4, 7, 1, 2));
}
