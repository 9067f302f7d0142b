// vn::RenderCommand: the base of what nodes hand to the renderer during a visit. A command is
// a member of the node that fills it; the renderer only keeps a pointer to it until the end
// of the frame's render, so the node must outlive that. Main thread only.
// A bare RenderCommand has the unknown type: the renderer ends the current batch at it and
// otherwise ignores it.
#pragma once

#include <cstdint>

namespace vn {

class RenderCommand {
public:
    enum class Type : int32_t { QUAD = 0, CUSTOM = 1, GROUP = 2, UNKNOWN = 3 };

    RenderCommand() = default;
    virtual ~RenderCommand() = default;

    // Computes sortKey() from the command's viewport and depth; the renderer calls it in
    // addCommand, after the owner has initialised the command.
    virtual void generateSortKey() { sortKey_ = makeSortKey(viewport_, depth_); }
    // Non-virtual: the sort reads it for every comparison.
    int64_t sortKey() const { return sortKey_; }
    Type commandType() const { return type_; }
    int32_t viewport() const { return viewport_; }
    int32_t depth() const { return depth_; }

    // High 32 bits: ((depth | viewport << 25) << 4) | 0x10000000 in 32-bit arithmetic; low
    // 32 bits 0. Compared as signed: with viewport 0 the key orders by depth, negative first,
    // for depths in [-2^24, 2^24).
    static int64_t makeSortKey(int32_t viewport, int32_t depth)
    {
        const uint32_t high =
            ((static_cast<uint32_t>(depth) | (static_cast<uint32_t>(viewport) << 25)) << 4) | 0x10000000u;
        return static_cast<int64_t>(static_cast<uint64_t>(high) << 32);
    }

protected:
    explicit RenderCommand(Type type) : type_(type) {}

    int64_t sortKey_ = 0;
    Type type_ = Type::UNKNOWN;
    int32_t viewport_ = 0;
    int32_t depth_ = 0;
};

} // namespace vn
