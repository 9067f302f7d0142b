// vn::VertexTransform: the matrix arithmetic of the drawing path, which runs for every node
// and every quad of every frame: a 4 x 4 product four lanes at a time, and quads moved by a
// matrix. The results are those of Matrix4::multiply and Matrix4::transformPoint (the same
// sums in the same order), only without calls and temporaries; terms whose factor is zero
// are left out where the matrix allows, which changes at most the sign of a zero result.
// Stateless; any thread.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "engine/runtime/Matrix4.h"
#include "engine/runtime/Types.h"

namespace vn {

class VertexTransform {
public:
    // r = a x b, with the sums of Matrix4::multiply in its order, (((a0 b0 + a1 b1) + a2 b2) +
    // a3 b3) per element. When bIsLocal says that b is a node's own local transform (2-D
    // affine plus a z translation: column 2 is (0, 0, 1, 0), columns 0 and 1 end in two
    // zeros, column 3 in a one), the terms with those zeros and ones are left out: they add
    // nothing, so the result is the same apart from the sign of zero elements. Both inputs
    // are read before r is written, so r may be either of them.
    static void multiply(const Matrix4& a, const Matrix4& b, bool bIsLocal, Matrix4& r)
    {
#if defined(__SSE__)
        const __m128 a0 = _mm_loadu_ps(a.m + 0);
        const __m128 a1 = _mm_loadu_ps(a.m + 4);
        const __m128 a2 = _mm_loadu_ps(a.m + 8);
        const __m128 a3 = _mm_loadu_ps(a.m + 12);
        const __m128 b0 = _mm_loadu_ps(b.m + 0);
        const __m128 b1 = _mm_loadu_ps(b.m + 4);
        const __m128 b2 = _mm_loadu_ps(b.m + 8);
        const __m128 b3 = _mm_loadu_ps(b.m + 12);
        if (bIsLocal) {
            const __m128 c0 = _mm_add_ps(_mm_mul_ps(a0, lane<0>(b0)), _mm_mul_ps(a1, lane<1>(b0)));
            const __m128 c1 = _mm_add_ps(_mm_mul_ps(a0, lane<0>(b1)), _mm_mul_ps(a1, lane<1>(b1)));
            __m128 c3 = _mm_add_ps(_mm_mul_ps(a0, lane<0>(b3)), _mm_mul_ps(a1, lane<1>(b3)));
            c3 = _mm_add_ps(_mm_add_ps(c3, _mm_mul_ps(a2, lane<2>(b3))), a3);
            _mm_storeu_ps(r.m + 0, c0);
            _mm_storeu_ps(r.m + 4, c1);
            _mm_storeu_ps(r.m + 8, a2);
            _mm_storeu_ps(r.m + 12, c3);
            return;
        }
        __m128 col[4] = {b0, b1, b2, b3};
        for (__m128& c : col) {
            __m128 sum = _mm_add_ps(_mm_mul_ps(a0, lane<0>(c)), _mm_mul_ps(a1, lane<1>(c)));
            sum = _mm_add_ps(sum, _mm_mul_ps(a2, lane<2>(c)));
            c = _mm_add_ps(sum, _mm_mul_ps(a3, lane<3>(c)));
        }
        for (int i = 0; i < 4; ++i)
            _mm_storeu_ps(r.m + 4 * i, col[i]);
#else
        (void)bIsLocal;
        r = Matrix4::multiply(a, b);
#endif
    }

    // Whether m leaves w at 1 (its last row is 0, 0, 0, 1): points need no division then.
    static bool keepsW(const Matrix4& m)
    {
        return m.m[3] == 0.0f && m.m[7] == 0.0f && m.m[11] == 0.0f && m.m[15] == 1.0f;
    }

    class QuadMover;

    // out[i] = in[i] with every vertex position moved by m as Matrix4::transformPoint does
    // (division by w included); colours and texture coordinates are copied. in and out may
    // be the same array, not otherwise overlapping ones.
    static void transformQuads(const Matrix4& m, const TexturedQuad* in, TexturedQuad* out, int32_t count);

private:
    static void transformQuadsDividingByW(const Matrix4& m, const TexturedQuad* in, TexturedQuad* out,
                                          int32_t count);

#if defined(__SSE__)
    // The columns of a matrix that keeps w as lanes: p' = c0 x + c1 y + c2 z + c3, per
    // component in Matrix4::transformPoint's order of sums.
    struct AffineColumns {
        __m128 c0, c1, c2, c3;

        explicit AffineColumns(const Matrix4& m)
            : c0(_mm_loadu_ps(m.m + 0)), c1(_mm_loadu_ps(m.m + 4)), c2(_mm_loadu_ps(m.m + 8)),
              c3(_mm_loadu_ps(m.m + 12))
        {
        }

        void apply(const TexturedVertex& in, TexturedVertex& out) const
        {
            const __m128 x = _mm_set1_ps(in.vertices.x);
            const __m128 y = _mm_set1_ps(in.vertices.y);
            const __m128 z = _mm_set1_ps(in.vertices.z);
            const ColorRGBA colors = in.colors;
            const Tex2F texCoords = in.texCoords;
            const __m128 p = _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z)), c3);
            // Four lanes into the position: the fourth lands on the colour, written next.
            _mm_storeu_ps(&out.vertices.x, p);
            out.colors = colors;
            out.texCoords = texCoords;
        }
    };
#else
    struct AffineColumns {
        const Matrix4& m;

        explicit AffineColumns(const Matrix4& matrix) : m(matrix) {}

        void apply(const TexturedVertex& in, TexturedVertex& out) const
        {
            const Vec3 p = in.vertices;
            const float* e = m.m;
            const ColorRGBA colors = in.colors;
            const Tex2F texCoords = in.texCoords;
            out.vertices = Vec3{e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12],
                                e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
                                e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]};
            out.colors = colors;
            out.texCoords = texCoords;
        }
    };
#endif

#if defined(__SSE__)
    // Element i of v in all four lanes.
    template <int i> static __m128 lane(__m128 v)
    {
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(i, i, i, i));
    }
#endif
};

// What transformQuads does to each quad, for a caller that has its quads one at a time:
// the matrix is looked at once, each quad then costs only its own arithmetic. Refers to the
// matrix, which must outlive it.
class VertexTransform::QuadMover {
public:
    explicit QuadMover(const Matrix4& m) : matrix_(m)
    {
        const float* e = m.m;
        if (!keepsW(m)) {
            kind_ = Kind::projective;
        } else if (e[1] == 0.0f && e[2] == 0.0f && e[4] == 0.0f && e[6] == 0.0f && e[8] == 0.0f &&
                   e[9] == 0.0f) {
            kind_ = Kind::scaleAndTranslate;
#if defined(__SSE2__)
            scale_ = _mm_setr_ps(e[0], e[5], e[10], 0.0f);
            offset_ = _mm_setr_ps(e[12], e[13], e[14], 0.0f);
#endif
        } else {
            kind_ = Kind::affine;
        }
    }

    void operator()(const TexturedQuad& in, TexturedQuad& out) const
    {
        switch (kind_) {
        case Kind::scaleAndTranslate:
            // A 2-D projection of an unturned node: each coordinate on its own.
            scaleAndTranslate(in.tl, out.tl);
            scaleAndTranslate(in.bl, out.bl);
            scaleAndTranslate(in.tr, out.tr);
            scaleAndTranslate(in.br, out.br);
            return;
        case Kind::affine: {
            // w stays exactly 1, so the division would change nothing.
            const AffineColumns columns(matrix_);
            columns.apply(in.tl, out.tl);
            columns.apply(in.bl, out.bl);
            columns.apply(in.tr, out.tr);
            columns.apply(in.br, out.br);
            return;
        }
        case Kind::projective:
            transformQuadsDividingByW(matrix_, &in, &out, 1);
            return;
        }
    }

private:
    enum class Kind { scaleAndTranslate, affine, projective };

    void scaleAndTranslate(const TexturedVertex& in, TexturedVertex& out) const
    {
        const ColorRGBA colors = in.colors;
        const Tex2F texCoords = in.texCoords;
#if defined(__SSE2__)
        // (x, y, z, 0) in one register: x and y as one 64-bit load, z on its own. The unaligned
        // integer load: a vertex's x lies on 4 bytes only.
        const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&in.vertices.x)));
        const __m128 p = _mm_movelh_ps(xy, _mm_load_ss(&in.vertices.z));
        // Four lanes into the position: the fourth lands on the colour, written next.
        _mm_storeu_ps(&out.vertices.x, _mm_add_ps(_mm_mul_ps(p, scale_), offset_));
#else
        const float* e = matrix_.m;
        const Vec3 p = in.vertices;
        out.vertices = Vec3{e[0] * p.x + e[12], e[5] * p.y + e[13], e[10] * p.z + e[14]};
#endif
        out.colors = colors;
        out.texCoords = texCoords;
    }

    const Matrix4& matrix_;
    Kind kind_;
#if defined(__SSE2__)
    __m128 scale_ = _mm_setzero_ps();
    __m128 offset_ = _mm_setzero_ps();
#endif
};

inline void VertexTransform::transformQuads(const Matrix4& m, const TexturedQuad* in, TexturedQuad* out,
                                            int32_t count)
{
    const QuadMover move(m);
    for (int32_t i = 0; i < count; ++i)
        move(in[i], out[i]);
}

} // namespace vn
