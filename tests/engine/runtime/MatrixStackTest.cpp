// Pushing a given matrix, and pushes across the stack's growth keeping every matrix.
#include "engine/runtime/MatrixStack.h"

#include <gtest/gtest.h>

namespace {

using vn::Matrix4;
using vn::MatrixStack;

TEST(MatrixStackPush, PushingAMatrixMakesItTheTopAndPopBringsBackTheOneBelow)
{
    MatrixStack stack;
    stack.load(Matrix4::translation(1, 2, 3));
    stack.push(Matrix4::scaling(2, 2, 1));
    EXPECT_EQ(stack.depth(), 2u);
    EXPECT_EQ(stack.top(), Matrix4::scaling(2, 2, 1));
    stack.pop();
    EXPECT_EQ(stack.top(), Matrix4::translation(1, 2, 3));
}

TEST(MatrixStackPush, PushesAcrossTheGrowthKeepEveryMatrix)
{
    // Both forms at the moment the stack is full: duplicating the top must copy it before
    // the storage moves, and a pushed matrix must arrive whole.
    for (bool duplicateTop : {true, false}) {
        SCOPED_TRACE(duplicateTop ? "push()" : "push(m)");
        MatrixStack stack;
        stack.load(Matrix4::translation(0, 0, 0));
        while (stack.depth() < MatrixStack::initialCapacity)
            stack.push(Matrix4::translation(static_cast<float>(stack.depth()), 0, 0));
        ASSERT_EQ(stack.depth(), stack.capacity());
        if (duplicateTop)
            stack.push();
        else
            stack.push(Matrix4::translation(99, 0, 0));
        EXPECT_EQ(stack.capacity(), MatrixStack::initialCapacity + MatrixStack::growth);
        EXPECT_EQ(stack.top(), Matrix4::translation(duplicateTop ? 29.0f : 99.0f, 0, 0));
        for (int below = 29; below >= 0; --below) {
            stack.pop();
            EXPECT_EQ(stack.top(), Matrix4::translation(static_cast<float>(below), 0, 0));
        }
        EXPECT_EQ(stack.depth(), 1u);
    }
}

} // namespace
