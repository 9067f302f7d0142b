// Soak of the simulation scene: HelloWorld through the real paced run loop for a number of
// minutes, its agents refilled to a full crowd whenever they run low, so that evaluations go
// on all the time. The refill is done by a test scene derived from HelloWorld (the scene's
// own rules are untouched): after each update, when fewer than the low mark are left, new
// agents are made with createAgent at places of the scene's own layout generator.
//
// Prints one JSON line per minute on stdout (anything else written to stdout, such as the
// physics library's banner, goes to stderr instead):
//   {"minute": m, "rss_mib": x, "frame_ms_mean": x, "frame_ms_p99": x, "frames": n,
//    "agents": n, "bodies": n, "evaluations": n}
// frame_ms is the work of a frame (from the scene's update to the presented frame), not
// the interval between frames, which the run loop paces at 60 per second. bodies counts
// the dynamic bodies in the space: the scene leaves an evaluated agent's body in it.
//
// soak_simulation [minutes] [--free-spent-bodies]: with the flag the test scene takes the
// body of each agent the scene removed out of the space and frees it, to tell the memory
// and time those bodies cost from anything else. Needs an X display; runs from resources/.
#include <chipmunk/chipmunk.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/Agent.h"
#include "app/AgentLayout.h"
#include "app/HelloWorld.h"
#include "app/PhysicsWorld.h"
#include "app/emotion/Datapool.h"
#include "engine/desktop/Application.h"
#include "engine/desktop/EGLView.h"
#include "engine/render/Texture2D.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t fullCrowd = 1000; // agents after each refill
constexpr uint32_t lowMark = 900;    // fewer than this left: refill
constexpr std::chrono::seconds recordEvery{60};

double residentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

void countBody(cpBody* body, void* count)
{
    if (cpBodyGetType(body) == CP_BODY_TYPE_DYNAMIC)
        ++*static_cast<std::size_t*>(count);
}

class SoakWorld : public HelloWorld {
public:
    SoakWorld() = default;

    bool init() override
    {
        if (!HelloWorld::init())
            return false;
        vn::Director* director = vn::Director::instance();
        const Datapool* pool = Datapool::instance();
        if (!pool || pool->objects.empty() || pool->akteurs.empty())
            return false;
        layout_.emplace(static_cast<uint32_t>(pool->objects.size()),
                        static_cast<uint32_t>(pool->akteurs.size()),
                        AgentLayout::spawnBounds(static_cast<float>(eventTexture->pixelsWide()),
                                                 director->visibleOrigin(), director->visibleSize()));
        return true;
    }

    void update(float dt) override
    {
        frameStart = Clock::now();
        cpBody* spent = nullptr;
        if (eventPending)
            for (const Agent& agent : agents)
                if (agent.body.shape == eventShape)
                    spent = agent.body.body;
        HelloWorld::update(dt);
        if (spent && freeSpentBodies) {
            cpSpaceRemoveBody(space, spent);
            cpBodyFree(spent);
        }
        if (agents.size() < lowMark)
            refill();
    }

    std::size_t dynamicBodies() const
    {
        std::size_t count = 0;
        cpSpaceEachBody(space, countBody, &count);
        return count;
    }

    bool freeSpentBodies = false;
    Clock::time_point frameStart;

private:
    void refill()
    {
        vn::SpriteBatchNode* batch = eventBatchNode();
        while (agents.size() < fullCrowd) {
            const AgentPlacement p = layout_->next();
            agents.push_back(createAgent(space, result, p.objectIndex, p.actorIndex,
                                         vn::Point(static_cast<float>(p.x), static_cast<float>(p.y)), batch));
        }
    }

    std::optional<AgentLayout> layout_; // made once the pool is known
};

struct Minute {
    std::vector<double> frameMs;
};

class SoakApplication : public vn::Application {
public:
    bool onLaunchFinished() override
    {
        vn::Director* director = vn::Director::instance();
        director->setGLView(vn::EGLView::instance());
        director->setStatsShown(true);
        director->setFrameInterval(1.0 / 60.0);
        agentCount = fullCrowd;
        std::srand(1);
        world = vn::createAutoreleased<SoakWorld>([](SoakWorld* w) { return w->init(); });
        vn::Scene* scene = vn::Scene::create();
        if (!world || !scene)
            return false;
        world->freeSpentBodies = freeSpentBodies;
        scene->addChild(world);
        director->startWithScene(scene);
        return true;
    }
    void onEnterBackground() override {}
    void onEnterForeground() override {}

    bool freeSpentBodies = false;
    SoakWorld* world = nullptr;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1,
                           static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    int minutes = 30;
    bool freeSpent = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--free-spent-bodies") == 0)
            freeSpent = true;
        else
            minutes = std::max(1, std::atoi(argv[i]));
    }
    vn::setLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    // The JSON lines get a stream of their own on the original stdout; the process's stdout
    // goes to stderr, so that a library's banner never lands in the JSON file.
    const int jsonFd = ::dup(STDOUT_FILENO);
    FILE* json = jsonFd >= 0 ? ::fdopen(jsonFd, "w") : nullptr;
    if (!json || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "soak_simulation: cannot set up the output (%s)\n", std::strerror(errno));
        return 1;
    }
    const std::string resources = VN_SOURCE_DIR "/resources";
    if (::chdir(resources.c_str()) != 0) {
        std::fprintf(stderr, "soak_simulation: cannot enter %s\n", resources.c_str());
        return 1;
    }
    SoakApplication app;
    app.freeSpentBodies = freeSpent;
    vn::EGLView view;
    if (!view.createWindow("Vennora soak", 900, 640, 1.0f)) {
        std::fprintf(stderr, "soak_simulation: no window (is DISPLAY set?)\n");
        return 1;
    }

    Minute current;
    int minute = 0;
    Clock::time_point minuteStart;
    uint32_t evaluationsBefore = 0;
    view.setSwapHooks(nullptr, [&] {
        SoakWorld* world = app.world;
        if (!world || world->frameStart == Clock::time_point())
            return;
        const Clock::time_point now = Clock::now();
        if (minuteStart == Clock::time_point())
            minuteStart = now;
        current.frameMs.push_back(std::chrono::duration<double, std::milli>(now - world->frameStart).count());
        if (now - minuteStart < recordEvery)
            return;
        minuteStart = now;
        ++minute;
        double sum = 0.0;
        for (double ms : current.frameMs)
            sum += ms;
        std::fprintf(json,
                     "{\"minute\": %d, \"rss_mib\": %.2f, \"frame_ms_mean\": %.3f, \"frame_ms_p99\": %.3f, "
                     "\"frames\": %zu, \"agents\": %zu, \"bodies\": %zu, \"evaluations\": %u}\n",
                     minute, residentMiB(), sum / static_cast<double>(current.frameMs.size()),
                     percentile(current.frameMs, 0.99), current.frameMs.size(), world->agents.size(),
                     world->dynamicBodies(), world->evaluationCount() - evaluationsBefore);
        std::fflush(json);
        evaluationsBefore = world->evaluationCount();
        current = Minute{};
        if (minute >= minutes)
            vn::Director::instance()->end();
    });
    const int status = app.run() == 1 ? 0 : 1;
    std::fclose(json);
    return status;
}
