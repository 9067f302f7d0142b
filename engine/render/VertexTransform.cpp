/*
 * Moves the four corners of each quad through Matrix4::transformPoint, the path taken for matrices
 * that do not keep w.
 */
#include "engine/render/VertexTransform.h"

namespace vn {

void VertexTransform::transformQuadsDividingByW(const Matrix4& m, const TexturedQuad* in, TexturedQuad* out,
                                                int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // Copied before out[i] is written, so in and out may be the same array.
        const TexturedQuad q = in[i];
        out[i] = q;
        out[i].tl.vertices = m.transformPoint(q.tl.vertices);
        out[i].bl.vertices = m.transformPoint(q.bl.vertices);
        out[i].tr.vertices = m.transformPoint(q.tr.vertices);
        out[i].br.vertices = m.transformPoint(q.br.vertices);
    }
}

} // namespace vn
