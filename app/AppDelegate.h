// AppDelegate: Vennora's application object. main owns it as an automatic object; the
// vn::Application base registers it as the single application for as long as it lives.
// Its launch binds the GL view to the director, sets the frame rate and the statistics
// display and starts the first scene. Main thread only.
#pragma once

#include "engine/desktop/Application.h"

class AppDelegate : public vn::Application {
public:
    static constexpr double frameInterval = 1.0 / 60.0; // seconds: 60 frames per second

    AppDelegate() = default;
    ~AppDelegate() override = default;

    // Always true once the first scene is handed to the director.
    bool onLaunchFinished() override;
    // Frames stop and start again; nothing in the desktop build calls them.
    void onEnterBackground() override;
    void onEnterForeground() override;
};
