// The director's links to the renderer, the GL state cache and the shader cache, on the real
// view (Xvfb, Mesa): a frame draws what the nodes queued, every frame starts from the clear
// colour, the draw counter starts again each frame, the purge resets the state cache and the
// caches, the time uniforms follow the frames, TrueType names resolve through the files.
#include "engine/runtime/Director.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/desktop/BitmapDC.h"
#include "engine/render/GLCalls.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/DrawPrimitives.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLTestContext.h"

namespace {

using vn::ColorRGBA;
using vn::ColorRGBAF;
using vn::Point;
using vntest::FrameImage;

const Point square[] = {{100, 100}, {300, 100}, {300, 300}, {100, 300}};

class DirectorRendering : public vntest::GLTest {
protected:
    void TearDown() override
    {
        if (vn::Director::exists()) {
            vn::Director::instance()->end();
            vn::Director::instance()->frameStep();
        }
    }
    // A scene holding one red square, started on the current director.
    vn::DrawNode* startWithSquare()
    {
        vn::DrawNode* node = vn::DrawNode::create();
        node->drawPolygon(square, 4, ColorRGBAF::red, 0.0f, ColorRGBAF());
        vn::Scene* scene = vn::Scene::create();
        scene->addChild(node);
        director()->startWithScene(scene);
        return node;
    }
};

TEST_F(DirectorRendering, AFrameDrawsWhatTheNodesQueuedAndThenForgetsIt)
{
    startWithSquare();
    vn::Renderer* renderer = director()->renderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_TRUE(renderer->buffersReady()); // set up when the view was bound
    const FrameImage frame = renderFrames(2);
    ASSERT_FALSE(frame.empty());
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::red);
    EXPECT_EQ(frame.pixel(50, 50), ColorRGBA::black);
    EXPECT_EQ(renderer->queuedCommandCount(0), 0u);
}

TEST_F(DirectorRendering, TheDefaultsBlendPremultipliedThroughTheStateCache)
{
    vn::BlendFactors blend;
    ASSERT_TRUE(vn::GLStateCache::knownBlendFactors(&blend));
    EXPECT_EQ(blend, vn::BlendFactors::alphaPremultiplied);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));

    // Premultiplied: a half-transparent premultiplied white over black is half grey.
    vn::DrawNode* node = vn::DrawNode::create();
    node->drawPolygon(square, 4, ColorRGBAF(1, 1, 1, 0.5f), 0.0f, ColorRGBAF());
    vn::Scene* scene = vn::Scene::create();
    scene->addChild(node);
    director()->startWithScene(scene);
    const ColorRGBA p = renderFrames(2).pixel(200, 200);
    EXPECT_NEAR(p.r, 127, 2);
    EXPECT_NEAR(p.g, 127, 2);
}

TEST_F(DirectorRendering, EveryFrameStartsFromTheClearColour)
{
    vn::DrawNode* node = startWithSquare();
    EXPECT_EQ(renderFrames(2).pixel(200, 200), ColorRGBA::red);
    node->removeFromParent();
    const FrameImage frame = renderFrames(1);
    EXPECT_EQ(frame.countPixels(ColorRGBA::black), frame.width * frame.height);
}

// A clear colour of the program's own stays through a change of the design resolution, which
// sets the OpenGL defaults again.
TEST_F(DirectorRendering, AClearColourSetIsKeptWhenTheDefaultsAreSetAgain)
{
    startWithSquare();
    EXPECT_EQ(director()->clearColor(), ColorRGBAF(0, 0, 0, 1));
    director()->setClearColor(ColorRGBAF(20 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1));
    FrameImage frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(50, 50), ColorRGBA(20, 20, 30, 255));
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::red);
    view().setDesignResolutionSize(900, 640, vn::ResolutionPolicy::Unset);
    frame = renderFrames(1);
    EXPECT_EQ(frame.pixel(50, 50), ColorRGBA(20, 20, 30, 255));
}

TEST_F(DirectorRendering, TheDrawCounterStartsAgainEveryFrame)
{
    // Whatever the statistics themselves draw, each frame counts the same draws: the count
    // does not carry over from the frames before.
    director()->setStatsShown(true);
    startWithSquare();
    renderFrames(1);
    const uint32_t firstFrame = vn::drawCallCounter;
    EXPECT_GE(firstFrame, 1u); // at least the square
    for (int i = 0; i < 3; ++i) {
        renderFrames(1);
        EXPECT_EQ(vn::drawCallCounter, firstFrame) << "frame " << i + 2;
    }
}

TEST_F(DirectorRendering, ThePurgeResetsTheStateCacheAndDestroysTheCaches)
{
    startWithSquare();
    renderFrames(2);
    vn::DrawPrimitives::drawSolidRect(Point(0, 0), Point(1, 1), ColorRGBAF::white);
    ASSERT_TRUE(vn::DrawPrimitives::isShaderHeld());
    ASSERT_TRUE(vn::GLStateCache::knownProgram(nullptr));
    vn::FileUtils::instance()->setSearchPaths({"/tmp/vennora-purge-test/"});
    vn::MatrixStack::get(vn::MatrixMode::projection).push();

    vn::gl::CallDelta calls;
    director()->end();
    director()->frameStep();
    ASSERT_FALSE(vn::Director::exists());

    EXPECT_GE(calls(vn::gl::Call::deleteProgram),
              static_cast<uint64_t>(vn::ShaderCache::builtinProgramCount));
    EXPECT_FALSE(vn::DrawPrimitives::isShaderHeld());
    EXPECT_FALSE(vn::GLStateCache::knownProgram(nullptr));
    EXPECT_FALSE(vn::GLStateCache::knownTexture(nullptr));
    EXPECT_FALSE(vn::GLStateCache::knownBlendFactors(nullptr));
    EXPECT_EQ(vn::GLStateCache::enabledVertexAttributes(), 0u);
    EXPECT_EQ(vn::MatrixStack::get(vn::MatrixMode::projection).depth(), 1u);
    EXPECT_EQ(vn::MatrixStack::get(vn::MatrixMode::projection).top(), vn::Matrix4::identity());
    for (const std::string& path : vn::FileUtils::instance()->searchPathsOf())
        EXPECT_EQ(path.find("vennora-purge-test"), std::string::npos); // a fresh file utilities

    // A new director builds a fresh shader cache and draws as the first one did.
    calls.restart();
    startWithSquare();
    const FrameImage frame = renderFrames(2);
    EXPECT_EQ(calls(vn::gl::Call::createProgram),
              static_cast<uint64_t>(vn::ShaderCache::builtinProgramCount));
    EXPECT_EQ(vn::ShaderCache::instance()->programCount(),
              static_cast<std::size_t>(vn::ShaderCache::builtinProgramCount));
    EXPECT_EQ(frame.pixel(200, 200), ColorRGBA::red);
    EXPECT_EQ(frame.pixel(50, 50), ColorRGBA::black);
}

TEST_F(DirectorRendering, TheTimeUniformsCountTheDirectorsFrames)
{
    const char* vertex = "attribute vec4 a_position; varying vec4 v_time;\n"
                         "void main() { gl_Position = VN_MVPMatrix * a_position; v_time = VN_Time; }";
    const char* fragment = "varying vec4 v_time; void main() { gl_FragColor = v_time; }";
    vn::RefPtr<vn::GLProgram> program(vn::GLProgram::create());
    ASSERT_TRUE(program->initWithSources(vertex, fragment));
    program->bindAttribute(vn::GLProgram::attributeNamePosition, vn::GLProgram::vertexAttribPosition);
    ASSERT_TRUE(program->link());
    program->updateUniforms();

    director()->startWithScene(vn::Scene::create());
    renderFrames(30);
    program->use();
    program->setBuiltinUniforms();
    const float t = static_cast<float>(director()->totalFrames() * director()->frameInterval());
    ASSERT_GT(t, 0.0f);
    GLfloat time[4] = {};
    glGetUniformfv(program->program(), program->builtinUniformLocation(vn::GLProgram::uniformTime), time);
    EXPECT_FLOAT_EQ(time[1], t);
    EXPECT_FLOAT_EQ(time[0], t / 10.0f);
}

TEST_F(DirectorRendering, TrueTypeFileNamesResolveThroughTheFileUtilities)
{
    const std::filesystem::path fonts = std::filesystem::temp_directory_path() / "vennora-director-fonts";
    std::filesystem::create_directories(fonts);
    const std::filesystem::path font = fonts / "VnDirectorFace.ttf";
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", font,
                               std::filesystem::copy_options::overwrite_existing);
    director();
    vn::FileUtils::instance()->setSearchPaths({fonts.string() + "/"});

    vn::BitmapDC* dc = vn::BitmapDC::instance();
    EXPECT_TRUE(dc->selectFont("VnDirectorFace.ttf", 20)); // not in the working directory
    EXPECT_EQ(dc->registeredFontFile(), font.string());
    EXPECT_EQ(dc->faceName(), "VnDirectorFace");
    std::filesystem::remove_all(fonts);
}

} // namespace
