// vn::Renderer: the second drawing pass. During the scene visit nodes queue their commands
// with addCommand (or, for quads, addQuadCommand, which writes the moved quads straight into
// the frame's vertex data); render() then sorts each queue by key (stably, so traversal
// order decides among equal keys), gathers consecutive quad commands into one shared vertex
// buffer drawn with one glDrawElements (32-bit indices) per run of equal material, runs
// custom commands in between and descends into the queues of group commands. The vertex and
// index buffers grow to the largest batch asked for, up to maxQuadsPerDraw() quads; a batch
// whose quads already lie one after another in memory is uploaded from where they are.
// Afterwards it forgets every command. It does not own commands. Owned by the director;
// main thread only.
//
//     Renderer renderer;
//     renderer.initGLView();                 // once an OpenGL context is current
//     command.init(0, 0, texture, program, BlendFactors::alphaPremultiplied, &quad, 1, modelView);
//     renderer.addCommand(&command);          // during the visit
//     renderer.addQuadCommand(&other, 0, 0, texture, program, blend, &quad, 1, modelView);
//     renderer.render();                      // after it: sorted, batched, drawn, forgotten
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "engine/render/QuadCommand.h"
#include "engine/runtime/LargeBlocks.h"
#include "engine/runtime/Matrix4.h"
#include "engine/runtime/Types.h"

namespace vn {

class GLProgram;
class RenderCommand;

// OpenGL draw calls of the current frame. The renderer, colour layers, draw nodes and the
// drawing primitives add one per call; the director shows it and sets it to 0 every frame.
extern uint32_t drawCallCounter;

class Renderer {
public:
    // Quads the buffers hold at first; they grow when a batch needs more.
    static constexpr int initialQuads = 10922;
    // The largest batch, and so the most quads of one draw call, unless a renderer is made
    // with another limit (2^20 quads: 96 MiB of vertex data).
    static constexpr int defaultMaxQuadsPerDraw = 1 << 20;
    static constexpr int indicesPerQuad = 6;

    // maxQuadsPerDraw below 1 counts as 1.
    explicit Renderer(int maxQuadsPerDraw = defaultMaxQuadsPerDraw);
    ~Renderer(); // deletes the GL buffers, so the context must still be current if they exist
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the vertex and index buffers (the director calls it once the view is set).
    // A second call does nothing. Until it has run, render() draws nothing.
    void initGLView() { setupBuffers(); }
    void setupBuffers();
    bool buffersReady() const { return buffersReady_; }

    // Generates the command's sort key (and material) and appends it to the queue on top of
    // the group stack. A quad command's quads and material are copied into this frame's
    // data now (an init after this call changes what a later queueing draws, not this one).
    // The command must stay alive until the next render() or clean().
    void addCommand(RenderCommand* command);
    // What command->init(...) and then addCommand(command) do, except that the moved quads
    // go straight into this frame's vertex data instead of into the command: the quads are
    // read now, as init reads them, and written once. The renderer holds them until the
    // frame is drawn or cleaned; the command must be queued this way (or initialised) again
    // for another frame.
    void addQuadCommand(QuadCommand* command, int32_t viewport, int32_t depth, GLuint textureId,
                        GLProgram* shader, const BlendFactors& blend, const TexturedQuad* quads,
                        int32_t quadCount, const Matrix4& modelView);
    // addQuadCommand for a caller that writes the moved quads itself: queues the command with
    // room for quadCount quads in this frame's vertex data and answers where they go, with
    // *projected set to what they must be moved by (the projection stack's top times
    // modelView), e.g. with VertexTransform. All quadCount quads must be written before
    // anything else is queued or drawn; the pointer is good until then. Null when there is
    // nothing to write: no quads, or a null command (logged, not queued).
    TexturedQuad* reserveQuadCommand(QuadCommand* command, int32_t viewport, int32_t depth, GLuint textureId,
                                     GLProgram* shader, const BlendFactors& blend, int32_t quadCount,
                                     const Matrix4& modelView, Matrix4* projected);
    // The quads of a quad command in normalised device coordinates: its own copy, or the
    // frame's copy this renderer holds for it (valid until render() or clean()); null when
    // it has none.
    const TexturedQuad* queuedQuads(const QuadCommand* command) const;
    void pushGroup(int queueId);
    // Refuses (with a log line) to pop the main queue.
    void popGroup();

    // Sorts, draws and forgets every queued command.
    void render();
    // Forgets every queued command without drawing.
    void clean();

    int currentQueueId() const { return commandGroupStack_.back(); }
    int maxQuadsPerDraw() const { return maxQuadsPerDraw_; }
    // Quads the GL vertex buffer has room for now.
    int vertexBufferQuads() const { return bufferQuads_; }
    // Commands waiting in the queue (0 for a queue that does not exist yet).
    std::size_t queuedCommandCount(int queueId) const;

private:
    struct RenderStackElement {
        int queueId;
        int nextIndex;
    };
    // One place in a render queue. Quad commands queued one after another, with one sort key
    // and one material and their quads one after another in the frame's vertex data, share
    // one entry: they would be drawn as one run anyway, and so the sort and the walk see one
    // entry instead of thousands.
    struct QueueEntry {
        static constexpr std::size_t ownQuads = static_cast<std::size_t>(-1);

        int64_t sortKey;        // taken when the (first) command was queued
        RenderCommand* command; // the first of the entry's commands
        // Where the entry's quads start in frameQuads_, or ownQuads: a quad command queued
        // without quads it could give (held for an earlier frame), which draws nothing.
        std::size_t frameOffset;
        int32_t quadCount; // of the frame quads
        int32_t commandCount;
        // The first command's material when it was queued: it draws the entry's quads.
        QuadCommand::Material material;
    };
    struct RenderQueue {
        std::vector<QueueEntry> entries;
        std::size_t commandCount = 0;
    };
    // A stretch of quads of the batch, of commands of one material that lie one after another
    // in memory; big commands span batches.
    struct BatchSegment {
        QuadCommand::Material material;
        const TexturedQuad* quads;
        int quadCount;
    };

    RenderQueue& queueFor(int queueId);
    // Whether the command's quads were queued through addQuadCommand on this renderer in
    // this frame (and so still lie in frameQuads_).
    bool holdsThisFrame(const QuadCommand* command) const
    {
        return command->holder_ == this && command->heldFrame_ == frame_;
    }
    // Room for count quads at the end of the frame's quads.
    TexturedQuad* appendFrameQuads(std::size_t count);
    // Queues the command, with its material now, for quads of the frame's quads: in the
    // entry before when that ends right there with the same sort key and material.
    void queueFrameQuads(QuadCommand* command, std::size_t offset, int32_t quadCount);
    void gatherQuads(const QueueEntry& entry);
    void appendSegment(const QuadCommand::Material& material, const TexturedQuad* quads, int quadCount);
    // The batch's quads in one block: where they lie when they are one block already,
    // otherwise copied into gatherBuffer_.
    const TexturedQuad* batchQuads();
    // Room in the GL buffers for `quads` quads (the caller never asks for more than the
    // largest batch).
    void reserveBufferQuads(int quads);
    void drawBatch();
    void drawRun(int runStart, int runLength);
    void resetFrame();

    std::vector<int> commandGroupStack_{0};
    std::vector<RenderStackElement> renderStack_{{0, 0}};
    std::vector<RenderQueue> renderQueues_;
    uint32_t lastMaterialId_ = 0;
    // Separate from the ID: a real material may compute to 0 (no program, texture 0).
    bool hasLastMaterial_ = false;
    int firstCommandIndex_ = 0;
    int lastCommandIndex_ = 0;
    int maxQuadsPerDraw_;
    // The frame's quads of every queued quad command, in the order they came; size() is
    // the capacity, which grows and never shrinks.
    std::vector<TexturedQuad, LargeBlockAllocator<TexturedQuad>> frameQuads_;
    std::size_t frameQuadCount_ = 0;
    uint64_t frame_ = 1; // tells this frame's held quads from earlier frames'
    std::vector<TexturedQuad, LargeBlockAllocator<TexturedQuad>>
        gatherBuffer_; // a batch whose quads lie apart, in one block
    std::vector<BatchSegment> batchSegments_;
    GLuint buffers_[2] = {0, 0}; // vertex, index
    int bufferQuads_ = 0;        // room in both GL buffers, in quads
    Matrix4 projected_;          // scratch of addQuadCommand
    int batchedQuadCount_ = 0;
    bool buffersReady_ = false;
};

} // namespace vn
