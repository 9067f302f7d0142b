// vn::Renderer: the second drawing pass. During the scene visit nodes queue their commands
// with addCommand; render() then sorts each queue by key (stably, so traversal order decides
// among equal keys), gathers consecutive quad commands into one shared vertex buffer of
// 10922 quads drawn with one glDrawElements per run of equal material, runs custom commands
// in between and descends into the queues of group commands. Afterwards it forgets every
// command. It does not own commands. Owned by the director; main thread only.
//
//     Renderer renderer;
//     renderer.initGLView();                 // once an OpenGL context is current
//     command.init(0, 0, texture, program, BlendFactors::alphaPremultiplied, &quad, 1, modelView);
//     renderer.addCommand(&command);          // during the visit
//     renderer.render();                      // after it: sorted, batched, drawn, forgotten
#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

#include "engine/runtime/Types.h"

namespace vn {

class RenderCommand;
class QuadCommand;

// OpenGL draw calls of the current frame. The renderer, colour layers, draw nodes and the
// drawing primitives add one per call; the director shows it and sets it to 0 every frame.
extern uint32_t drawCallCounter;

class Renderer {
public:
    static constexpr int maxQuads = 10922;                // quads of one batch: 6 indices each fit 16 bits
    static constexpr int indicesPerQuad = 6;
    static constexpr int maxIndices = maxQuads * indicesPerQuad;  // 65532

    Renderer();
    ~Renderer();  // deletes the GL buffers, so the context must still be current if they exist
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the vertex and index buffers (the director calls it once the view is set).
    // A second call does nothing. Until it has run, render() draws nothing.
    void initGLView() { setupBuffers(); }
    void setupBuffers();
    bool buffersReady() const { return buffersReady_; }

    // Generates the command's sort key (and material) and appends it to the queue on top of
    // the group stack. The command must stay alive until the next render() or clean().
    void addCommand(RenderCommand* command);
    void pushGroup(int queueId);
    // Refuses (with a log line) to pop the main queue.
    void popGroup();

    // Sorts, draws and forgets every queued command.
    void render();
    // Forgets every queued command without drawing.
    void clean();

    int currentQueueId() const { return commandGroupStack_.back(); }
    // Commands waiting in the queue (0 for a queue that does not exist yet).
    std::size_t queuedCommandCount(int queueId) const;

private:
    struct RenderStackElement {
        int queueId;
        int nextIndex;
    };
    // A stretch of one quad command's quads in the batch buffer; big commands span batches.
    struct BatchSegment {
        const QuadCommand* command;
        int quadCount;
    };
    using RenderQueue = std::vector<RenderCommand*>;

    RenderQueue& queueFor(int queueId);
    void addQuads(const QuadCommand* command);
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
    std::vector<TexturedQuad> quadBuffer_;
    std::vector<uint16_t> indexBuffer_;
    std::vector<BatchSegment> batchSegments_;
    GLuint buffers_[2] = {0, 0};  // vertex, index
    int batchedQuadCount_ = 0;
    bool buffersReady_ = false;
};

}  // namespace vn
