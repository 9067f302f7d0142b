// The engine's three matrix stacks (model-view, projection, texture), selected by the
// OpenGL matrix-mode numbers. Created on first use with one identity matrix each; main
// thread only. Nodes push and pop the model-view stack while they are visited.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/runtime/Matrix4.h"

namespace vn {

enum class MatrixMode : unsigned {
    modelView = 0x1700,  // GL_MODELVIEW
    projection = 0x1701, // GL_PROJECTION
    texture = 0x1702,    // GL_TEXTURE
};

class MatrixStack {
public:
    static constexpr std::size_t initialCapacity = 30; // matrices reserved up front
    static constexpr std::size_t growth = 50;          // matrices added each time the stack fills up

    // The engine-wide stack for the mode; an unknown mode number answers the model-view stack.
    static MatrixStack& get(MatrixMode mode);
    static MatrixStack& get(unsigned modeNumber) { return get(static_cast<MatrixMode>(modeNumber)); }

    MatrixStack();
    MatrixStack(const MatrixStack&) = delete;
    MatrixStack& operator=(const MatrixStack&) = delete;

    // push, push(m), pushReference, pop and top run for every node of every visit, so they
    // are inline.
    void push() { push(top()); } // duplicates the top
    // Pushes a copy of m as the new top: what push() followed by load(m) does, with one copy.
    void push(const Matrix4& m)
    {
        if (depth_ == capacity_) {
            growAndPush(m);
            return;
        }
        own_[depth_] = m;
        tops_[depth_] = &own_[depth_];
        ++depth_;
    }
    // Pushes m itself, not a copy: a visit pushes the matrix it keeps in the node. Whoever
    // changes or frees such a matrix while it may still be on the stack calls detach first;
    // load and multiply change the stack's own copy, never m.
    void pushReference(const Matrix4& m)
    {
        if (depth_ == capacity_)
            grow();
        tops_[depth_++] = &m;
    }
    // Refuses (with a log line) to pop the last matrix.
    void pop()
    {
        if (depth_ <= 1) {
            refusePop();
            return;
        }
        --depth_;
    }
    // Every level that shows m itself (pushReference) takes a copy of it.
    void detach(const Matrix4* m)
    {
        for (std::size_t k = 0; k < depth_; ++k) {
            if (tops_[k] == m) {
                own_[k] = *m;
                tops_[k] = &own_[k];
            }
        }
    }
    void loadIdentity();
    void load(const Matrix4& m);
    void multiply(const Matrix4& m); // top = top × m
    const Matrix4& top() const { return *tops_[depth_ - 1]; }
    std::size_t depth() const { return depth_; }
    std::size_t capacity() const { return capacity_; }

    // Back to one identity matrix (used when the GL state is reset).
    void reset();

private:
    // Makes room for `growth` more matrices; the levels that show the stack's own copies
    // follow them into the new block.
    void grow();
    void growAndPush(const Matrix4& m); // grow, then push m (which may be the old top)
    void refusePop();                   // logs the refused pop

    // Level k shows *tops_[k]: its own copy own_[k], or a matrix pushed by reference.
    std::unique_ptr<Matrix4[]> own_;
    std::unique_ptr<const Matrix4*[]> tops_;
    std::size_t depth_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace vn
