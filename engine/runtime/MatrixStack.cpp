/*
 * Keeps for each level a pointer to the matrix it shows, either the stack's own copy or one that a
 * caller pushed by reference. Changes to the top go through load, which writes the own copy and
 * points the level at it, so a caller's matrix is never modified. At least one level remains at
 * all times, which lets top() work without a check.
 */
#include "engine/runtime/MatrixStack.h"

#include "engine/runtime/Log.h"

namespace vn {

MatrixStack& MatrixStack::get(MatrixMode mode)
{
    // Never destroyed: nodes freed at exit, after static destructors ran, still detach
    // their matrices from the model-view stack.
    static MatrixStack* const modelView = new MatrixStack;
    static MatrixStack* const projection = new MatrixStack;
    static MatrixStack* const texture = new MatrixStack;
    switch (mode) {
    case MatrixMode::projection:
        return *projection;
    case MatrixMode::texture:
        return *texture;
    case MatrixMode::modelView:
    default:
        return *modelView;
    }
}

MatrixStack::MatrixStack()
    : own_(new Matrix4[initialCapacity]), tops_(new const Matrix4*[initialCapacity]),
      capacity_(initialCapacity)
{
    reset();
}

void MatrixStack::grow()
{
    const std::size_t capacity = capacity_ + growth;
    std::unique_ptr<Matrix4[]> own(new Matrix4[capacity]);
    std::unique_ptr<const Matrix4*[]> tops(new const Matrix4*[capacity]);
    for (std::size_t k = 0; k < depth_; ++k) {
        own[k] = own_[k];
        // A pointer into the old block would dangle once that is freed, so it moves to the new
        // one; a caller's matrix stays where it is.
        tops[k] = tops_[k] == &own_[k] ? &own[k] : tops_[k];
    }
    own_ = std::move(own);
    tops_ = std::move(tops);
    capacity_ = capacity;
}

void MatrixStack::growAndPush(const Matrix4& m)
{
    const Matrix4 copy = m; // m may live in the block that grow frees
    grow();
    push(copy);
}

void MatrixStack::refusePop()
{
    engineLog("MatrixStack: pop refused, only the bottom matrix is left");
}

void MatrixStack::loadIdentity()
{
    load(Matrix4::identity());
}

void MatrixStack::load(const Matrix4& m)
{
    const std::size_t k = depth_ - 1;
    own_[k] = m;
    tops_[k] = &own_[k];
}

void MatrixStack::multiply(const Matrix4& m)
{
    // The product is complete before load overwrites the level that top() reads from.
    load(Matrix4::multiply(top(), m));
}

void MatrixStack::reset()
{
    // Level 0 may show a caller's matrix, so its pointer is set again too. The capacity reached so
    // far is kept.
    own_[0] = Matrix4::identity();
    tops_[0] = &own_[0];
    depth_ = 1;
}

} // namespace vn
