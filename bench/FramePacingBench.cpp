// Frame pacing: the program's first scene at 60 frames per second through the real run loop
// ("ours": the application delegate, the GL view and Application::run with its pacing),
// against the same program whose pacing is replaced by a loop that runs exactly as many
// frames back to back ("reference": the frames' own work). Both run in this process, one
// after the other, with the same window and scene; a warm-up second is left out of both.
// Prints two JSON lines, the medians of several rounds:
//   {"bench": "frame_pacing_cpu", "n": frames, "ours_ms": x, "reference_ms": y, "ratio": x / y}
//     process CPU milliseconds (every thread) per wall-clock second of the paced run, and
//     the reference's CPU milliseconds for the same frames per that same wall-clock second;
//   {"bench": "frame_pacing_interval", "n": frames, "ours_ms": x, "reference_ms": 16.667, ...}
//     the paced run's mean interval between presented frames against 1/60 s.
// Each round's figures and the engine log go to stderr (the physics library's debug build
// still prints its banner on stdout). Needs an X display. Arguments: [frames] [rounds].
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/AppDelegate.h"
#include "app/ResourceFolders.h"
#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"

namespace {

constexpr int warmupFrames = 60;
constexpr int defaultFrames = 600; // 10 s
constexpr int defaultRounds = 3;
constexpr double frameSeconds = 1.0 / 60.0;

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Measured {
    double cpuSeconds = 0.0;
    double wallSeconds = 0.0;
    std::vector<double> intervals; // seconds between presented frames
};

// Opens the program's window as main does; false when it cannot.
bool openWindow(vn::EGLView& view)
{
    if (view.createWindow("Vennora", 900.0f, 640.0f, 1.0f))
        return true;
    std::fprintf(stderr, "bench_frame_pacing: no window (is DISPLAY set?)\n");
    return false;
}

// The program as it runs: frames through Application::run until frames after the warm-up
// have been presented, then the director's end.
bool pacedRun(int frames, Measured& out)
{
    AppDelegate app;
    vn::EGLView view;
    if (!openWindow(view))
        return false;
    int presented = 0;
    double cpuStart = 0.0, wallStart = 0.0, lastWall = 0.0;
    view.setSwapHooks(nullptr, [&] {
        const double now = wallSeconds();
        ++presented;
        if (presented == warmupFrames) {
            cpuStart = processCpuSeconds();
            wallStart = now;
        } else if (presented > warmupFrames) {
            out.intervals.push_back(now - lastWall);
        }
        lastWall = now;
        if (presented == warmupFrames + frames) {
            out.cpuSeconds = processCpuSeconds() - cpuStart;
            out.wallSeconds = now - wallStart;
            vn::Director::instance()->end();
        }
    });
    app.run();
    return presented >= warmupFrames + frames;
}

// The same program with the pacing replaced: exactly as many frames, back to back.
bool countedRun(int frames, Measured& out)
{
    AppDelegate app;
    vn::EGLView view;
    if (!openWindow(view) || !app.onLaunchFinished())
        return false;
    double cpuStart = 0.0, wallStart = 0.0;
    for (int i = 0; i < warmupFrames + frames; ++i) {
        if (i == warmupFrames) {
            cpuStart = processCpuSeconds();
            wallStart = wallSeconds();
        }
        vn::Director::instance()->frameStep();
        view.pollEvents();
    }
    out.cpuSeconds = processCpuSeconds() - cpuStart;
    out.wallSeconds = wallSeconds() - wallStart;
    vn::Director* director = vn::Director::instance();
    director->end();
    director->frameStep();
    return true;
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
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : defaultFrames;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultRounds;
    // Standard output is for the JSON lines.
    vn::setLogSink([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    // The program's own resources, found as it finds them.
    const ResourceFolders folders = ResourceFolders::forProgramIn(VN_BINARY_DIR "/app/");
    if (!folders.enter())
        return 1;

    std::vector<double> oursCpu, referenceCpu, meanInterval, worstInterval;
    for (int round = 0; round < rounds; ++round) {
        Measured paced, counted;
        if (!pacedRun(frames, paced) || !countedRun(frames, counted))
            return 1;
        // Both as CPU time per wall-clock second of the paced run: the frames' work is the
        // same, only the waiting between them differs.
        oursCpu.push_back(paced.cpuSeconds / paced.wallSeconds * 1000.0);
        referenceCpu.push_back(counted.cpuSeconds / paced.wallSeconds * 1000.0);
        meanInterval.push_back(paced.wallSeconds / frames * 1000.0);
        worstInterval.push_back(*std::max_element(paced.intervals.begin(), paced.intervals.end()) * 1000.0);
        std::fprintf(
            stderr,
            "bench_frame_pacing: round %d: paced %.0f CPU ms in %.3f s, counted %.0f CPU ms in %.3f s, "
            "mean interval %.3f ms, worst %.3f ms\n",
            round + 1, paced.cpuSeconds * 1000.0, paced.wallSeconds, counted.cpuSeconds * 1000.0,
            counted.wallSeconds, meanInterval.back(), worstInterval.back());
    }
    const double ours = median(oursCpu), reference = median(referenceCpu), interval = median(meanInterval);
    std::printf("{\"bench\": \"frame_pacing_cpu\", \"n\": %d, \"ours_ms\": %.3f, \"reference_ms\": %.3f, "
                "\"ratio\": %.3f}\n",
                frames, ours, reference, ours / reference);
    std::printf(
        "{\"bench\": \"frame_pacing_interval\", \"n\": %d, \"ours_ms\": %.4f, \"reference_ms\": %.4f, "
        "\"ratio\": %.4f}\n",
        frames, interval, frameSeconds * 1000.0, interval / (frameSeconds * 1000.0));
    return 0;
}
