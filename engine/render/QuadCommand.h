// vn::QuadCommand: textured quads of one texture, program and blend pair, already moved into
// normalised device coordinates, so they can share the renderer's vertex buffer with the
// quads of other commands and draw with the "_noMVP" programs. Consecutive quad commands of
// equal materialId() are drawn with one draw call. After init the command owns a copy of its
// quads (the buffer grows when needed and never shrinks); queued through
// Renderer::addQuadCommand instead, the moved quads are written once, straight into that
// renderer's vertex data for the frame, and the renderer holds them until the frame is
// drawn. Does not retain its program: the node that fills the command keeps it alive. Main
// thread only.
#pragma once

#include <GL/glew.h>

#include <vector>

#include "engine/render/RenderCommand.h"
#include "engine/runtime/Matrix4.h"
#include "engine/runtime/Types.h"

namespace vn {

class GLProgram;

class QuadCommand : public RenderCommand {
public:
    // What the quads are drawn with. The renderer keeps a copy of it with the quads it
    // queues, so that a command filled again within a frame changes only what it queues
    // afterwards.
    struct Material {
        uint32_t id = 0;
        GLuint textureId = 0;
        GLProgram* shader = nullptr;
        BlendFactors blend = BlendFactors::disabled;

        // Makes the program current with its built-in uniforms, binds the texture to unit 0
        // and sets the blend factors, all through the GL state cache.
        void use() const;
    };

    QuadCommand() : RenderCommand(Type::QUAD) {}

    // Copies the quads and transforms every vertex position by P x modelView, with P the top
    // of the projection stack now. A negative count, or quads missing for a positive one, is
    // logged and leaves the command with no quads.
    void init(int32_t viewport, int32_t depth, GLuint textureId, GLProgram* shader, const BlendFactors& blend,
              const TexturedQuad* quads, int32_t quadCount, const Matrix4& modelView);

    // The sort key and the material ID.
    void generateSortKey() override;

    // Whether the quads are held by a renderer (queued with Renderer::addQuadCommand since
    // the last init) rather than by the command; Renderer::queuedQuads answers them then.
    bool quadsHeldByRenderer() const { return holder_ != nullptr; }

    // Material::use with the command's material now.
    void useMaterial() const { material().use(); }

    Material material() const { return {materialId_, textureId_, shader_, blend_}; }
    uint32_t materialId() const { return materialId_; }
    GLuint textureId() const { return textureId_; }
    GLProgram* shader() const { return shader_; }
    const BlendFactors& blendType() const { return blend_; }
    // The command's own copy (see quadsHeldByRenderer).
    const TexturedQuad* quads() const { return quads_.data(); }
    int32_t quadCount() const { return quadCount_; }
    int32_t quadCapacity() const { return static_cast<int32_t>(quads_.size()); }

    // 0 (ONE, ZERO), 1 (ONE, ONE_MINUS_SRC_ALPHA), 2 (SRC_ALPHA, ONE_MINUS_SRC_ALPHA),
    // 3 (SRC_ALPHA, ONE), 4 any other pair.
    static uint32_t blendClass(const BlendFactors& blend);
    // ((blend class | program name << 4) << 18) | texture, in 32-bit arithmetic.
    static uint32_t makeMaterialId(const BlendFactors& blend, GLuint programName, GLuint textureId);

private:
    friend class Renderer;

    // Stores what a quad command draws with, without quads: init and the renderer's
    // addQuadCommand both start here.
    void setMaterial(int32_t viewport, int32_t depth, GLuint textureId, GLProgram* shader,
                     const BlendFactors& blend)
    {
        viewport_ = viewport;
        depth_ = depth;
        textureId_ = textureId;
        shader_ = shader;
        blend_ = blend;
        holder_ = nullptr;
    }
    // A negative count, or quads missing for a positive one: logged, and 0.
    static int32_t checkedQuadCount(const TexturedQuad* quads, int32_t quadCount)
    {
        return quadCount == 0 || (quadCount > 0 && quads) ? quadCount : refusedQuadCount(quads, quadCount);
    }
    static int32_t refusedQuadCount(const TexturedQuad* quads, int32_t quadCount);

    uint32_t materialId_ = 0;
    GLuint textureId_ = 0;
    GLProgram* shader_ = nullptr;
    BlendFactors blend_ = BlendFactors::disabled;
    std::vector<TexturedQuad> quads_; // size() is the capacity
    int32_t quadCount_ = 0;
    // The renderer that holds the quads, the frame they belong to and where they start in
    // its frame's vertex data; no holder after init.
    const void* holder_ = nullptr;
    uint64_t heldFrame_ = 0;
    std::size_t heldOffset_ = 0;
};

} // namespace vn
