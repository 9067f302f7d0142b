#include "engine/runtime/MatrixStack.h"

#include "engine/runtime/Log.h"

namespace vn {

MatrixStack& MatrixStack::get(MatrixMode mode)
{
    static MatrixStack modelView;
    static MatrixStack projection;
    static MatrixStack texture;
    switch (mode) {
    case MatrixMode::projection:
        return projection;
    case MatrixMode::texture:
        return texture;
    case MatrixMode::modelView:
    default:
        return modelView;
    }
}

MatrixStack::MatrixStack()
{
    stack_.reserve(initialCapacity);
    stack_.emplace_back();
}

void MatrixStack::push()
{
    if (stack_.size() == stack_.capacity())
        stack_.reserve(stack_.capacity() + growth);
    stack_.push_back(stack_.back());
}

void MatrixStack::pop()
{
    if (stack_.size() <= 1) {
        engineLog("MatrixStack: pop refused, only the bottom matrix is left");
        return;
    }
    stack_.pop_back();
}

void MatrixStack::loadIdentity() { stack_.back() = Matrix4::identity(); }

void MatrixStack::load(const Matrix4& m) { stack_.back() = m; }

void MatrixStack::multiply(const Matrix4& m) { stack_.back() = Matrix4::multiply(stack_.back(), m); }

void MatrixStack::reset()
{
    stack_.clear();
    stack_.emplace_back();
}

}  // namespace vn
