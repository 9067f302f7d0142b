// Frame capture's cost: the simulation scene with 1,000 agents, frames with every frame
// captured ("ours": the read-back before the swap, the PNG files written by the capture's
// writer threads, waits for them included) against the same frames without capture
// ("reference"), in the same process and window, each round from a fresh scene with the
// same seed. Two ways of running the frames, each printed as one JSON line (medians of the
// rounds, milliseconds of frame work: from the frame's start to its presented buffer):
//   {"bench": "capture_paced", ...}        frames paced at 60 per second as the program runs
//                                          them; the writers have the rest of each interval;
//   {"bench": "capture_back_to_back", ...} frames one after the other: the writers' own pace.
// The files go to a temporary directory that is removed afterwards. Needs an X display;
// runs from resources/. Arguments: [frames] [rounds].
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/Agent.h"
#include "app/HelloWorld.h"
#include "engine/desktop/Application.h"
#include "engine/desktop/EGLView.h"
#include "engine/render/FrameCapture.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Scene.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t agents = 1000;
constexpr int warmupFrames = 30;
constexpr auto frameInterval = std::chrono::microseconds(16667);

class BenchApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

bool startScene()
{
    agentCount = agents;
    std::srand(1);
    HelloWorld* layer = HelloWorld::create();
    vn::Scene* scene = vn::Scene::create();
    if (!layer || !scene)
        return false;
    scene->addChild(layer);
    vn::Director* director = vn::Director::instance();
    if (director->runningScene())
        director->replaceScene(scene);
    else
        director->startWithScene(scene);
    return true;
}

// Mean milliseconds of frame work over frames frames of a fresh scene, with or without capture.
double measure(vn::EGLView& view, int frames, bool paced, bool capturing, const std::string& directory)
{
    if (!startScene()) {
        std::fprintf(stderr, "bench_capture: the scene could not be made\n");
        std::exit(1);
    }
    vn::Director* director = vn::Director::instance();
    for (int i = 0; i < warmupFrames; ++i)
        director->frameStep();
    double total = 0.0;
    {
        vn::FrameCapture capture(directory, 1, [](const std::string& problem) {
            std::fprintf(stderr, "bench_capture: %s\n", problem.c_str());
            std::exit(1);
        });
        if (capturing) {
            if (!capture.start())
                std::exit(1);
            view.setSwapHooks(
                [&] {
                    capture.captureFrame(director->totalFrames(), view.framebufferWidth(),
                                         view.framebufferHeight());
                },
                nullptr);
        }
        Clock::time_point due = Clock::now();
        for (int i = 0; i < frames; ++i) {
            if (paced) {
                std::this_thread::sleep_until(due);
                due += frameInterval;
            }
            const Clock::time_point start = Clock::now();
            director->frameStep();
            view.pollEvents();
            total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
        view.setSwapHooks(nullptr, nullptr);
        if (capturing)
            std::fprintf(
                stderr,
                "bench_capture: %s, %llu frames written by %u writers, the loop waited for them %llu times\n",
                paced ? "paced" : "back to back", static_cast<unsigned long long>(capture.framesWritten()),
                capture.writers(), static_cast<unsigned long long>(capture.waitsForWriter()));
    } // the writer finishes before the files go
    std::filesystem::remove_all(directory);
    return total / frames;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

} // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    vn::setLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    const std::string resources = VN_SOURCE_DIR "/resources";
    if (::chdir(resources.c_str()) != 0) {
        std::fprintf(stderr, "bench_capture: cannot enter %s\n", resources.c_str());
        return 1;
    }
    char pattern[] = "/tmp/vn-bench-capture-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string directory = std::string(pattern) + "/frames";

    BenchApplication application;
    vn::EGLView view;
    if (!view.createWindow("bench_capture", 900, 640, 1.0f)) {
        std::fprintf(stderr, "bench_capture: no window (is DISPLAY set?)\n");
        return 1;
    }
    vn::Director* director = vn::Director::instance();
    director->setGLView(&view);
    director->setStatsShown(true);
    director->setFrameInterval(1.0 / 60.0);

    for (const bool paced : {true, false}) {
        std::vector<double> ours, reference;
        for (int round = 0; round < rounds; ++round) {
            reference.push_back(measure(view, frames, paced, false, directory));
            ours.push_back(measure(view, frames, paced, true, directory));
            std::fprintf(stderr, "bench_capture: %s round %d: %.3f ms with capture, %.3f ms without\n",
                         paced ? "paced" : "back to back", round + 1, ours.back(), reference.back());
        }
        const double o = median(ours), r = median(reference);
        std::printf(
            "{\"bench\": \"%s\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, \"ratio\": %.3f}\n",
            paced ? "capture_paced" : "capture_back_to_back", frames, o, r, o / r);
        std::fflush(stdout);
    }
    std::filesystem::remove_all(pattern);
    director->end();
    director->frameStep();
    return 0;
}
