/*
 * Collects commands into queues and draws them in key order, merging neighbouring quads of equal
 * material. Quads go into frameQuads_, one growing array per frame; queue entries refer to them by
 * offset, batch segments by pointer, and drawBatch uploads them. render walks the queues with its
 * own stack, so a group command suspends its queue until the group's queue is drawn. render and
 * clean both end in resetFrame, which empties the queues and starts a new frame number.
 * setupBuffers must come before render, which otherwise discards what was queued.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstring>

#include "engine/render/CustomCommand.h"
#include "engine/render/GLCalls.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/GroupCommand.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/VertexTransform.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"

namespace vn {

uint32_t drawCallCounter = 0;

namespace {
constexpr GLsizei vertexStride = sizeof(TexturedVertex);
constexpr std::size_t quadBytes = sizeof(TexturedQuad);
constexpr std::size_t indexBytesPerQuad = Renderer::indicesPerQuad * sizeof(GLuint);

// Looked up once: every queued quad command reads its top.
MatrixStack& projectionStack()
{
    static MatrixStack& stack = MatrixStack::get(MatrixMode::projection);
    return stack;
}

// The index buffer's contents for `quads` quads: for quad i, 4i, 4i+1, 4i+2, 4i+3, 4i+2, 4i+1.
std::vector<GLuint> quadIndices(int quads)
{
    std::vector<GLuint> indices(static_cast<std::size_t>(quads) * Renderer::indicesPerQuad);
    for (int i = 0; i < quads; ++i) {
        // Quad 2 gives 8, 9, 10 and 11, 10, 9. The second triangle runs along the shared edge in
        // the opposite direction, which gives both the same winding.
        const auto base = static_cast<GLuint>(i) * 4;
        GLuint* index = &indices[static_cast<std::size_t>(i) * Renderer::indicesPerQuad];
        index[0] = base;
        index[1] = base + 1;
        index[2] = base + 2;
        index[3] = base + 3;
        index[4] = base + 2;
        index[5] = base + 1;
    }
    return indices;
}
} // namespace

// A limit below 1 is raised to 1: with no room in a batch, the loop in gatherQuads would never
// end.
Renderer::Renderer(int maxQuadsPerDraw) : renderQueues_(1), maxQuadsPerDraw_(std::max(1, maxQuadsPerDraw))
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
    gl::genBuffers(2, buffers_);
    // Starts small; drawBatch enlarges the buffers when a batch needs more.
    reserveBufferQuads(std::min(initialQuads, maxQuadsPerDraw_));
    VN_CHECK_GL_ERROR();
    buffersReady_ = true;
}

void Renderer::reserveBufferQuads(int quads)
{
    if (quads <= bufferQuads_)
        return;
    // Doubling keeps a frame that grows a little every time from resizing every time.
    const int grown = bufferQuads_ > 0
                          ? static_cast<int>(std::min<int64_t>(int64_t{bufferQuads_} * 2, maxQuadsPerDraw_))
                          : quads;
    // With room for 100 quads, a request for 120 makes 200, or 150 if that is the draw limit.
    // Callers never ask for more than the limit, so the result stays within it.
    const int room = std::max(quads, grown);
    const std::vector<GLuint> indices = quadIndices(room);
    gl::bindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    // Replaces the storage and loses its contents, so this has to happen before a batch is
    // uploaded, never between upload and draw.
    gl::bufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadBytes * static_cast<std::size_t>(room)),
                   nullptr, GL_DYNAMIC_DRAW);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
    gl::bufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLuint) * indices.size()),
                   indices.data(), GL_STATIC_DRAW);
    gl::bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    bufferQuads_ = room;
}

Renderer::RenderQueue& Renderer::queueFor(int queueId)
{
    // Needs an ID of 0 or more, since a negative one would turn into an enormous size. Growing may
    // move the queues, so a reference from an earlier call must not be used after another one.
    if (static_cast<std::size_t>(queueId) >= renderQueues_.size())
        renderQueues_.resize(static_cast<std::size_t>(queueId) + 1);
    return renderQueues_[static_cast<std::size_t>(queueId)];
}

std::size_t Renderer::queuedCommandCount(int queueId) const
{
    if (queueId < 0 || static_cast<std::size_t>(queueId) >= renderQueues_.size())
        return 0;
    // Counts commands, not entries: queueFrameQuads can fold several commands into one entry.
    return renderQueues_[static_cast<std::size_t>(queueId)].commandCount;
}

void Renderer::addCommand(RenderCommand* command)
{
    if (!command) {
        engineLog("Renderer: addCommand ignored a null command");
        return;
    }
    // Comes first because the entry copies the key, and for quads the material ID, that this
    // computes.
    command->generateSortKey();
    // Starts out marked as having no quads in the frame's array. A quad entry that keeps this mark
    // draws nothing and is reported by gatherQuads.
    QueueEntry entry{command->sortKey(), command, QueueEntry::ownQuads, 0, 1, {}};
    if (command->commandType() == RenderCommand::Type::QUAD) {
        auto* quadCommand = static_cast<QuadCommand*>(command);
        if (quadCommand->quadsHeldByRenderer()) {
            // Queued before through addQuadCommand in this frame: the quads are still held
            // here. Held for an earlier frame, or by another renderer, it has none to give.
            if (holdsThisFrame(quadCommand)) {
                entry.frameOffset = quadCommand->heldOffset_;
                entry.quadCount = quadCommand->quadCount();
                entry.material = quadCommand->material();
            }
        } else {
            // The command's own quads, copied while they are still at hand from its init:
            // the frame's quads lie in one block, which the draw uploads as it is, and a
            // command queued twice with an init between draws each version. None is taken
            // now too, so that an init or an addQuadCommand later in the frame does not
            // change what this queueing draws.
            const auto count = static_cast<std::size_t>(quadCommand->quadCount());
            TexturedQuad* out = appendFrameQuads(count);
            if (count > 0)
                std::memcpy(out, quadCommand->quads(), quadBytes * count);
            // Passed on as an offset because a later append may move the array and leave pointers
            // dangling.
            queueFrameQuads(quadCommand, static_cast<std::size_t>(out - frameQuads_.data()),
                            quadCommand->quadCount());
            // queueFrameQuads has already queued and counted the command; going on would do both
            // twice.
            return;
        }
    }
    RenderQueue& queue = queueFor(commandGroupStack_.back());
    queue.entries.push_back(entry);
    ++queue.commandCount;
}

void Renderer::addQuadCommand(QuadCommand* command, int32_t viewport, int32_t depth, GLuint textureId,
                              GLProgram* shader, const BlendFactors& blend, const TexturedQuad* quads,
                              int32_t quadCount, const Matrix4& modelView)
{
    // The quads are transformed straight into the frame's array. The source must not lie in that
    // array itself, as reserving room may move it before the source is read. A null result means
    // no command or no quads, and nothing is left to write.
    TexturedQuad* out =
        reserveQuadCommand(command, viewport, depth, textureId, shader, blend,
                           QuadCommand::checkedQuadCount(quads, quadCount), modelView, &projected_);
    if (out)
        VertexTransform::transformQuads(projected_, quads, out, command->quadCount());
}

TexturedQuad* Renderer::reserveQuadCommand(QuadCommand* command, int32_t viewport, int32_t depth,
                                           GLuint textureId, GLProgram* shader, const BlendFactors& blend,
                                           int32_t quadCount, const Matrix4& modelView, Matrix4* projected)
{
    if (!command) {
        engineLog("Renderer: a null quad command was ignored");
        return nullptr;
    }
    command->setMaterial(viewport, depth, textureId, shader, blend);
    // Passing no quads makes the check refuse and log the negative count and answer 0. A positive
    // count is taken as it is, because here the caller writes the quads afterwards.
    if (quadCount < 0)
        quadCount = QuadCommand::checkedQuadCount(nullptr, quadCount);
    const auto count = static_cast<std::size_t>(quadCount);
    // The room is uninitialised or holds old quads, and the pointer lasts only until the next
    // append. The caller has to write all of its quads before queueing another quad command.
    TexturedQuad* out = appendFrameQuads(count);
    VertexTransform::multiply(projectionStack().top(), modelView, false, *projected);
    const std::size_t offset = static_cast<std::size_t>(out - frameQuads_.data());
    command->quadCount_ = quadCount;
    command->holder_ = this;
    command->heldFrame_ = frame_;
    command->heldOffset_ = offset;
    // Has to stand between setMaterial, whose fields it reads, and queueFrameQuads, which compares
    // the resulting key and material ID with the previous entry.
    command->generateSortKey();
    queueFrameQuads(command, offset, quadCount);
    return count > 0 ? out : nullptr;
}

TexturedQuad* Renderer::appendFrameQuads(std::size_t count)
{
    // The vector's size serves as capacity, and frameQuadCount_ says how much is in use. With 90
    // of 100 slots used, asking for 20 grows it to max(110, 200) = 200.
    if (frameQuads_.size() - frameQuadCount_ < count)
        frameQuads_.resize(std::max(frameQuadCount_ + count, frameQuads_.size() * 2));
    TexturedQuad* out = frameQuads_.data() + frameQuadCount_;
    frameQuadCount_ += count;
    return out;
}

void Renderer::queueFrameQuads(QuadCommand* command, std::size_t offset, int32_t quadCount)
{
    RenderQueue& queue = queueFor(commandGroupStack_.back());
    ++queue.commandCount;
    // An entry of 4 quads at offset 10 absorbs a command whose quads start at 14, if key and
    // material agree. Equal keys are required because sorting could otherwise separate the two.
    // Commands without quads get an entry of their own.
    if (!queue.entries.empty() && quadCount > 0) {
        QueueEntry& last = queue.entries.back();
        if (last.frameOffset != QueueEntry::ownQuads && last.quadCount > 0 &&
            last.frameOffset + static_cast<std::size_t>(last.quadCount) == offset &&
            last.sortKey == command->sortKey() && last.material.id == command->materialId()) {
            last.quadCount += quadCount;
            ++last.commandCount;
            return;
        }
    }
    queue.entries.push_back({command->sortKey(), command, offset, quadCount, 1, command->material()});
}

const TexturedQuad* Renderer::queuedQuads(const QuadCommand* command) const
{
    if (!command)
        return nullptr;
    if (!command->quadsHeldByRenderer())
        return command->quads();
    if (!holdsThisFrame(command) || command->quadCount_ <= 0)
        return nullptr;
    // Valid only until more quads are queued, which may move the array.
    return &frameQuads_[command->heldOffset_];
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
    // The last ID has to stay, since addCommand reads the top of this stack without checking for
    // an empty one.
    if (commandGroupStack_.size() <= 1) {
        engineLog("Renderer: popGroup refused, only the main queue is left");
        return;
    }
    commandGroupStack_.pop_back();
}

void Renderer::render()
{
    if (buffersReady_) {
        // The sort is stable, so commands of equal key draw in the order they were queued.
        // Commands that callbacks add during the walk come after this sort and are taken in order
        // of arrival.
        const auto keyLess = [](const QueueEntry& a, const QueueEntry& b) { return a.sortKey < b.sortKey; };
        for (RenderQueue& queue : renderQueues_) {
            // Most frames arrive in key order already (one depth for most nodes).
            if (!std::is_sorted(queue.entries.begin(), queue.entries.end(), keyLess))
                std::stable_sort(queue.entries.begin(), queue.entries.end(), keyLess);
        }

        while (!renderStack_.empty()) {
            const int queueId = renderStack_.back().queueId;
            const int start = renderStack_.back().nextIndex;
            firstCommandIndex_ = lastCommandIndex_ = start;
            bool descended = false;

            // Indexed anew each step: a callback may add commands or queues while we walk.
            for (int i = start; static_cast<std::size_t>(i) < queueFor(queueId).entries.size(); ++i) {
                lastCommandIndex_ = i;
                renderStack_.back().nextIndex = i;
                // A copy, because a callback that adds commands may move the entries while this
                // one is still in use.
                const QueueEntry entry = queueFor(queueId).entries[static_cast<std::size_t>(i)];
                RenderCommand* command = entry.command;
                switch (command->commandType()) {
                case RenderCommand::Type::QUAD:
                    gatherQuads(entry);
                    break;
                case RenderCommand::Type::CUSTOM:
                    // Keeps the drawing order, and also empties the segments before foreign code
                    // runs: they point into frameQuads_, which moves if the callback queues quads.
                    drawBatch();
                    // The callback may change GL state behind the renderer's back, so the next
                    // batch must set its material anew even if it equals the last one.
                    hasLastMaterial_ = false;
                    lastMaterialId_ = 0;
                    static_cast<CustomCommand*>(command)->execute();
                    break;
                case RenderCommand::Type::GROUP: {
                    drawBatch();
                    hasLastMaterial_ = false;
                    lastMaterialId_ = 0;
                    const int groupQueue = static_cast<GroupCommand*>(command)->queueId();
                    // Entering a queue that is still on the stack would never end, for example
                    // when queue 2 holds a group for 3 and queue 3 one for 2. A queue already
                    // finished is off the stack and may be drawn again by a second group command.
                    const bool cycle = std::any_of(
                        renderStack_.begin(), renderStack_.end(),
                        [groupQueue](const RenderStackElement& e) { return e.queueId == groupQueue; });
                    if (cycle) {
                        engineLog("Renderer: group command of queue %d skipped, it lies inside that queue",
                                  groupQueue);
                        break;
                    }
                    // Saved before the push, so that this queue resumes behind the group command
                    // instead of entering the group again.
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
                // The breaks above leave only the switch; this one leaves the walk.
                if (descended)
                    break;
            }
            // A batch never spans two queues: whatever was gathered is drawn before the walk moves
            // into a group or returns from one.
            drawBatch();
            // A queue just entered for a group stays on the stack and is drawn next pass.
            if (!descended)
                renderStack_.pop_back();
        }
    }
    resetFrame();
}

void Renderer::clean()
{
    // Drops everything queued without drawing it.
    resetFrame();
}

void Renderer::resetFrame()
{
    for (RenderQueue& queue : renderQueues_) {
        queue.entries.clear();
        queue.commandCount = 0;
    }
    renderStack_.clear();
    // Queue 0 is the root from which the next render starts.
    renderStack_.push_back({0, 0});
    batchSegments_.clear();
    batchedQuadCount_ = 0;
    firstCommandIndex_ = lastCommandIndex_ = 0;
    lastMaterialId_ = 0;
    hasLastMaterial_ = false;
    // Only marks the quads as unused; the array keeps its size for the next frame.
    frameQuadCount_ = 0;
    // Offsets that commands still hold belong to the old number, so those commands no longer count
    // as held in this frame.
    ++frame_;
}

void Renderer::gatherQuads(const QueueEntry& entry)
{
    if (entry.frameOffset == QueueEntry::ownQuads) {
        // Held for an earlier frame (queued again without being filled again): gone now.
        engineLog("Renderer: a quad command queued again without new quads draws nothing (texture %u)",
                  static_cast<const QuadCommand*>(entry.command)->textureId());
        return;
    }
    int remaining = entry.quadCount;
    if (remaining <= 0)
        return;
    // Indexed only now: an entry without quads may start at the end of the frame's quads.
    const TexturedQuad* source = &frameQuads_[entry.frameOffset];
    // Draws early so that a command which fits one batch is not split: with a limit of 100 and 90
    // gathered, 20 more start a new batch. A command of 250 makes batches of 100 and 100, and its
    // last 50 stay open for later commands.
    if (batchedQuadCount_ + remaining > maxQuadsPerDraw_)
        drawBatch();
    // A command larger than the batch buffer is spread over several batches.
    while (remaining > 0) {
        const int room = maxQuadsPerDraw_ - batchedQuadCount_;
        if (room == 0) {
            drawBatch();
            continue;
        }
        const int take = std::min(remaining, room);
        appendSegment(entry.material, source, take);
        source += take;
        remaining -= take;
    }
}

void Renderer::appendSegment(const QuadCommand::Material& material, const TexturedQuad* quads, int quadCount)
{
    // Segments borrow the quads instead of copying them, so frameQuads_ must not grow until
    // drawBatch has cleared the list.
    batchedQuadCount_ += quadCount;
    if (!batchSegments_.empty()) {
        BatchSegment& last = batchSegments_.back();
        // One material and the next quads in memory: the same stretch (no state to change
        // between them, and no copy needed to upload them together).
        if (last.material.id == material.id && last.quads + last.quadCount == quads) {
            last.quadCount += quadCount;
            return;
        }
    }
    batchSegments_.push_back({material, quads, quadCount});
}

const TexturedQuad* Renderer::batchQuads()
{
    // Only adjacency in memory counts here; the materials may differ. Sorting can bring quads
    // together out of memory order, and then they are copied into one block, in drawing order.
    // Needs at least one segment.
    bool oneBlock = true;
    for (std::size_t i = 1; i < batchSegments_.size() && oneBlock; ++i)
        oneBlock = batchSegments_[i - 1].quads + batchSegments_[i - 1].quadCount == batchSegments_[i].quads;
    if (oneBlock)
        return batchSegments_.front().quads;
    if (gatherBuffer_.size() < static_cast<std::size_t>(batchedQuadCount_))
        gatherBuffer_.resize(static_cast<std::size_t>(batchedQuadCount_));
    TexturedQuad* out = gatherBuffer_.data();
    for (const BatchSegment& segment : batchSegments_) {
        std::memcpy(out, segment.quads, quadBytes * static_cast<std::size_t>(segment.quadCount));
        out += segment.quadCount;
    }
    return gatherBuffer_.data();
}

void Renderer::drawBatch()
{
    // Leaves GL state and the remembered material alone, so an empty batch does not force the next
    // one to set its material again.
    if (batchedQuadCount_ == 0) {
        firstCommandIndex_ = lastCommandIndex_;
        return;
    }
    // Goes before the binding below, because growing the buffers replaces their storage and ends
    // with both unbound.
    reserveBufferQuads(batchedQuadCount_);
    gl::bindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    gl::bufferSubData(GL_ARRAY_BUFFER, 0,
                      static_cast<GLsizeiptr>(quadBytes * static_cast<std::size_t>(batchedQuadCount_)),
                      batchQuads());
    // The attribute pointers refer to the buffer bound at the time of the call, so they must
    // follow its binding; their last argument is then a byte offset into it. Colour bytes are
    // normalised, 255 becoming 1.0.
    GLStateCache::enableVertexAttributes(ATTRIB_POS_COLOR_TEX);
    gl::vertexAttribPointer(GLProgram::vertexAttribPosition, 3, GL_FLOAT, GL_FALSE, vertexStride,
                            reinterpret_cast<const void*>(offsetof(TexturedVertex, vertices)));
    gl::vertexAttribPointer(GLProgram::vertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, vertexStride,
                            reinterpret_cast<const void*>(offsetof(TexturedVertex, colors)));
    gl::vertexAttribPointer(GLProgram::vertexAttribTexCoords, 2, GL_FLOAT, GL_FALSE, vertexStride,
                            reinterpret_cast<const void*>(offsetof(TexturedVertex, texCoords)));
    gl::bindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);

    // Segments of 3 and 2 quads with material A and then 4 with B make two draws: 5 quads from
    // quad 0, then 4 from quad 5.
    int runStart = 0;
    int runLength = 0;
    for (const BatchSegment& segment : batchSegments_) {
        const uint32_t material = segment.material.id;
        // The remembered material outlives the batch, so a following batch of the same material
        // skips use(). The flag is needed because 0 is a possible ID.
        if (!hasLastMaterial_ || material != lastMaterialId_) {
            // The pending run has to be drawn while its own material is still set.
            if (runLength > 0) {
                drawRun(runStart, runLength);
                runStart += runLength;
                runLength = 0;
            }
            segment.material.use();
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
    // With an index buffer bound, the pointer argument is a byte offset into it, here the indices
    // of the run's first quad.
    gl::drawElements(GL_TRIANGLES, static_cast<GLsizei>(runLength * indicesPerQuad), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<std::size_t>(runStart) * indexBytesPerQuad));
    ++drawCallCounter;
}

} // namespace vn
