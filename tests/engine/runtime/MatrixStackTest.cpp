// Pushing a given matrix, and pushes across the stack's growth keeping every matrix; levels
// that show a matrix pushed by reference, and their copies taken by detach.
#include "engine/runtime/MatrixStack.h"

#include <gtest/gtest.h>

#include <vector>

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

TEST(MatrixStackReference, ALevelShowsTheMatrixItselfUntilDetachedAndNeverChangesIt)
{
    MatrixStack stack;
    Matrix4 kept = Matrix4::translation(1, 0, 0);
    stack.pushReference(kept);
    stack.push(); // a copy of the referenced top
    stack.multiply(Matrix4::scaling(2, 2, 1));
    stack.pushReference(kept);
    stack.load(Matrix4::translation(5, 0, 0)); // the stack's own copy, not kept
    EXPECT_EQ(kept, Matrix4::translation(1, 0, 0));
    stack.pop();

    kept = Matrix4::translation(2, 0, 0);
    stack.pushReference(kept);
    EXPECT_EQ(stack.top(), Matrix4::translation(2, 0, 0)) << "shows the matrix as it is now";
    stack.detach(&kept); // both levels that show it take a copy
    kept = Matrix4::translation(3, 0, 0);
    EXPECT_EQ(stack.top(), Matrix4::translation(2, 0, 0));
    stack.pop();
    EXPECT_EQ(stack.top(), Matrix4::multiply(Matrix4::translation(1, 0, 0), Matrix4::scaling(2, 2, 1)));
    stack.pop();
    EXPECT_EQ(stack.top(), Matrix4::translation(2, 0, 0));
    EXPECT_EQ(stack.depth(), 2u);
}

TEST(MatrixStackReference, GrowthKeepsReferencesAndCopiesApart)
{
    MatrixStack stack;
    std::vector<Matrix4> kept;
    kept.reserve(MatrixStack::initialCapacity + 1);
    while (stack.depth() < MatrixStack::initialCapacity + 1) {
        const float d = static_cast<float>(stack.depth());
        if (stack.depth() % 2) {
            kept.push_back(Matrix4::translation(d, 0, 0));
            stack.pushReference(kept.back());
        } else {
            stack.push(Matrix4::translation(d, 0, 0));
        }
    }
    ASSERT_GT(stack.capacity(), MatrixStack::initialCapacity);
    for (Matrix4& m : kept)
        m.m[13] = 7.0f; // seen through the levels that show these matrices
    for (std::size_t d = stack.depth() - 1; d >= 1; --d) {
        Matrix4 expected = Matrix4::translation(static_cast<float>(d), d % 2 ? 7.0f : 0.0f, 0);
        EXPECT_EQ(stack.top(), expected) << "level " << d;
        stack.pop();
    }
}

} // namespace
