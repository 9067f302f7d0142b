// Vennora's entry: the application delegate and the GL view live exactly as long as main.
// It finds the resources, opens the 900 x 640 window and runs the application loop, which
// answers 1 once the window has closed. Resources that are nowhere to be found, or a window
// or OpenGL that cannot be used, end the program before the loop with status 2 (the reason
// on stderr); a fatal value check of the emotion model ends it with that check's status.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/AppDelegate.h"
#include "app/ResourceFolders.h"
#include "app/emotion/EmotionError.h"
#include "engine/desktop/EGLView.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/FileUtilsLinux.h"
#include "engine/runtime/Log.h"

namespace {
constexpr char windowTitle[] = "Vennora";
constexpr float frameWidth = 900.0f;   // points
constexpr float frameHeight = 640.0f;  // points
constexpr float frameZoomFactor = 1.0f;
constexpr int startupFailureStatus = 2;  // distinct from the 1 of a normal close

// For start-up measurements and tests: with VENNORA_END_AFTER_FRAMES=N the program prints
// "vennora: frame N presented at T ns" (T on the steady clock) once the N-th frame is on
// screen, and then ends through the director, as the close button does.
constexpr char endAfterFramesVariable[] = "VENNORA_END_AFTER_FRAMES";

void installFrameLimit(vn::EGLView& view)
{
    const char* value = std::getenv(endAfterFramesVariable);
    if (!value || !*value)
        return;
    char* rest = nullptr;
    const long limit = std::strtol(value, &rest, 10);
    if (*rest != '\0' || limit < 1) {
        std::fprintf(stderr, "vennora: %s must be a positive number of frames, not \"%s\"; ignored\n",
                     endAfterFramesVariable, value);
        return;
    }
    view.setSwapHooks(nullptr, [limit, presented = 0L]() mutable {
        if (++presented != limit)
            return;
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("vennora: frame %ld presented at %lld ns\n", limit,
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        vn::Director::instance()->end();
    });
}
}  // namespace

int main(int, char**)
{
    // Standard error is for what the user must read (the "vennora: " lines); the engine's log
    // stays on standard output.
    vn::setLogStream(stdout);
    // Before anything reads a file: the file utilities take the working directory as their root.
    const ResourceFolders folders = ResourceFolders::forProgramIn(vn::FileUtilsLinux::programDirectory());
    if (!folders.enter())
        return startupFailureStatus;
    try {
        AppDelegate app;
        vn::EGLView view;
        if (!view.createWindow(windowTitle, frameWidth, frameHeight, frameZoomFactor))
            return startupFailureStatus;
        installFrameLimit(view);
        return vn::Application::instance()->run();
    } catch (const EmotionExit& exit) {
        return reportEmotionExit(exit);
    }
}
