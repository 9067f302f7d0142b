// vn::Application: the desktop application object and its frame-paced run loop. The
// program's delegate derives from it and is a plain automatic object of main; constructing
// it registers it as the single application (instance()), destroying it clears that. The
// loop runs on the main thread: a director frame and then window event polling whenever
// more than one frame interval has passed; in between it sleeps until shortly before the
// next frame is due and yields the processor for the rest (FramePacer).
//
//     AppDelegate app;                 // registers itself
//     vn::EGLView view;
//     view.createWindow("Vennora", 900.0f, 640.0f, 1.0f);
//     return vn::Application::instance()->run();   // 1 after the window closed
#pragma once

#include <cstdint>

#include "engine/desktop/ApplicationProtocol.h"
#include "engine/desktop/FramePacer.h"

namespace vn {

class Application : public ApplicationProtocol {
public:
    static constexpr int32_t platformCode = 0;

    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The registered application, or null.
    static Application* instance();

    // The run loop: launch, frames until the window's close flag is set, then one last
    // director frame that purges it. 0 when the launch answers false, else 1.
    int run();

    // Whether the loop waits for the frame interval between frames (true unless set). Without
    // pacing it runs a director frame and polls the window's events on every pass, as fast as
    // frames can be drawn (benchmarks, tools), with EGLView::setSwapInterval(0) where the
    // display would otherwise hold each swap; updates still get the time that really passed.
    //     app.setFramePacing(false);
    //     view.setSwapInterval(0);
    void setFramePacing(bool paced) { paced_ = paced; }
    bool framePacing() const { return paced_; }

    // Stores the interval as clock ticks (truncated); the director calls it from startFrames.
    void setFrameInterval(double seconds) override;
    // From the locale: LC_ALL, then LC_MESSAGES, then LANG (the first that is set and not
    // empty); English when none names a language of the table.
    LanguageType currentLanguage() override;
    int32_t targetPlatform() override { return platformCode; }

    int64_t frameIntervalTicks() const { return pacer_.intervalTicks(); }
    // The handle of the running program (dlopen of the main program); never null.
    void* moduleHandle() const { return moduleHandle_; }

    // For tests: the clock the loop paces frames with (null: the steady clock). A clock of
    // one's own brings no sleeps: between frames the loop only yields.
    void setPacingClock(FramePacer::Clock clock);

    // The language of a locale name such as "de_DE.UTF-8", "pt_BR" or "C".
    static LanguageType languageFromLocale(const char* localeName);

private:
    void* moduleHandle_ = nullptr;
    FramePacer pacer_;
    bool paced_ = true;
};

} // namespace vn
