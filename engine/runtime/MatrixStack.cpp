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

void MatrixStack::growAndPush(const Matrix4& m)
{
    const Matrix4 copy = m; // m may live in the block that reserve frees
    stack_.reserve(stack_.capacity() + growth);
    stack_.push_back(copy);
}

void MatrixStack::refusePop()
{
    engineLog("MatrixStack: pop refused, only the bottom matrix is left");
}

void MatrixStack::loadIdentity()
{
    stack_.back() = Matrix4::identity();
}

void MatrixStack::load(const Matrix4& m)
{
    stack_.back() = m;
}

void MatrixStack::multiply(const Matrix4& m)
{
    stack_.back() = Matrix4::multiply(stack_.back(), m);
}

void MatrixStack::reset()
{
    stack_.clear();
    stack_.emplace_back();
}

} // namespace vn
