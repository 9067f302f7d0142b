// Vennora's entry: the application delegate and the GL view live exactly as long as main.
// It finds the resources, opens the 900 x 640 window and runs the application loop, which
// answers 1 once the window has closed. Resources that are nowhere to be found, or a window
// or OpenGL that cannot be used, end the program before the loop with status 2 (the reason
// on stderr); a fatal value check of the emotion model ends it with that check's status.
// The diagnostic modes that the environment switches on (RunSettings: the event log, the
// seed, the frame capture, the frame limit) live here as long as the loop runs.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>

#include "app/AppDelegate.h"
#include "app/DiagnosticNotices.h"
#include "app/EventLog.h"
#include "app/ResourceFolders.h"
#include "app/RunSettings.h"
#include "app/emotion/EmotionError.h"
#include "engine/desktop/EGLView.h"
#include "engine/render/FrameCapture.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/FileUtilsLinux.h"
#include "engine/runtime/Log.h"

namespace {
constexpr char windowTitle[] = "Vennora";
constexpr float frameWidth = 900.0f;  // points
constexpr float frameHeight = 640.0f; // points
constexpr float frameZoomFactor = 1.0f;
constexpr int startupFailureStatus = 2; // distinct from the 1 of a normal close

// Before the swap, the capture reads the finished frame; after it, the frame limit (for
// start-up measurements and tests, VENNORA_END_AFTER_FRAMES=N) prints "vennora: frame N
// presented at T ns" (T on the steady clock) once the N-th frame is on screen, and then
// ends through the director, as the close button does.
void installSwapHooks(vn::EGLView& view, uint32_t endAfterFrames, vn::FrameCapture* capture)
{
    vn::EGLView::SwapHook before;
    if (capture)
        before = [capture, &view]() {
            // The frame's number is counted before its swap.
            capture->captureFrame(vn::Director::instance()->totalFrames(), view.framebufferWidth(),
                                  view.framebufferHeight());
        };
    vn::EGLView::SwapHook after;
    if (endAfterFrames > 0)
        after = [limit = endAfterFrames, presented = 0u]() mutable {
            if (++presented != limit)
                return;
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf(
                "vennora: frame %u presented at %lld ns\n", limit,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            vn::Director::instance()->end();
        };
    view.setSwapHooks(std::move(before), std::move(after));
}
} // namespace

int main(int, char**)
{
    // Standard error is for what the user must read (the "vennora: " lines); the engine's log
    // stays on standard output.
    vn::setLogStream(stdout);

    // Before the working directory moves to the resources: relative paths are the user's.
    RunSettings::setCurrent(RunSettings::fromEnvironment());
    const RunSettings& settings = RunSettings::current();
    if (!settings.eventLogPath.empty() || !settings.captureDirectory.empty()) {
        // A file size limit, or a log pipe whose reader went away, then fails the write
        // instead of ending the program.
        std::signal(SIGXFSZ, SIG_IGN);
        std::signal(SIGPIPE, SIG_IGN);
    }

    // Before anything reads a file: the file utilities take the working directory as their root.
    const ResourceFolders folders = ResourceFolders::forProgramIn(vn::FileUtilsLinux::programDirectory());
    if (!folders.enter())
        return startupFailureStatus;
    try {
        AppDelegate app;
        vn::EGLView view;
        if (!view.createWindow(windowTitle, frameWidth, frameHeight, frameZoomFactor))
            return startupFailureStatus;
        DiagnosticNotices::showOnScreen(vn::Director::instance());
        std::optional<EventLog> eventLog;
        if (!settings.eventLogPath.empty())
            eventLog.emplace(settings.eventLogPath);
        std::optional<vn::FrameCapture> capture;
        if (!settings.captureDirectory.empty()) {
            capture.emplace(settings.captureDirectory, settings.captureEvery, DiagnosticNotices::report);
            if (!capture->start())
                capture.reset();
        }
        installSwapHooks(view, settings.endAfterFrames, capture ? &*capture : nullptr);
        return vn::Application::instance()->run();
    } catch (const EmotionExit& exit) {
        return reportEmotionExit(exit);
    }
}
