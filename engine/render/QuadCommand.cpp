/*
 * Fills a quad command from the caller's quads and derives the number that tells the renderer
 * which commands can share a draw call. Order matters: init stores the material, and
 * generateSortKey must follow before materialId() and material() agree with it. Material::use
 * later puts that state into GL.
 */
#include "engine/render/QuadCommand.h"

#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/VertexTransform.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"

namespace vn {

int32_t QuadCommand::refusedQuadCount(const TexturedQuad* quads, int32_t quadCount)
{
    engineLog("QuadCommand: init with %d quads%s; the command draws nothing", quadCount,
              quads ? "" : " and no quad data");
    return 0;
}

void QuadCommand::init(int32_t viewport, int32_t depth, GLuint textureId, GLProgram* shader,
                       const BlendFactors& blend, const TexturedQuad* quads, int32_t quadCount,
                       const Matrix4& modelView)
{
    // Runs for a refused count as well: it clears holder_, so quads held by a renderer no longer
    // count as this command's.
    setMaterial(viewport, depth, textureId, shader, blend);
    quadCount = checkedQuadCount(quads, quadCount);
    if (quadCapacity() < quadCount)
        quads_.resize(static_cast<std::size_t>(quadCount));
    quadCount_ = quadCount;
    if (quadCount == 0)
        return;

    Matrix4 mvp;
    VertexTransform::multiply(MatrixStack::get(MatrixMode::projection).top(), modelView, false, mvp);
    VertexTransform::transformQuads(mvp, quads, quads_.data(), quadCount);
}

uint32_t QuadCommand::blendClass(const BlendFactors& blend)
{
    if (blend == BlendFactors::disabled)
        return 0;
    if (blend == BlendFactors::alphaPremultiplied)
        return 1;
    if (blend == BlendFactors::alphaNonPremultiplied)
        return 2;
    if (blend == BlendFactors::additive)
        return 3;
    return 4;
}

uint32_t QuadCommand::makeMaterialId(const BlendFactors& blend, GLuint programName, GLuint textureId)
{
    // Blend class 1, program 3 and texture 5 give (1 | 48) << 18 | 5 = 12845061.
    return ((blendClass(blend) | (static_cast<uint32_t>(programName) << 4)) << 18) |
           static_cast<uint32_t>(textureId);
}

void QuadCommand::generateSortKey()
{
    RenderCommand::generateSortKey();
    // A missing program counts as name 0, the one Material::use then makes current.
    materialId_ = makeMaterialId(blend_, shader_ ? shader_->program() : 0, textureId_);
}

void QuadCommand::Material::use() const
{
    if (shader) {
        shader->use();
        shader->setBuiltinUniforms();
    } else {
        // No program: callers asked for one that does not exist; draw with none.
        GLStateCache::useProgram(0);
    }
    GLStateCache::bindTexture(textureId);
    GLStateCache::setBlendFactors(blend);
}

} // namespace vn
