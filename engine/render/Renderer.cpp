#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstring>

#include "engine/render/CustomCommand.h"
#include "engine/render/GLCalls.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/GroupCommand.h"
#include "engine/render/QuadCommand.h"
#include "engine/runtime/Log.h"

namespace vn {

uint32_t drawCallCounter = 0;

namespace {
constexpr GLsizei vertexStride = sizeof(TexturedVertex);
constexpr std::size_t quadBytes = sizeof(TexturedQuad);
constexpr std::size_t indexBytesPerQuad = Renderer::indicesPerQuad * sizeof(uint16_t);

bool sortKeyLess(const RenderCommand* a, const RenderCommand* b) { return a->sortKey() < b->sortKey(); }
}  // namespace

Renderer::Renderer()
    : renderQueues_(1), quadBuffer_(maxQuads), indexBuffer_(maxIndices)
{
    batchSegments_.reserve(256);
}

Renderer::~Renderer()
{
    if (buffersReady_)
        gl::deleteBuffers(2, buffers_);
}

void Renderer::setupBuffers()
{
    if (buffersReady_)
        return;
    for (int i = 0; i < maxQuads; ++i) {
        const auto base = static_cast<uint16_t>(i * 4);
        uint16_t* index = &indexBuffer_[static_cast<std::size_t>(i) * indicesPerQuad];
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 3;
        index[4] = base + 2;
        index[5] = base + 1;
    }
    gl::genBuffers(2, buffers_);
    gl::bindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    gl::bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadBytes * quadBuffer_.size()), quadBuffer_.data(),
                   GL_DYNAMIC_DRAW);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    gl::bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint16_t) * indexBuffer_.size()),
                   indexBuffer_.data(), GL_STATIC_DRAW);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    VN_CHECK_GL_ERROR();
    buffersReady_ = true;
}

Renderer::RenderQueue& Renderer::queueFor(int queueId)
{
    if (static_cast<std::size_t>(queueId) >= renderQueues_.size())
        renderQueues_.resize(static_cast<std::size_t>(queueId) + 1);
    return renderQueues_[static_cast<std::size_t>(queueId)];
}

std::size_t Renderer::queuedCommandCount(int queueId) const
{
    if (queueId < 0 || static_cast<std::size_t>(queueId) >= renderQueues_.size())
        return 0;
    return renderQueues_[static_cast<std::size_t>(queueId)].size();
}

void Renderer::addCommand(RenderCommand* command)
{
    if (!command) {
        engineLog("Renderer: addCommand ignored a null command");
        return;
    }
    command->generateSortKey();
    queueFor(commandGroupStack_.back()).push_back(command);
}

void Renderer::pushGroup(int queueId)
{
    if (queueId < 0) {
        engineLog("Renderer: pushGroup refused the queue ID %d", queueId);
        return;
    }
    commandGroupStack_.push_back(queueId);
}

void Renderer::popGroup()
{
    if (commandGroupStack_.size() <= 1) {
        engineLog("Renderer: popGroup refused, only the main queue is left");
        return;
    }
    commandGroupStack_.pop_back();
}

void Renderer::render()
{
    if (buffersReady_) {
        for (RenderQueue& queue : renderQueues_) {
            // Most frames arrive in key order already (one depth for most nodes).
            if (!std::is_sorted(queue.begin(), queue.end(), sortKeyLess))
                std::stable_sort(queue.begin(), queue.end(), sortKeyLess);
        }

        while (!renderStack_.empty()) {
            const int queueId = renderStack_.back().queueId;
            const int start = renderStack_.back().nextIndex;
            firstCommandIndex_ = lastCommandIndex_ = start;
            bool descended = false;

            // Indexed anew each step: a callback may add commands or queues while we walk.
            for (int i = start; static_cast<std::size_t>(i) < queueFor(queueId).size(); ++i) {
                lastCommandIndex_ = i;
                renderStack_.back().nextIndex = i;
                RenderCommand* command = queueFor(queueId)[static_cast<std::size_t>(i)];
                switch (command->commandType()) {
                case RenderCommand::Type::QUAD:
                    addQuads(static_cast<const QuadCommand*>(command));
                    break;
                case RenderCommand::Type::CUSTOM:
                    drawBatch();
                    hasLastMaterial_ = false;
                    lastMaterialId_ = 0;
                    static_cast<CustomCommand*>(command)->execute();
                    break;
                case RenderCommand::Type::GROUP: {
                    drawBatch();
                    hasLastMaterial_ = false;
                    lastMaterialId_ = 0;
                    const int groupQueue = static_cast<GroupCommand*>(command)->queueId();
                    const bool cycle =
                        std::any_of(renderStack_.begin(), renderStack_.end(),
                                    [groupQueue](const RenderStackElement& e) { return e.queueId == groupQueue; });
                    if (cycle) {
                        engineLog("Renderer: group command of queue %d skipped, it lies inside that queue",
                                  groupQueue);
                        break;
                    }
                    renderStack_.back().nextIndex = i + 1;
                    renderStack_.push_back({groupQueue, 0});
                    descended = true;
                    break;
                }
                default:
                    drawBatch();
                    hasLastMaterial_ = false;
                    lastMaterialId_ = 0;
                    break;
                }
                if (descended)
                    break;
            }
            drawBatch();
            // A queue just entered for a group stays on the stack and is drawn next pass.
            if (!descended)
                renderStack_.pop_back();
        }
    }
    resetFrame();
}

void Renderer::clean() { resetFrame(); }

void Renderer::resetFrame()
{
    for (RenderQueue& queue : renderQueues_)
        queue.clear();
    renderStack_.clear();
    renderStack_.push_back({0, 0});
    batchSegments_.clear();
    batchedQuadCount_ = 0;
    firstCommandIndex_ = lastCommandIndex_ = 0;
    lastMaterialId_ = 0;
    hasLastMaterial_ = false;
}

void Renderer::addQuads(const QuadCommand* command)
{
    int remaining = command->quadCount();
    if (remaining <= 0)
        return;
    if (batchedQuadCount_ + remaining > maxQuads)
        drawBatch();
    const TexturedQuad* source = command->quads();
    // A command larger than the batch buffer is spread over several batches.
    while (remaining > 0) {
        const int room = maxQuads - batchedQuadCount_;
        if (room == 0) {
            drawBatch();
            continue;
        }
        const int take = std::min(remaining, room);
        std::memcpy(&quadBuffer_[static_cast<std::size_t>(batchedQuadCount_)], source,
                    quadBytes * static_cast<std::size_t>(take));
        batchSegments_.push_back({command, take});
        batchedQuadCount_ += take;
        source += take;
        remaining -= take;
    }
}

void Renderer::drawBatch()
{
    if (batchedQuadCount_ == 0) {
        firstCommandIndex_ = lastCommandIndex_;
        return;
    }
    gl::bindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    gl::bufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(quadBytes * batchedQuadCount_), quadBuffer_.data());
    GLStateCache::enableVertexAttributes(ATTRIB_POS_COLOR_TEX);
    gl::vertexAttribPointer(GLProgram::vertexAttribPosition, 3, GL_FLOAT, GL_FALSE, vertexStride,
                            reinterpret_cast<const void*>(offsetof(TexturedVertex, vertices)));
    gl::vertexAttribPointer(GLProgram::vertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, vertexStride,
                            reinterpret_cast<const void*>(offsetof(TexturedVertex, colors)));
    gl::vertexAttribPointer(GLProgram::vertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, vertexStride,
                            reinterpret_cast<const void*>(offsetof(TexturedVertex, texCoords)));
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);

    int runStart = 0;
    int runLength = 0;
    for (const BatchSegment& segment : batchSegments_) {
        const uint32_t material = segment.command->materialId();
        if (!hasLastMaterial_ || material != lastMaterialId_) {
            if (runLength > 0) {
                drawRun(runStart, runLength);
                runStart += runLength;
                runLength = 0;
            }
            segment.command->useMaterial();
            lastMaterialId_ = material;
            hasLastMaterial_ = true;
        }
        runLength += segment.quadCount;
    }
    if (runLength > 0)
        drawRun(runStart, runLength);

    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    VN_CHECK_GL_ERROR();
    batchSegments_.clear();
    batchedQuadCount_ = 0;
    firstCommandIndex_ = lastCommandIndex_;
}

void Renderer::drawRun(int runStart, int runLength)
{
    gl::drawElements(GL_TRIANGLES, static_cast<GLsizei>(runLength * indicesPerQuad), GL_UNSIGNED_SHORT,
                     reinterpret_cast<const void*>(static_cast<std::size_t>(runStart) * indexBytesPerQuad));
    ++drawCallCounter;
}

}  // namespace vn
