// The simulation scene with N agents: whole director frames of HelloWorld ("ours": the
// scheduler, the event handling, the mood colour, two physics half steps, the agents' sync,
// the visit, the batch node's quads, the renderer, the swap) against a reference in the same
// process and window that steps a bare Chipmunk space holding the same bodies and shapes
// twice per frame, writes the same quads into one vertex buffer and draws them with one
// glDrawElements, then swaps. Both start from the same state (the reference copies the
// scene's bodies right after it was made) and run the same frames; each round ends with
// glFinish before the clock stops. Both sides step the same physics, and every physics step
// is timed on its own (the link wraps cpSpaceStep), so that the engine's part of a frame
// (event handling, sync, visit, render, swap) is also reported without it: under a software
// renderer the physics library would otherwise decide the ratio. A lightly filled case
// draws every quad as one pixel (the batch node's sprites scaled down, the reference's
// quads likewise). Prints JSON lines per N:
//   {"bench": "simulation_scene" | "simulation_engine_part" (+ "_1px"), "n": N, "ours_ms": x,
//    "reference_ms": y, "ratio": x / y, "ours_cpu_ms": a, "reference_cpu_ms": b, "cpu_ratio": a / b}
// with milliseconds per frame (the best of several rounds), wall-clock and the main thread's
// CPU, and the resident memory with the largest scene on stderr. Needs an X display; runs
// from resources/. With arguments N [frames] it runs that one size only.
#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <chipmunk/chipmunk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Agent.h"
#include "app/HelloWorld.h"
#include "app/PhysicsWorld.h"
#include "bench/BenchSupport.h"
#include "engine/desktop/Application.h"
#include "engine/desktop/EGLView.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int rounds = 3; // the best round counts: the machine is shared

// Time spent in cpSpaceStep since the last reset, whoever called it (the scene or the
// reference): wall-clock and the main thread's CPU, in milliseconds.
bench::FrameCost physicsCost;

} // namespace

// The link wraps cpSpaceStep (-Wl,--wrap=cpSpaceStep): every step of either side is timed.
extern "C" void __real_cpSpaceStep(cpSpace* space, cpFloat dt);
extern "C" void __wrap_cpSpaceStep(cpSpace* space, cpFloat dt)
{
    const Clock::time_point start = Clock::now();
    const double cpuStart = bench::threadCpuMilliseconds();
    __real_cpSpaceStep(space, dt);
    physicsCost.cpuMs += bench::threadCpuMilliseconds() - cpuStart;
    physicsCost.wallMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

namespace {

class BenchApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

// A fresh scene with n agents, made the running scene by one frame.
HelloWorld* startScene(uint32_t n)
{
    agentCount = n;
    std::srand(1);
    HelloWorld* layer = HelloWorld::create();
    if (!layer)
        return nullptr;
    vn::Scene* scene = vn::Scene::create();
    scene->addChild(layer);
    vn::Director* director = vn::Director::instance();
    if (director->runningScene())
        director->replaceScene(scene);
    else
        director->startWithScene(scene);
    return layer;
}

// The reference: the same bodies and shapes in a bare space, the same quads in one buffer.
class ReferenceWorld {
public:
    ReferenceWorld(HelloWorld& scene, const vn::Size& visible, const vn::Point& origin)
    {
        space_ = createPhysicsSpace();
        addWalls(space_, origin, visible);
        addEventArea(space_, visible);
        cpCollisionHandler* handler =
            cpSpaceAddCollisionHandler(space_, eventAreaCollisionType, agentCollisionType);
        handler->beginFunc = [](cpArbiter* arbiter, cpSpace*, cpDataPointer data) -> cpBool {
            cpShape* area = nullptr;
            cpShape* agent = nullptr;
            cpArbiterGetShapes(arbiter, &area, &agent);
            *static_cast<cpShape**>(data) = agent;
            return cpFalse;
        };
        handler->userData = &recorded_;

        texture_ = scene.eventTexture->name();
        textureWidth_ = static_cast<float>(scene.eventTexture->pixelsWide());
        blend_ = scene.eventBatchNode()->blendFunc();
        mood_ = scene.moodImage();
        for (const Agent& agent : scene.agents) {
            cpShape* shape = addAgentCircle(space_, agent.body.radius, cpBodyGetPosition(agent.body.body));
            cpBody* body = cpShapeGetBody(shape);
            cpBodySetVelocity(body, cpBodyGetVelocity(agent.body.body));
            cpBodySetAngle(body, cpBodyGetAngle(agent.body.body));
            cpBodySetAngularVelocity(body, cpBodyGetAngularVelocity(agent.body.body));
            const vn::ColorRGB c = agent.body.color;
            bodies_.push_back({shape, agent.body.sprite->scale(), vn::ColorRGBA(c.r, c.g, c.b, 255)});
        }

        quads_.resize(bodies_.size() + 1);
        draw_ = std::make_unique<bench::ReferenceQuadDraw>(quads_.size(), blend_.src, blend_.dst);
    }

    ~ReferenceWorld()
    {
        draw_.reset();
        freePhysicsSpace(space_);
    }

    // What the scene's update does to its space: handle the recorded event (the agent
    // leaves the world, its body stays), then two half steps.
    void step(double frameInterval)
    {
        if (recorded_) {
            const auto found = std::find_if(bodies_.begin(), bodies_.end(),
                                            [this](const Body& b) { return b.shape == recorded_; });
            if (found != bodies_.end())
                bodies_.erase(found);
            cpSpaceRemoveShape(space_, recorded_);
            cpShapeFree(recorded_);
            recorded_ = nullptr;
        }
        const double half = static_cast<float>(frameInterval) * 0.5;
        cpSpaceStep(space_, half);
        cpSpaceStep(space_, half);
    }

    void frame(double frameInterval, GLFWwindow* window)
    {
        glClear(GL_COLOR_BUFFER_BIT); // what the director's frame clears: the view asks for no depth
        step(frameInterval);

        const vn::ColorRGB moodColor = mood_->color();
        quads_[0] = quadAt(mood_->position().x, mood_->position().y, 1, 0, mood_->scale(),
                           vn::ColorRGBA(moodColor.r, moodColor.g, moodColor.b, 255));
        std::size_t count = 1;
        for (const Body& b : bodies_) {
            cpBody* body = cpShapeGetBody(b.shape);
            const cpVect p = cpBodyGetPosition(body);
            const cpVect r = cpvnormalize(cpBodyGetRotation(body));
            quads_[count++] = quadAt(static_cast<float>(p.x), static_cast<float>(p.y),
                                     static_cast<float>(r.x), static_cast<float>(r.y), b.scale, b.color);
        }

        draw_->draw(texture_, quads_.data(), count);
        glfwSwapBuffers(window);
    }

    std::size_t agents() const { return bodies_.size(); }

    // Whether every agent left in the scene stands where the same agent stands here.
    bool samePhysicsAs(const HelloWorld& scene) const
    {
        if (scene.agents.size() != bodies_.size())
            return false;
        for (std::size_t i = 0; i < bodies_.size(); ++i) {
            const cpVect a = cpBodyGetPosition(scene.agents[i].body.body);
            const cpVect b = cpBodyGetPosition(cpShapeGetBody(bodies_[i].shape));
            if (a.x != b.x || a.y != b.y)
                return false;
        }
        return true;
    }

private:
    struct Body {
        cpShape* shape;
        float scale;
        vn::ColorRGBA color;
    };

    // The texture's square around (x, y), scaled and turned by the unit vector (cx, cy).
    vn::TexturedQuad quadAt(float x, float y, float cx, float cy, float scale, vn::ColorRGBA color) const
    {
        const float h = textureWidth_ * 0.5f * scale;
        auto corner = [&](float dx, float dy, float u, float v) {
            return vn::TexturedVertex{{x + dx * cx - dy * cy, y + dx * cy + dy * cx, 0}, color, {u, v}};
        };
        vn::TexturedQuad q;
        q.tl = corner(-h, h, 0, 0);
        q.bl = corner(-h, -h, 0, 1);
        q.tr = corner(h, h, 1, 0);
        q.br = corner(h, -h, 1, 1);
        return q;
    }

    cpSpace* space_ = nullptr;
    cpShape* recorded_ = nullptr;
    std::vector<Body> bodies_;
    std::vector<vn::TexturedQuad> quads_;
    GLuint texture_ = 0;
    float textureWidth_ = 0;
    vn::BlendFactors blend_;
    vn::Sprite* mood_ = nullptr;
    std::unique_ptr<bench::ReferenceQuadDraw> draw_;
};

struct Timing {
    bench::FrameCost ours = bench::noMeasurementYet, reference = bench::noMeasurementYet;
    // The same without the physics steps.
    bench::FrameCost oursEngine = bench::noMeasurementYet, referenceEngine = bench::noMeasurementYet;
    std::size_t oursLeft = 0, referenceLeft = 0; // agents still in the world at the end
    bool samePhysics = true;                     // in every round
};

// Cost per frame of `frames` calls of frame(), whole and without the physics steps.
template <class Frame> std::pair<bench::FrameCost, bench::FrameCost> timeFrames(int frames, Frame frame)
{
    glFinish();
    physicsCost = {};
    const Clock::time_point start = Clock::now();
    const double cpuStart = bench::threadCpuMilliseconds();
    for (int f = 0; f < frames; ++f)
        frame();
    glFinish();
    const bench::FrameCost whole{std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
                                     frames,
                                 (bench::threadCpuMilliseconds() - cpuStart) / frames};
    const bench::FrameCost engine{whole.wallMs - physicsCost.wallMs / frames,
                                  whole.cpuMs - physicsCost.cpuMs / frames};
    return {whole, engine};
}

// The batch node's sprites (the agents and the mood image) as one pixel each.
void shrinkToOnePixel(HelloWorld& scene)
{
    const float scale = 1.0f / static_cast<float>(scene.eventTexture->pixelsWide());
    for (vn::Node* child : scene.eventBatchNode()->children())
        child->setScale(scale);
}

Timing measure(uint32_t n, int frames, vn::EGLView& view, bool onePixel)
{
    Timing best;
    vn::Director* director = vn::Director::instance();
    for (int round = 0; round < rounds; ++round) {
        vn::RefPtr<HelloWorld> scene(startScene(n));
        if (!scene) {
            std::fprintf(stderr, "bench_simulation: the scene could not be made\n");
            std::exit(1);
        }
        if (onePixel)
            shrinkToOnePixel(*scene);
        // Copied before the scene's first step, so that both spaces step from one state.
        ReferenceWorld reference(*scene, director->visibleSize(), director->visibleOrigin());
        director->frameStep(); // the switch: the scene runs from the next frame
        director->frameStep(); // one update, so the scene's state is what a frame leaves
        reference.step(director->frameInterval());
        const auto ours = timeFrames(frames, [director] { director->frameStep(); });
        best.ours = bench::bestOf(best.ours, ours.first);
        best.oursEngine = bench::bestOf(best.oursEngine, ours.second);
        best.oursLeft = scene->agents.size();

        vn::GLStateCache::invalidateState();
        const auto theirs = timeFrames(frames, [&reference, director, &view] {
            reference.frame(director->frameInterval(), view.window());
        });
        vn::GLStateCache::invalidateState();
        best.reference = bench::bestOf(best.reference, theirs.first);
        best.referenceEngine = bench::bestOf(best.referenceEngine, theirs.second);
        best.referenceLeft = reference.agents();
        best.samePhysics = best.samePhysics && reference.samePhysicsAs(*scene);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string resources = VN_SOURCE_DIR "/resources";
    if (::chdir(resources.c_str()) != 0) {
        std::fprintf(stderr, "bench_simulation: cannot enter %s\n", resources.c_str());
        return 1;
    }
    BenchApplication application;
    vn::EGLView* window = bench::openHiddenWindow("bench_simulation", 900, 640);
    if (!window)
        return 1;
    vn::EGLView& view = *window;
    glfwSwapInterval(0);
    vn::Director* director = vn::Director::instance();
    director->setStatsShown(false);

    // Resident memory with the largest scene running, before any timing.
    const double before = residentMiB();
    if (HelloWorld* scene = argc > 1 ? nullptr : startScene(10000)) {
        director->frameStep();
        director->frameStep();
        std::fprintf(
            stderr,
            "bench_simulation: resident memory with %zu agents: %.1f MiB (%.1f MiB before the scene)\n",
            scene->agents.size(), residentMiB(), before);
    }

    struct Size {
        uint32_t n;
        int frames;
    };
    std::vector<Size> sizes{{1000, 240}, {10000, 30}};
    if (argc > 1) { // bench_simulation N [frames]: one size only, e.g. for a profiler
        sizes = {{static_cast<uint32_t>(std::atoi(argv[1])), argc > 2 ? std::atoi(argv[2]) : 120}};
    }
    for (bool onePixel : {false, true}) {
        for (const Size& size : sizes) {
            const Timing t = measure(size.n, size.frames, view, onePixel);
            bench::printComparison(onePixel ? "simulation_scene_1px" : "simulation_scene", size.n, t.ours,
                                   t.reference);
            bench::printComparison(onePixel ? "simulation_engine_part_1px" : "simulation_engine_part", size.n,
                                   t.oursEngine, t.referenceEngine);
            std::fprintf(
                stderr,
                "bench_simulation: n = %u%s, agents left after %d frames: scene %zu, reference %zu; %s\n",
                size.n, onePixel ? " (1 px)" : "", size.frames, t.oursLeft, t.referenceLeft,
                t.samePhysics ? "every body where the other side has it" : "the physics differ");
        }
    }

    director->end();
    director->frameStep();
    return 0;
}
