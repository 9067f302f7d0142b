// The renderer on a real context, checked by the pixels it leaves and the draw calls it makes:
// placement and texturing, each blend pair, order across custom and group commands, depth
// sorting, and batching by material and by the size of the shared vertex buffer. Each of
// these runs twice: with commands that hold their own quads (init, then addCommand) and with
// quads held by the renderer (addQuadCommand).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <vector>

#include "engine/render/CustomCommand.h"
#include "engine/render/GLCalls.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/GroupCommand.h"
#include "engine/render/QuadCommand.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::BlendFactors;
using vn::ColorRGBA;
using vn::GLProgram;
using vn::Matrix4;
using vn::QuadCommand;
using vn::Renderer;
using vn::TexturedQuad;
using vn::gl::Call;
using vn::gl::CallDelta;

// A w x h quad in window pixels with its lower left corner at (x, y), the whole texture on it.
TexturedQuad quadAt(float x, float y, float w, float h, ColorRGBA color = ColorRGBA::white)
{
    TexturedQuad q;
    q.tl = {{x, y + h, 0}, color, {0, 1}};
    q.bl = {{x, y, 0}, color, {0, 0}};
    q.tr = {{x + w, y + h, 0}, color, {1, 1}};
    q.br = {{x + w, y, 0}, color, {1, 0}};
    return q;
}

// How the fixture queues quads: as the command's own copy, or held by the renderer.
enum class Queueing { commandInit, rendererHeld };

class RendererTest : public vntest::PlainGLTest {
protected:
    void SetUp() override
    {
        vntest::PlainGLTest::SetUp();
        if (HasFatalFailure())
            return;
        program_ = vn::ShaderCache::instance()->programForKey(GLProgram::shaderPositionTextureColorNoMVP);
        ASSERT_NE(program_, nullptr);
        // Window pixels as coordinates, as the director's 2-D projection does.
        vn::MatrixStack::get(vn::MatrixMode::projection)
            .load(Matrix4::orthographic(0, vntest::glTestWidth, 0, vntest::glTestHeight, -1024, 1024));
        white_ = vntest::makeTexture(1, 1, {ColorRGBA::white});
        other_ = vntest::makeTexture(1, 1, {ColorRGBA::white});
        useRenderer(Renderer::defaultMaxQuadsPerDraw);
    }
    void TearDown() override
    {
        vn::GLStateCache::deleteTexture(white_);
        vn::GLStateCache::deleteTexture(other_);
    }

    // A fresh renderer whose batches hold at most maxQuadsPerDraw quads.
    void useRenderer(int maxQuadsPerDraw)
    {
        renderer_ = std::make_unique<Renderer>(maxQuadsPerDraw);
        renderer_->initGLView();
    }

    // A command owned by the fixture (stable address until the test ends).
    QuadCommand& addQuads(const std::vector<TexturedQuad>& quads, GLuint texture, int depth = 0,
                          BlendFactors blend = BlendFactors::disabled)
    {
        QuadCommand& command = quadCommands_.emplace_back();
        const auto count = static_cast<int32_t>(quads.size());
        if (queueing_ == Queueing::rendererHeld) {
            renderer_->addQuadCommand(&command, 0, depth, texture, program_, blend, quads.data(), count,
                                      Matrix4::identity());
        } else {
            command.init(0, depth, texture, program_, blend, quads.data(), count, Matrix4::identity());
            renderer_->addCommand(&command);
        }
        return command;
    }
    QuadCommand& addQuad(const TexturedQuad& quad, GLuint texture, int depth = 0,
                         BlendFactors blend = BlendFactors::disabled)
    {
        return addQuads({quad}, texture, depth, blend);
    }

    Queueing queueing_ = Queueing::commandInit;
    GLProgram* program_ = nullptr;
    GLuint white_ = 0;
    GLuint other_ = 0;
    std::deque<QuadCommand> quadCommands_;
    std::deque<vn::CustomCommand> customCommands_;
    std::unique_ptr<Renderer> renderer_;
};

// The behaviour that must not depend on who holds the quads, both ways.
class RendererQueueingTest : public RendererTest, public ::testing::WithParamInterface<Queueing> {
protected:
    void SetUp() override
    {
        queueing_ = GetParam();
        RendererTest::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, RendererQueueingTest,
                         ::testing::Values(Queueing::commandInit, Queueing::rendererHeld),
                         [](const ::testing::TestParamInfo<Queueing>& info) {
                             return info.param == Queueing::commandInit ? "CommandsOwnQuads"
                                                                        : "RendererHoldsQuads";
                         });

// What a colour layer's custom drawing does: a solid rectangle with the u_color program,
// every state change through the cache.
void drawSolidRect(float x0, float y0, float x1, float y1, const vn::ColorRGBAF& color)
{
    GLProgram* program = vn::ShaderCache::instance()->programForKey(GLProgram::shaderPositionUColor);
    program->use();
    program->setBuiltinUniforms(Matrix4::identity());
    program->setUniformLocationWith4f(program->uniformLocation("u_color"), color.r, color.g, color.b,
                                      color.a);
    vn::GLStateCache::setBlendFactors(BlendFactors::disabled);
    vn::GLStateCache::enableVertexAttributes(vn::ATTRIB_POSITION);
    const GLfloat points[] = {x0, y0, x1, y0, x1, y1, x0, y1};
    vn::gl::vertexAttribPointer(GLProgram::vertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, points);
    vn::gl::drawArrays(GL_TRIANGLE_FAN, 0, 4);
}

TEST_P(RendererQueueingTest, AQuadCommandDrawsItsTextureTintedByItsColourWhereItWasPut)
{
    // Left texel white, right texel yellow; the magenta tint turns them magenta and red.
    const GLuint texture = vntest::makeTexture(2, 1, {ColorRGBA::white, ColorRGBA::yellow});
    addQuad(quadAt(64, 32, 128, 64, ColorRGBA::magenta), texture);
    CallDelta calls;
    renderer_->render();
    EXPECT_EQ(calls(Call::drawElements), 1u);

    struct Probe {
        int x, y;
        ColorRGBA expected;
    };
    const Probe probes[] = {
        {96, 64, ColorRGBA::magenta}, {160, 64, ColorRGBA::red}, // the two texels
        {64, 32, ColorRGBA::magenta}, {191, 95, ColorRGBA::red}, // first and last pixel inside
        {63, 32, ColorRGBA::black},   {192, 64, ColorRGBA::black},
        {100, 31, ColorRGBA::black},  {100, 96, ColorRGBA::black},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(vntest::colorNear(vntest::readPixel(p.x, p.y), p.expected))
            << "at " << p.x << ", " << p.y;
    vn::GLStateCache::deleteTexture(texture);
}

TEST_P(RendererQueueingTest, EachNamedBlendPairMixesTheQuadWithWhatIsBelow)
{
    // Red at half alpha over blue.
    const GLuint texture = vntest::makeTexture(1, 1, {ColorRGBA(255, 0, 0, 128)});
    struct Case {
        const char* name;
        BlendFactors blend;
        ColorRGBA expected;
    };
    const Case cases[] = {
        {"disabled", BlendFactors::disabled, {255, 0, 0, 255}},
        {"premultiplied alpha", BlendFactors::alphaPremultiplied, {255, 0, 127, 255}},
        {"straight alpha", BlendFactors::alphaNonPremultiplied, {128, 0, 127, 255}},
        {"additive", BlendFactors::additive, {128, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        addQuad(quadAt(0, 0, 256, 256), texture, 0, c.blend);
        renderer_->render();
        EXPECT_TRUE(vntest::colorNear(vntest::readPixel(128, 128), c.expected));
    }
    vn::GLStateCache::deleteTexture(texture);
}

TEST_P(RendererQueueingTest, ACustomCommandRunsBetweenTheBatchesBeforeAndAfterIt)
{
    addQuad(quadAt(0, 0, 256, 256, ColorRGBA::red), white_);
    vn::CustomCommand& custom = customCommands_.emplace_back();
    custom.init(0, 0);
    std::uint64_t drawsBeforeCallback = 0;
    CallDelta calls;
    custom.func = [&] {
        drawsBeforeCallback = calls(Call::drawElements);
        drawSolidRect(0, 0, 256, 256, vn::ColorRGBAF::green);
    };
    renderer_->addCommand(&custom);
    addQuad(quadAt(96, 96, 64, 64, ColorRGBA::blue), white_); // same material as the first quad

    const uint32_t counter = vn::drawCallCounter;
    renderer_->render();
    EXPECT_EQ(drawsBeforeCallback, 1u);
    EXPECT_EQ(calls(Call::drawElements), 2u);
    EXPECT_EQ(calls(Call::drawArrays), 1u);
    EXPECT_EQ(vn::drawCallCounter - counter, 2u);
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(10, 10), ColorRGBA::green));  // custom over the first
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(128, 128), ColorRGBA::blue)); // second over custom
}

TEST_P(RendererQueueingTest, AGroupCommandDrawsItsQueueInItsPlace)
{
    // Overlapping strips: red (main), green (group), blue (main, after the group).
    addQuad(quadAt(0, 0, 128, 256, ColorRGBA::red), white_);
    vn::GroupCommand group;
    group.init(0, 0);
    renderer_->addCommand(&group);
    renderer_->pushGroup(group.queueId());
    addQuad(quadAt(64, 0, 128, 256, ColorRGBA::green), white_);
    renderer_->popGroup();
    addQuad(quadAt(128, 0, 128, 256, ColorRGBA::blue), white_);

    CallDelta calls;
    renderer_->render();
    EXPECT_EQ(calls(Call::drawElements), 3u);
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(32, 128), ColorRGBA::red));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(96, 128), ColorRGBA::green)); // group after red
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(160, 128), ColorRGBA::blue)); // blue after group
    EXPECT_EQ(renderer_->queuedCommandCount(group.queueId()), 0u);
}

TEST_P(RendererQueueingTest, NestedGroupsResumeEachEnclosingQueueAfterTheirCommand)
{
    vn::GroupCommand outer, inner;
    outer.init(0, 0);
    inner.init(0, 0);
    renderer_->addCommand(&outer);
    renderer_->pushGroup(outer.queueId());
    addQuad(quadAt(0, 0, 128, 256, ColorRGBA::red), white_);
    renderer_->addCommand(&inner);
    renderer_->pushGroup(inner.queueId());
    addQuad(quadAt(64, 0, 128, 256, ColorRGBA::green), white_);
    renderer_->popGroup();
    addQuad(quadAt(128, 0, 64, 256, ColorRGBA::blue), white_);
    renderer_->popGroup();
    addQuad(quadAt(160, 0, 96, 256, ColorRGBA::yellow), white_);

    renderer_->render();
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(32, 128), ColorRGBA::red));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(96, 128), ColorRGBA::green));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(140, 128), ColorRGBA::blue));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(170, 128), ColorRGBA::yellow));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(220, 128), ColorRGBA::yellow));
}

TEST_P(RendererQueueingTest, LowerDepthDrawsFirstAndEqualDepthKeepsTheOrderOfArrival)
{
    addQuad(quadAt(0, 0, 128, 256, ColorRGBA::red), white_, 0);
    addQuad(quadAt(0, 0, 128, 256, ColorRGBA::green), white_, -1); // added later, drawn first
    addQuad(quadAt(128, 0, 128, 256, ColorRGBA::blue), white_, 3);
    addQuad(quadAt(128, 0, 128, 256, ColorRGBA::yellow), white_, 3); // same depth: later on top
    renderer_->render();
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(64, 128), ColorRGBA::red));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(192, 128), ColorRGBA::yellow));
}

TEST_P(RendererQueueingTest, OneDrawCallPerRunOfEqualMaterial)
{
    enum Material { A, B, A_ADDITIVE, UNKNOWN };
    struct Case {
        const char* name;
        std::vector<Material> commands;
        std::uint64_t draws, uploads;
    };
    const Case cases[] = {
        {"two of one material", {A, A}, 1, 1},
        {"another texture between them", {A, B, A}, 3, 1},
        {"alternating", {A, B, A, B}, 4, 1},
        {"runs", {A, A, B, B, B, A}, 3, 1},
        {"the same texture with other blend factors", {A, A_ADDITIVE, A}, 3, 1},
        {"a command of unknown type ends the batch", {A, UNKNOWN, A}, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::deque<vn::RenderCommand> unknown;
        for (Material m : c.commands) {
            const TexturedQuad q = quadAt(0, 0, 8, 8);
            if (m == A)
                addQuad(q, white_);
            else if (m == B)
                addQuad(q, other_);
            else if (m == A_ADDITIVE)
                addQuad(q, white_, 0, BlendFactors::additive);
            else
                renderer_->addCommand(&unknown.emplace_back());
        }
        CallDelta calls;
        const uint32_t counter = vn::drawCallCounter;
        renderer_->render();
        EXPECT_EQ(calls(Call::drawElements), c.draws);
        EXPECT_EQ(vn::drawCallCounter - counter, c.draws);
        EXPECT_EQ(calls(Call::bufferSubData), c.uploads);
    }
}

TEST_P(RendererQueueingTest, QuadsOfOneMaterialCostOneDrawPerFullBatch)
{
    constexpr int limit = 1000;
    useRenderer(limit);
    struct Case {
        int commands;
        std::uint64_t draws;
    };
    const Case cases[] = {{1, 1}, {limit, 1}, {limit + 1, 2}, {2 * limit, 2}, {2 * limit + 1, 3}};
    const TexturedQuad q = quadAt(0, 0, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.commands << " commands");
        for (int i = 0; i < c.commands; ++i)
            addQuad(q, white_);
        CallDelta calls;
        renderer_->render();
        EXPECT_EQ(calls(Call::drawElements), c.draws);
        EXPECT_EQ(calls(Call::bufferSubData), c.draws);
        quadCommands_.clear();
    }
}

// Each quad covers one pixel of its own and adds 64 to red: a pixel drawn twice shows 128,
// one left out shows 0.
void expectEachPixelDrawnOnce(int quads)
{
    const std::vector<ColorRGBA> pixels = vntest::readPixels(0, 0, vntest::glTestWidth, vntest::glTestHeight);
    int wrong = 0;
    for (int i = 0; i < vntest::glTestWidth * vntest::glTestHeight; ++i) {
        const int expected = i < quads ? 64 : 0;
        if (std::abs(pixels[static_cast<std::size_t>(i)].r - expected) > 1 && wrong++ < 5)
            ADD_FAILURE() << "pixel " << i << " has red " << int(pixels[static_cast<std::size_t>(i)].r)
                          << ", expected " << expected;
    }
    EXPECT_EQ(wrong, 0);
}

std::vector<TexturedQuad> onePixelQuads(int count)
{
    std::vector<TexturedQuad> quads;
    for (int i = 0; i < count; ++i)
        quads.push_back(quadAt(static_cast<float>(i % vntest::glTestWidth),
                               static_cast<float>(i / vntest::glTestWidth), 1, 1, ColorRGBA(64, 0, 0, 255)));
    return quads;
}

TEST_P(RendererQueueingTest, OneQuadPastTheBatchGoesIntoASecondDrawAndEachQuadIsDrawnOnce)
{
    constexpr int limit = 1000;
    useRenderer(limit);
    const int count = limit + 1;
    for (const TexturedQuad& q : onePixelQuads(count))
        addQuad(q, white_, 0, BlendFactors::additive);
    CallDelta calls;
    renderer_->render();
    EXPECT_EQ(calls(Call::drawElements), 2u);
    expectEachPixelDrawnOnce(count);
}

TEST_P(RendererQueueingTest, ACommandLargerThanTheBatchIsDrawnWholeOverSeveralBatches)
{
    constexpr int limit = 1000;
    useRenderer(limit);
    const int count = 2 * limit + 100;
    addQuad(quadAt(0, 200, 4, 4, ColorRGBA(64, 0, 0, 255)), white_, 0, BlendFactors::additive);
    addQuads(onePixelQuads(count), white_, 0, BlendFactors::additive);
    CallDelta calls;
    renderer_->render();
    // Either way the two commands' quads lie one after another in the frame's quads (own
    // quads are copied there when queued) and share a material, so they fill the batches
    // together: 1000, 1000, 101.
    EXPECT_EQ(calls(Call::drawElements), 3u);
    EXPECT_EQ(calls(Call::bufferSubData), 3u);
    // The small quad at row 200 lies outside the rows the big command fills (0 to 8).
    const ColorRGBA small = vntest::readPixel(1, 201);
    EXPECT_EQ(small.r, 64);
    glClear(GL_COLOR_BUFFER_BIT);
    addQuads(onePixelQuads(count), white_, 0, BlendFactors::additive);
    renderer_->render();
    expectEachPixelDrawnOnce(count);
}

// Quads past what 16-bit indices reach (10922 quads) still go into one draw: the buffers grow
// and the indices are 32-bit.
TEST_P(RendererQueueingTest, ByDefaultFarMoreQuadsThanSixteenBitIndicesReachCostOneDraw)
{
    const int count = 5 * 10922 + 1;
    ASSERT_LE(count, vntest::glTestWidth * vntest::glTestHeight);
    for (const TexturedQuad& q : onePixelQuads(count))
        addQuad(q, white_, 0, BlendFactors::additive);
    CallDelta calls;
    const uint32_t counter = vn::drawCallCounter;
    renderer_->render();
    EXPECT_EQ(calls(Call::drawElements), 1u);
    EXPECT_EQ(calls(Call::bufferSubData), 1u);
    EXPECT_EQ(vn::drawCallCounter - counter, 1u);
    EXPECT_GE(renderer_->vertexBufferQuads(), count);
    expectEachPixelDrawnOnce(count);
}

TEST_P(RendererQueueingTest, ASecondFrameOfTheSameMaterialChangesNoState)
{
    const TexturedQuad q = quadAt(0, 0, 16, 16);
    addQuad(q, white_, 0, BlendFactors::alphaPremultiplied);
    renderer_->render();

    addQuad(q, white_, 0, BlendFactors::alphaPremultiplied);
    addQuad(q, white_, 0, BlendFactors::alphaPremultiplied);
    CallDelta calls;
    renderer_->render();
    EXPECT_EQ(calls(Call::drawElements), 1u);
    EXPECT_EQ(calls(Call::bufferSubData), 1u);
    EXPECT_EQ(calls(Call::useProgram), 0u);
    EXPECT_EQ(calls(Call::bindTexture), 0u);
    EXPECT_EQ(calls(Call::blendFunc), 0u);
    EXPECT_EQ(calls(Call::enable), 0u);
    EXPECT_EQ(calls(Call::enableVertexAttribArray), 0u);
    EXPECT_EQ(calls(Call::uniformMatrix4fv), 0u);
}

TEST_P(RendererQueueingTest, AGroupInsideItsOwnQueueIsSkippedInsteadOfLoopingForever)
{
    vn::GroupCommand group;
    group.init(0, 0);
    renderer_->addCommand(&group);
    renderer_->pushGroup(group.queueId());
    addQuad(quadAt(0, 0, 256, 256, ColorRGBA::green), white_);
    renderer_->addCommand(&group);
    renderer_->popGroup();
    vn::ScopedLogCapture log;
    renderer_->render();
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(128, 128), ColorRGBA::green));
    EXPECT_TRUE(log.contains("skipped"));
}

// addQuadCommand reads the quads when it is called, as init does: what changes in the
// caller's quads afterwards is not drawn, and the held copy is the moved one.
TEST_F(RendererTest, QuadsHeldByTheRendererAreTakenWhenQueued)
{
    std::vector<TexturedQuad> quads{quadAt(0, 0, 128, 256, ColorRGBA::red),
                                    quadAt(128, 0, 128, 256, ColorRGBA::red)};
    QuadCommand command;
    renderer_->addQuadCommand(&command, 0, 0, white_, program_, BlendFactors::disabled, quads.data(), 2,
                              Matrix4::translation(0, 0, 0));
    EXPECT_TRUE(command.quadsHeldByRenderer());
    const TexturedQuad* held = renderer_->queuedQuads(&command);
    ASSERT_NE(held, nullptr);
    EXPECT_FLOAT_EQ(held[1].br.vertices.x, 1.0f); // window pixels moved into device coordinates
    EXPECT_FLOAT_EQ(held[1].br.vertices.y, -1.0f);
    quads[1].tl.colors = quads[1].bl.colors = quads[1].tr.colors = quads[1].br.colors = ColorRGBA::blue;

    renderer_->render();
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(192, 128), ColorRGBA::red));
    EXPECT_EQ(renderer_->queuedQuads(&command), nullptr); // forgotten with the frame
}

// Held and own quads of one material: one draw, each quad where it belongs, although their
// quads lie in different places.
TEST_F(RendererTest, HeldAndOwnQuadsOfOneMaterialShareADraw)
{
    const TexturedQuad left = quadAt(0, 0, 64, 256, ColorRGBA::red);
    const TexturedQuad middle = quadAt(64, 0, 64, 256, ColorRGBA::green);
    const TexturedQuad right = quadAt(128, 0, 64, 256, ColorRGBA::blue);
    QuadCommand first, own, last;
    renderer_->addQuadCommand(&first, 0, 0, white_, program_, BlendFactors::disabled, &left, 1,
                              Matrix4::identity());
    own.init(0, 0, white_, program_, BlendFactors::disabled, &middle, 1, Matrix4::identity());
    renderer_->addCommand(&own);
    renderer_->addQuadCommand(&last, 0, 0, white_, program_, BlendFactors::disabled, &right, 1,
                              Matrix4::identity());
    CallDelta calls;
    renderer_->render();
    EXPECT_EQ(calls(Call::drawElements), 1u);
    EXPECT_EQ(calls(Call::bufferSubData), 1u);
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(32, 128), ColorRGBA::red));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(96, 128), ColorRGBA::green));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(160, 128), ColorRGBA::blue));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(224, 128), ColorRGBA::black));
}

// Own quads are taken when queued: a command queued, filled again and queued again (a node
// drawn twice in one frame) draws each version where it was.
TEST_F(RendererTest, OwnQuadsAreTakenWhenQueued)
{
    const TexturedQuad left = quadAt(0, 0, 128, 256, ColorRGBA::red);
    const TexturedQuad right = quadAt(128, 0, 128, 256, ColorRGBA::green);
    QuadCommand command;
    command.init(0, 0, white_, program_, BlendFactors::disabled, &left, 1, Matrix4::identity());
    renderer_->addCommand(&command);
    command.init(0, 0, white_, program_, BlendFactors::disabled, &right, 1, Matrix4::identity());
    renderer_->addCommand(&command);
    renderer_->render();
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(64, 128), ColorRGBA::red));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(192, 128), ColorRGBA::green));
}

// A command whose quads the renderer held for an earlier frame has none any more: queued
// again without new quads, it draws nothing (and says so) instead of stale or freed data.
TEST_F(RendererTest, ACommandQueuedAgainAFrameLaterWithoutNewQuadsDrawsNothing)
{
    const TexturedQuad q = quadAt(0, 0, 256, 256, ColorRGBA::red);
    QuadCommand command;
    renderer_->addQuadCommand(&command, 0, 0, white_, program_, BlendFactors::disabled, &q, 1,
                              Matrix4::identity());
    renderer_->render();
    glClear(GL_COLOR_BUFFER_BIT);

    renderer_->addCommand(&command);
    vn::ScopedLogCapture log;
    CallDelta calls;
    renderer_->render();
    EXPECT_EQ(calls(Call::drawElements), 0u);
    EXPECT_TRUE(log.contains("queued again"));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(128, 128), ColorRGBA::black));
}

// A command filled again with another texture and queued again in one frame (a node drawn
// twice): each queueing draws with the texture it had then, and so does a command of the
// first texture queued between them, although its quads joined the first queueing's.
TEST_F(RendererTest, ACommandFilledAgainWithAnotherTextureDrawsEachQueueingWithItsOwn)
{
    const GLuint red = vntest::makeTexture(1, 1, {ColorRGBA::red});
    const GLuint green = vntest::makeTexture(1, 1, {ColorRGBA::green});
    const TexturedQuad first = quadAt(0, 0, 64, 256);
    const TexturedQuad between = quadAt(64, 0, 64, 256);
    const TexturedQuad again = quadAt(128, 0, 64, 256);
    QuadCommand twice, other;
    twice.init(0, 0, red, program_, BlendFactors::disabled, &first, 1, Matrix4::identity());
    renderer_->addCommand(&twice);
    other.init(0, 0, red, program_, BlendFactors::disabled, &between, 1, Matrix4::identity());
    renderer_->addCommand(&other);
    twice.init(0, 0, green, program_, BlendFactors::disabled, &again, 1, Matrix4::identity());
    renderer_->addCommand(&twice);
    renderer_->render();
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(32, 128), ColorRGBA::red));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(96, 128), ColorRGBA::red));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(160, 128), ColorRGBA::green));
    vn::GLStateCache::deleteTexture(red);
    vn::GLStateCache::deleteTexture(green);
}

// Queued without quads, a command draws none of what it gets later in the frame, and a
// queueing with quads afterwards draws them without being taken for a stale one.
TEST_F(RendererTest, ACommandQueuedWithoutQuadsDrawsNoneOfWhatItGetsLater)
{
    const TexturedQuad left = quadAt(0, 0, 128, 256, ColorRGBA::red);
    const TexturedQuad right = quadAt(128, 0, 128, 256, ColorRGBA::green);
    QuadCommand filledLater, heldLater, heldEmpty;
    filledLater.init(0, 0, white_, program_, BlendFactors::disabled, nullptr, 0, Matrix4::identity());
    renderer_->addCommand(&filledLater);
    filledLater.init(0, 0, white_, program_, BlendFactors::disabled, &left, 1, Matrix4::identity());

    heldLater.init(0, 0, white_, program_, BlendFactors::disabled, nullptr, 0, Matrix4::identity());
    renderer_->addCommand(&heldLater);
    renderer_->addQuadCommand(&heldLater, 0, 0, white_, program_, BlendFactors::disabled, &right, 1,
                              Matrix4::identity());

    renderer_->addQuadCommand(&heldEmpty, 0, 0, white_, program_, BlendFactors::disabled, nullptr, 0,
                              Matrix4::identity());
    renderer_->addCommand(&heldEmpty);

    vn::ScopedLogCapture log;
    renderer_->render();
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(64, 128), ColorRGBA::black));
    EXPECT_TRUE(vntest::colorNear(vntest::readPixel(192, 128), ColorRGBA::green));
    EXPECT_FALSE(log.contains("queued again"));
}

} // namespace
