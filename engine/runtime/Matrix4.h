// Matrix4: a 4x4 single-precision matrix in column-major order (translation in elements
// 12 to 14), with the few operations the director, nodes and renderer need.
// Affine2D: the 2-D affine part of a Matrix4 (elements 0, 1, 4, 5, 12, 13).
#pragma once

#include "engine/runtime/Types.h"

namespace vn {

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4 identity() { return Matrix4{}; }

    // a × b: applying the result to a point applies b first, then a.
    static Matrix4 multiply(const Matrix4& a, const Matrix4& b);
    Matrix4 operator*(const Matrix4& b) const { return multiply(*this, b); }

    // Writes the inverse into dst and answers true; a singular matrix answers false and
    // leaves dst untouched.
    [[nodiscard]] static bool inverse(const Matrix4& src, Matrix4& dst);

    static Matrix4 orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);
    // fovYDegrees: the vertical field of view.
    static Matrix4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ);
    static Matrix4 lookAt(const Vec3& eye, const Vec3& center, const Vec3& up);
    static Matrix4 translation(float x, float y, float z);
    static Matrix4 scaling(float x, float y, float z);

    // Transforms (x, y, z, 1) and divides by the resulting w.
    Vec3 transformPoint(const Vec3& p) const;

    bool operator==(const Matrix4& o) const;
    bool operator!=(const Matrix4& o) const { return !(*this == o); }
};

struct Affine2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine2D fromMatrix(const Matrix4& m)
    {
        return {m.m[0], m.m[1], m.m[4], m.m[5], m.m[12], m.m[13]};
    }
    Matrix4 toMatrix() const;

    Point apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The bounding box of the four transformed corners.
    Rect apply(const Rect& r) const;
};

} // namespace vn
