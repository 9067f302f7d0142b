// Render commands without a context: sort keys, material IDs, the quad command's copy and
// transform, queue IDs, and a renderer whose buffers were never set up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/CustomCommand.h"
#include "engine/render/GLCalls.h"
#include "engine/render/GroupCommand.h"
#include "engine/render/GroupCommandManager.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/Renderer.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"

namespace {

using vn::BlendFactors;
using vn::Matrix4;
using vn::QuadCommand;
using vn::RenderCommand;
using vn::TexturedQuad;

// The quad is one unit wide and high with its lower left corner at (x, y) and z at 0. The
// texture's v grows upward, so the top corners get v = 1.
TexturedQuad unitQuad(float x, float y, vn::ColorRGBA color = vn::ColorRGBA::white)
{
    TexturedQuad q;
    q.tl = {{x, y + 1, 0}, color, {0, 1}};
    q.bl = {{x, y, 0}, color, {0, 0}};
    q.tr = {{x + 1, y + 1, 0}, color, {1, 1}};
    q.br = {{x + 1, y, 0}, color, {1, 0}};
    return q;
}

TEST(RenderSortKey, HighWordPacksDepthAndViewportAboveAMarkerBit)
{
    struct Case {
        int32_t viewport, depth;
        uint64_t key;
    };
    // Depth starts at bit 36: depth 5 gives 5 << 36 = 0x5000000000, and the marker at bit 60 makes
    // it 0x1000005000000000. The marker is ORed in, not added: the sign bits of depth -1 already
    // cover bit 60, and adding would carry through them. Viewport 1 lands on bit 61, just above
    // the marker.
    const Case cases[] = {
        {0, 0, 0x1000000000000000ull},
        {0, 1, 0x1000001000000000ull},
        {0, -1, 0xFFFFFFF000000000ull},
        {0, 5, 0x1000005000000000ull},
        {1, 0, 0x1000000000000000ull | (uint64_t{1} << 61)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "viewport " << c.viewport << ", depth " << c.depth);
        EXPECT_EQ(static_cast<uint64_t>(RenderCommand::makeSortKey(c.viewport, c.depth)), c.key);
    }
}

// A negative depth sets the key's top bit, so this order holds only while keys are compared as
// signed numbers. As unsigned, depth -1 would sort after every depth from 0 up.
TEST(RenderSortKey, OrdersByDepthWithNegativeDepthsFirst)
{
    // The ends are the limits of the depth field. (1 << 24) - 1 fills bits 36 to 59, and one more
    // would fall on the marker bit and give the same key as depth 0.
    const int32_t depths[] = {-(1 << 24), -1000, -1, 0, 1, 2, 1000, (1 << 24) - 1};
    for (std::size_t i = 1; i < std::size(depths); ++i)
        EXPECT_LT(RenderCommand::makeSortKey(0, depths[i - 1]), RenderCommand::makeSortKey(0, depths[i]))
            << depths[i - 1] << " before " << depths[i];
    // The key holds no order of arrival, so commands of equal depth tie and the sort has to keep
    // their order itself.
    EXPECT_EQ(RenderCommand::makeSortKey(0, 7), RenderCommand::makeSortKey(0, 7));
}

TEST(QuadCommandMaterial, ClassifiesBlendPairsAndPacksProgramAndTexture)
{
    struct Case {
        const char* name;
        BlendFactors blend;
        uint32_t blendClass;
    };
    // The factors one and one add colours too, but they are not the pair named additive, so they
    // fall into the catch-all class 4.
    const Case cases[] = {
        {"disabled", BlendFactors::disabled, 0},
        {"premultiplied", BlendFactors::alphaPremultiplied, 1},
        {"straight alpha", BlendFactors::alphaNonPremultiplied, 2},
        {"additive", BlendFactors::additive, 3},
        {"any other pair", {vn::glblend::one, vn::glblend::one}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuadCommand::blendClass(c.blend), c.blendClass);
        // The texture sits in the low bits, the blend class from bit 18 and the program from bit
        // 22. Additive with program 3 and texture 7 gives (3 | 48) << 18 | 7 = 13369351.
        EXPECT_EQ(QuadCommand::makeMaterialId(c.blend, 3, 7), ((c.blendClass | (3u << 4)) << 18) | 7u);
    }
    // Commands without a program still get a material from blend and texture.
    QuadCommand command;
    const TexturedQuad quad = unitQuad(0, 0);
    // A null program counts as 0 in the material, which leaves (3 << 18) | 9 = 786441.
    command.init(0, 2, 9, nullptr, BlendFactors::additive, &quad, 1, Matrix4::identity());
    command.generateSortKey();
    EXPECT_EQ(command.materialId(), (3u << 18) | 9u);
    // The sort key comes from viewport and depth alone, so material does not reorder commands of
    // equal depth.
    EXPECT_EQ(command.sortKey(), RenderCommand::makeSortKey(0, 2));
    EXPECT_EQ(command.commandType(), RenderCommand::Type::QUAD);
}

TEST(QuadCommandInit, CopiesTheQuadsAndMovesThemByProjectionTimesModelView)
{
    vn::MatrixStack& projection = vn::MatrixStack::get(vn::MatrixMode::projection);
    // The projection stack is shared, so the test works on a pushed entry and pops it afterwards.
    // The matrix has to be loaded before init, which reads the top of the stack at that moment.
    projection.push();
    projection.load(Matrix4::perspective(60, 1.0f, 0.1f, 100)); // w != 1: the division shows
    const Matrix4 modelView = Matrix4::translation(2, 3, -10);
    const TexturedQuad source[2] = {unitQuad(0, 0, vn::ColorRGBA::red), unitQuad(5, 5, vn::ColorRGBA::blue)};

    QuadCommand command;
    command.init(0, 0, 1, nullptr, BlendFactors::disabled, source, 2, modelView);
    // Taken before the pop, while the top is still the matrix that init used.
    const Matrix4 mvp = projection.top() * modelView;
    projection.pop();

    ASSERT_EQ(command.quadCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // The four corners are walked as an array starting at tl, which relies on TexturedQuad
        // holding nothing but its vertices, one after another.
        const vn::TexturedVertex* in = &source[i].tl;
        const vn::TexturedVertex* out = &command.quads()[i].tl;
        for (int v = 0; v < 4; ++v) {
            const vn::Vec3 expected = mvp.transformPoint(in[v].vertices);
            // Positions are computed, so they may differ by a few rounding steps. Colours and
            // texture coordinates are plain copies and must match exactly.
            EXPECT_FLOAT_EQ(out[v].vertices.x, expected.x);
            EXPECT_FLOAT_EQ(out[v].vertices.y, expected.y);
            EXPECT_FLOAT_EQ(out[v].vertices.z, expected.z);
            EXPECT_EQ(out[v].colors, in[v].colors);
            EXPECT_EQ(out[v].texCoords.u, in[v].texCoords.u);
            EXPECT_EQ(out[v].texCoords.v, in[v].texCoords.v);
        }
    }
    EXPECT_EQ(source[0].bl.vertices.x, 0.0f); // the caller's quads stay as they were
}

TEST(QuadCommandInit, TheQuadBufferGrowsButNeverShrinks)
{
    const TexturedQuad quads[3] = {unitQuad(0, 0), unitQuad(1, 0), unitQuad(2, 0)};
    QuadCommand command;
    command.init(0, 0, 1, nullptr, BlendFactors::disabled, quads, 3, Matrix4::identity());
    EXPECT_EQ(command.quadCapacity(), 3);
    const TexturedQuad* buffer = command.quads();
    // A smaller refill lowers only the count. Capacity and address stay, so refilling a command
    // each frame needs no new allocation unless it holds more quads than before.
    command.init(0, 0, 1, nullptr, BlendFactors::disabled, quads, 1, Matrix4::identity());
    EXPECT_EQ(command.quadCount(), 1);
    EXPECT_EQ(command.quadCapacity(), 3);
    EXPECT_EQ(command.quads(), buffer);

    // The capture starts after the valid calls, so the two lines belong to the negative count and
    // to the null pointer with a positive count. Both leave the command empty, not with its former
    // quad.
    vn::ScopedLogCapture log;
    command.init(0, 0, 1, nullptr, BlendFactors::disabled, quads, -2, Matrix4::identity());
    EXPECT_EQ(command.quadCount(), 0);
    command.init(0, 0, 1, nullptr, BlendFactors::disabled, nullptr, 4, Matrix4::identity());
    EXPECT_EQ(command.quadCount(), 0);
    EXPECT_EQ(log.lines().size(), 2u);
    EXPECT_THAT(log.lines()[0], ::testing::StartsWith("QuadCommand: "));
}

TEST(GroupCommandQueues, EachGroupHoldsItsOwnQueueUntilItDies)
{
    vn::GroupCommandManager* manager = vn::GroupCommandManager::instance();
    EXPECT_TRUE(manager->isInUse(0));
    // Kept outside the block, because the ID is checked after its group is gone.
    int first;
    {
        vn::GroupCommand a;
        vn::GroupCommand b;
        first = a.queueId();
        EXPECT_GT(a.queueId(), 0);
        EXPECT_GT(b.queueId(), 0);
        EXPECT_NE(a.queueId(), b.queueId());
        EXPECT_TRUE(manager->isInUse(a.queueId()));
        // The checks after init ask only that the group still holds a live ID of its own, not that
        // it is the same one.
        a.init(0, 3);
        EXPECT_NE(a.queueId(), b.queueId());
        EXPECT_TRUE(manager->isInUse(a.queueId()));
        EXPECT_EQ(a.commandType(), RenderCommand::Type::GROUP);
    }
    EXPECT_FALSE(manager->isInUse(first));
    vn::GroupCommand c;
    // Locals die in reverse order, so b's ID is released before a's. Both are free here, and the
    // one released last is handed out.
    EXPECT_EQ(c.queueId(), first); // freed IDs come back before new ones are made
    manager->releaseQueueId(0);    // the main queue is never given back
    EXPECT_TRUE(manager->isInUse(0));
}

TEST(RendererWithoutView, RenderDrawsNothingAndForgetsTheQueues)
{
    // initGLView is not called, so the renderer has no GL buffers to draw from.
    vn::Renderer renderer;
    QuadCommand quad;
    const TexturedQuad q = unitQuad(0, 0);
    quad.init(0, 0, 1, nullptr, BlendFactors::disabled, &q, 1, Matrix4::identity());
    vn::CustomCommand custom;
    bool ran = false;
    custom.func = [&ran] { ran = true; };
    vn::GroupCommand group;
    renderer.addCommand(&quad);
    renderer.addCommand(&custom);
    renderer.addCommand(&group);
    // From here until popGroup, commands go to the group's queue. The main queue keeps its three,
    // and the same quad command may wait in both.
    renderer.pushGroup(group.queueId());
    renderer.addCommand(&quad);
    EXPECT_EQ(renderer.queuedCommandCount(0), 3u);
    EXPECT_EQ(renderer.queuedCommandCount(group.queueId()), 1u);
    renderer.popGroup();

    vn::gl::CallDelta calls;
    const uint32_t draws = vn::drawCallCounter;
    renderer.render();
    EXPECT_FALSE(ran);
    EXPECT_EQ(vn::drawCallCounter, draws);
    EXPECT_EQ(calls(vn::gl::Call::drawElements), 0u);
    EXPECT_EQ(calls(vn::gl::Call::bufferSubData), 0u);
    // The queues are emptied although nothing was drawn, so the commands do not pile up or turn up
    // in a later frame.
    EXPECT_EQ(renderer.queuedCommandCount(0), 0u);
    EXPECT_EQ(renderer.queuedCommandCount(group.queueId()), 0u);
}

TEST(RendererWithoutView, GroupStackRefusesToPopTheMainQueue)
{
    vn::Renderer renderer;
    vn::ScopedLogCapture log;
    renderer.popGroup();
    EXPECT_EQ(renderer.currentQueueId(), 0);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0], ::testing::StartsWith("Renderer: popGroup refused"));
    // No group command handed out this ID; the stack takes the number as given. With an entry
    // above the main queue, the next pop succeeds and returns to queue 0.
    renderer.pushGroup(4);
    EXPECT_EQ(renderer.currentQueueId(), 4);
    renderer.popGroup();
    EXPECT_EQ(renderer.currentQueueId(), 0);
}

} // namespace
