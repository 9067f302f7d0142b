/*
 * Builds, combines and inverts 4x4 matrices and converts 2-D affine ones. The element at a given
 * row and column is m[column * 4 + row], and points are multiplied as columns on the right. A new
 * Matrix4 is the identity, so the builders write only the elements that differ from it. The
 * projections map the visible range to -1 to 1 on each axis, and transformPoint does the division
 * by w that perspective relies on.
 */
#include "engine/runtime/Matrix4.h"

#include <algorithm>
#include <cmath>

namespace vn {

Matrix4 Matrix4::multiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            // Row of a times column of b. For translation(10, 0, 0) times scaling(2, 2, 2), m[0]
            // is 2 and m[12] is 10, so x = 1 is scaled first and lands on 12.
            r.m[col * 4 + row] = a.m[0 * 4 + row] * b.m[col * 4 + 0] + a.m[1 * 4 + row] * b.m[col * 4 + 1] +
                                 a.m[2 * 4 + row] * b.m[col * 4 + 2] + a.m[3 * 4 + row] * b.m[col * 4 + 3];
        }
    }
    return r;
}

bool Matrix4::inverse(const Matrix4& src, Matrix4& dst)
{
    const float* s = src.m;
    // Collected apart from dst, so that src and dst may be the same matrix and a failure leaves
    // dst as it was.
    float inv[16];
    // Each element is a signed 3x3 determinant of src, stored already transposed; divided by the
    // determinant of src, these sixteen values are the inverse.
    inv[0] = s[5] * s[10] * s[15] - s[5] * s[11] * s[14] - s[9] * s[6] * s[15] + s[9] * s[7] * s[14] +
             s[13] * s[6] * s[11] - s[13] * s[7] * s[10];
    inv[4] = -s[4] * s[10] * s[15] + s[4] * s[11] * s[14] + s[8] * s[6] * s[15] - s[8] * s[7] * s[14] -
             s[12] * s[6] * s[11] + s[12] * s[7] * s[10];
    inv[8] = s[4] * s[9] * s[15] - s[4] * s[11] * s[13] - s[8] * s[5] * s[15] + s[8] * s[7] * s[13] +
             s[12] * s[5] * s[11] - s[12] * s[7] * s[9];
    inv[12] = -s[4] * s[9] * s[14] + s[4] * s[10] * s[13] + s[8] * s[5] * s[14] - s[8] * s[6] * s[13] -
              s[12] * s[5] * s[10] + s[12] * s[6] * s[9];
    inv[1] = -s[1] * s[10] * s[15] + s[1] * s[11] * s[14] + s[9] * s[2] * s[15] - s[9] * s[3] * s[14] -
             s[13] * s[2] * s[11] + s[13] * s[3] * s[10];
    inv[5] = s[0] * s[10] * s[15] - s[0] * s[11] * s[14] - s[8] * s[2] * s[15] + s[8] * s[3] * s[14] +
             s[12] * s[2] * s[11] - s[12] * s[3] * s[10];
    inv[9] = -s[0] * s[9] * s[15] + s[0] * s[11] * s[13] + s[8] * s[1] * s[15] - s[8] * s[3] * s[13] -
             s[12] * s[1] * s[11] + s[12] * s[3] * s[9];
    inv[13] = s[0] * s[9] * s[14] - s[0] * s[10] * s[13] - s[8] * s[1] * s[14] + s[8] * s[2] * s[13] +
              s[12] * s[1] * s[10] - s[12] * s[2] * s[9];
    inv[2] = s[1] * s[6] * s[15] - s[1] * s[7] * s[14] - s[5] * s[2] * s[15] + s[5] * s[3] * s[14] +
             s[13] * s[2] * s[7] - s[13] * s[3] * s[6];
    inv[6] = -s[0] * s[6] * s[15] + s[0] * s[7] * s[14] + s[4] * s[2] * s[15] - s[4] * s[3] * s[14] -
             s[12] * s[2] * s[7] + s[12] * s[3] * s[6];
    inv[10] = s[0] * s[5] * s[15] - s[0] * s[7] * s[13] - s[4] * s[1] * s[15] + s[4] * s[3] * s[13] +
              s[12] * s[1] * s[7] - s[12] * s[3] * s[5];
    inv[14] = -s[0] * s[5] * s[14] + s[0] * s[6] * s[13] + s[4] * s[1] * s[14] - s[4] * s[2] * s[13] -
              s[12] * s[1] * s[6] + s[12] * s[2] * s[5];
    inv[3] = -s[1] * s[6] * s[11] + s[1] * s[7] * s[10] + s[5] * s[2] * s[11] - s[5] * s[3] * s[10] -
             s[9] * s[2] * s[7] + s[9] * s[3] * s[6];
    inv[7] = s[0] * s[6] * s[11] - s[0] * s[7] * s[10] - s[4] * s[2] * s[11] + s[4] * s[3] * s[10] +
             s[8] * s[2] * s[7] - s[8] * s[3] * s[6];
    inv[11] = -s[0] * s[5] * s[11] + s[0] * s[7] * s[9] + s[4] * s[1] * s[11] - s[4] * s[3] * s[9] -
              s[8] * s[1] * s[7] + s[8] * s[3] * s[5];
    inv[15] = s[0] * s[5] * s[10] - s[0] * s[6] * s[9] - s[4] * s[1] * s[10] + s[4] * s[2] * s[9] +
              s[8] * s[1] * s[6] - s[8] * s[2] * s[5];

    // Expands along the first column and reuses the values above. For scaling(2, 4, 1), inv[0] is
    // 4 and det is 2 * 4 = 8, so the inverse gets 4 / 8 = 0.5 in m[0].
    const float det = s[0] * inv[0] + s[1] * inv[4] + s[2] * inv[8] + s[3] * inv[12];
    // An overflow or a NaN in the source shows up here and is refused like a zero determinant. The
    // test for zero is exact, so a nearly singular matrix passes and gives very large elements.
    if (det == 0.0f || !std::isfinite(det))
        return false;
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i)
        dst.m[i] = inv[i] * invDet;
    return true;
}

Matrix4 Matrix4::orthographic(float left, float right, float bottom, float top, float nearZ, float farZ)
{
    Matrix4 r;
    // The limits of each axis must differ, because their differences are divisors. With left 0 and
    // right 800, m[0] is 0.0025 and m[12] is -1, so x = 0 goes to -1 and x = 800 to 1.
    r.m[0] = 2.0f / (right - left);
    r.m[5] = 2.0f / (top - bottom);
    // The negative sign makes nearZ and farZ distances along -z: z = -nearZ goes to -1 and z =
    // -farZ to 1.
    r.m[10] = -2.0f / (farZ - nearZ);
    r.m[12] = -(right + left) / (right - left);
    r.m[13] = -(top + bottom) / (top - bottom);
    r.m[14] = -(farZ + nearZ) / (farZ - nearZ);
    return r;
}

Matrix4 Matrix4::perspective(float fovYDegrees, float aspect, float nearZ, float farZ)
{
    constexpr float degreesToRadians = 3.14159265358979323846f / 180.0f;
    const float r = fovYDegrees * 0.5f * degreesToRadians;
    const float deltaZ = farZ - nearZ;
    const float s = std::sin(r);
    Matrix4 out;
    // Each of these zeros would become a divisor below; the answer is then the identity.
    if (deltaZ == 0.0f || s == 0.0f || aspect == 0.0f)
        return out;
    // A 90 degree view has a half angle of 45 degrees and a cotangent of 1, so at distance 5 the
    // upper edge is at y = 5.
    const float cotangent = std::cos(r) / s;
    out.m[0] = cotangent / aspect;
    out.m[5] = cotangent;
    out.m[10] = -(farZ + nearZ) / deltaZ;
    // Makes w equal to -z, the distance in front of the eye, so dividing by w shrinks what is far
    // away. For this m[15] must lose the 1 it has from the identity.
    out.m[11] = -1.0f;
    // With nearZ 1 and farZ 3, m[10] is -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3
    // gives 3 / 3 = 1.
    out.m[14] = -2.0f * nearZ * farZ / deltaZ;
    out.m[15] = 0.0f;
    return out;
}

namespace {
Vec3 normalize(Vec3 v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged instead of as NaNs.
    if (len == 0.0f)
        return v;
    return {v.x / len, v.y / len, v.z / len};
}
Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

Matrix4 Matrix4::lookAt(const Vec3& eye, const Vec3& center, const Vec3& up)
{
    // f points forward, s to the right and u upward. up must not be parallel to f, and eye must
    // differ from center; otherwise s is zero and the matrix is singular.
    const Vec3 f = normalize({center.x - eye.x, center.y - eye.y, center.z - eye.z});
    const Vec3 s = normalize(cross(f, normalize(up)));
    // Needs no normalizing, since s and f are perpendicular unit vectors.
    const Vec3 u = cross(s, f);
    Matrix4 r;
    // The axes fill rows, not columns, which turns world directions into the eye's. The third row
    // is -f because the view looks along -z.
    r.m[0] = s.x;
    r.m[4] = s.y;
    r.m[8] = s.z;
    r.m[1] = u.x;
    r.m[5] = u.y;
    r.m[9] = u.z;
    r.m[2] = -f.x;
    r.m[6] = -f.y;
    r.m[10] = -f.z;
    // The translation applies first and moves the eye to the origin, about which the rotation then
    // turns.
    return multiply(r, translation(-eye.x, -eye.y, -eye.z));
}

Matrix4 Matrix4::translation(float x, float y, float z)
{
    Matrix4 r;
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

Matrix4 Matrix4::scaling(float x, float y, float z)
{
    Matrix4 r;
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

Vec3 Matrix4::transformPoint(const Vec3& p) const
{
    const float x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    // Such a point has no finite position, so the undivided values are answered.
    if (w == 0.0f)
        return {x, y, z};
    return {x / w, y / w, z / w};
}

bool Matrix4::operator==(const Matrix4& o) const
{
    // Compares exactly, without a tolerance; a matrix containing a NaN is unequal even to itself.
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i])
            return false;
    return true;
}

Matrix4 Affine2D::toMatrix() const
{
    Matrix4 r;
    r.m[0] = a;
    r.m[1] = b;
    r.m[4] = c;
    r.m[5] = d;
    r.m[12] = tx;
    r.m[13] = ty;
    return r;
}

Rect Affine2D::apply(const Rect& r) const
{
    // A rotation can make any corner the outermost, so all four are needed. A quarter turn (a 0, b
    // 1, c -1, d 0) takes the 2 by 1 rectangle at the origin to x from -1 to 0 and y from 0 to 2.
    const Point corners[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                              apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace vn
