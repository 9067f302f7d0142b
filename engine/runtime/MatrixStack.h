// The engine's three matrix stacks (model-view, projection, texture), selected by the
// OpenGL matrix-mode numbers. Created on first use with one identity matrix each; main
// thread only. Nodes push and pop the model-view stack while they are visited.
#pragma once

#include <vector>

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

    // push, push(m), pop and top run for every node of every visit, so they are inline.
    void push() { push(stack_.back()); } // duplicates the top
    // Pushes m as the new top: what push() followed by load(m) does, with one copy.
    void push(const Matrix4& m)
    {
        if (stack_.size() == stack_.capacity())
            growAndPush(m);
        else
            stack_.push_back(m);
    }
    // Refuses (with a log line) to pop the last matrix.
    void pop()
    {
        if (stack_.size() <= 1) {
            refusePop();
            return;
        }
        stack_.pop_back();
    }
    void loadIdentity();
    void load(const Matrix4& m);
    void multiply(const Matrix4& m); // top = top × m
    const Matrix4& top() const { return stack_.back(); }
    std::size_t depth() const { return stack_.size(); }
    std::size_t capacity() const { return stack_.capacity(); }

    // Back to one identity matrix (used when the GL state is reset).
    void reset();

private:
    // Makes room for `growth` more matrices, then pushes m (which may be the old top).
    void growAndPush(const Matrix4& m);
    void refusePop(); // logs the refused pop

    std::vector<Matrix4> stack_;
};

} // namespace vn
