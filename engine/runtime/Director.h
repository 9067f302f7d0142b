// vn::Director: the engine's single coordinator. It owns the scheduler, the action manager,
// the event dispatcher, the texture cache and the renderer; it holds the running scene and
// the scene stack, sets up the projection for the window and runs one frame each time the
// application loop calls frameStep(). Created (as a DisplayLinkDirector) and initialised by
// the first instance(); it holds a reference to itself until end() has been followed by one
// more frameStep(), which purges and deletes it. Main thread only.
//
//     Director* director = Director::instance();
//     director->setGLView(view);
//     director->startWithScene(scene);   // scene becomes the running scene at the next frame
//     director->frameStep();             // called by the application loop
//     director->end();                   // the next frameStep() purges the director
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/Matrix4.h"
#include "engine/runtime/Object.h"
#include "engine/runtime/Types.h"

namespace vn {

class ActionManager;
class EGLView;
class EventCustom;
class EventDispatcher;
class LabelAtlas;
class Renderer;
class Scene;
class Scheduler;
class TextureCache;

enum class Projection : int {
    twoD = 0,
    threeD = 1,
    custom = 2,
};

// A reading of the engine clock: whole seconds and the microseconds beyond them.
struct EngineTime {
    uint32_t seconds = 0;
    uint32_t microseconds = 0;
};
using EngineClock = EngineTime (*)();

class Director : public Object {
public:
    static constexpr std::size_t reservedScenes = 15;
    static constexpr float statsRefreshSeconds = 0.1f; // the labels change at most this often
    // The custom event dispatched after each frame's scheduler update (the name as it stands).
    static constexpr char afterUpdateEventName[] = "director_after_udpate";

    // The director, created and initialised on first call.
    static Director* instance();
    // True while a director exists; never creates one.
    static bool exists();

    // The engine clock (steady_clock split into seconds and microseconds). setEngineClock
    // installs another source, for tests; null restores the steady clock.
    static EngineTime readEngineClock();
    static void setEngineClock(EngineClock clock);
    // b - a in seconds, single precision, without clamping.
    static float secondsBetween(const EngineTime& a, const EngineTime& b);

    virtual bool init();
    virtual void setFrameInterval(double seconds) = 0;
    virtual void stopFrames() = 0;
    virtual void startFrames() = 0;
    virtual void frameStep() = 0;

    // Binds the view (not reference-counted and not owned: a replaced view is only
    // forgotten), takes its design resolution as the window size, builds the statistics
    // labels and sets the GL defaults.
    void setGLView(EGLView* view);
    EGLView* glView() const { return view_; }
    // True once the bound view's OpenGL context is ready; before that no GL entry point
    // may be called (they are null pointers).
    bool hasGLContext() const;
    // The view's design resolution changed: take the new size, rebuild the statistics
    // labels and set the GL defaults again.
    void onDesignResolutionChanged();

    void startWithScene(Scene* scene);
    // The switch happens at the start of the next drawn frame. Refused with a log line when
    // no scene was started yet.
    void replaceScene(Scene* scene);
    // The purge runs in the next frameStep(); no frame is drawn in it.
    void end();
    bool isPurgePending() const { return purgePending_; }

    Scene* runningScene() const { return runningScene_.get(); }
    Scene* nextScene() const { return nextScene_; }
    std::size_t sceneStackSize() const { return sceneStack_.size(); }

    Size visibleSize() const;
    Point visibleOrigin() const;
    Size winSize() const { return winSizeInPoints_; }
    float contentScaleFactor() const { return contentScaleFactor_; }
    // Window coordinates (origin top left, y down, design units) to scene coordinates.
    Point convertToGL(const Point& point) const;

    // Projection::twoD is the pixel-exact one: an orthographic projection of the window in
    // points, so a quad from (x, y) to (x + 1, y + 1) covers exactly the pixel whose lower
    // left corner is (x, y), up to the window's edges. The default, threeD ("vn.gl.projection"
    // "3d"), views the same plane in perspective from zEye, which rounds a little differently
    // away from the centre. Call it after setGLView (which applies the configured one):
    //     director->setGLView(view);
    //     director->setProjection(Projection::twoD);
    void setProjection(Projection projection);
    Projection projection() const { return projection_; }
    // What each frame clears the window to; black (alpha 1) until set. Kept across setGLView
    // and design resolution changes, which apply it again.
    void setClearColor(const ColorRGBAF& color);
    const ColorRGBAF& clearColor() const { return clearColor_; }
    // Viewport (0, 0, winSize) through the view; nothing without a view.
    void setViewport();

    // The window size while no view is bound (tests, tools); setGLView and
    // onDesignResolutionChanged take it from the view.
    void setWinSizeInPoints(const Size& size);

    void setStatsShown(bool shown) { statsShown_ = shown; }
    bool isStatsShown() const { return statsShown_; }
    // The statistics labels: made when a view with a GL context is bound, else null.
    LabelAtlas* fpsLabel() const { return fpsLabel_.get(); }
    LabelAtlas* spfLabel() const { return spfLabel_.get(); }
    LabelAtlas* drawsLabel() const { return drawsLabel_.get(); }

    float deltaTime() const { return deltaTime_; }
    double frameInterval() const { return frameInterval_; }
    uint32_t totalFrames() const { return totalFrames_; }
    float secondsPerFrame() const { return secondsPerFrame_; }
    float frameRate() const { return frameRate_; }
    bool isCleanupOnReplace() const { return cleanupOnReplace_; }

    Scheduler* scheduler() const { return scheduler_.get(); }
    ActionManager* actionManager() const { return actionManager_.get(); }
    EventDispatcher* eventDispatcher() const { return eventDispatcher_.get(); }
    TextureCache* textureCache() const { return textureCache_.get(); }
    Renderer* renderer() const { return renderer_.get(); }

protected:
    Director();
    ~Director() override;

    // One drawn frame: time, scheduler, scene switch, visit, statistics, render, swap.
    void drawScene();
    // The pending scene becomes the running scene (exit/enter notifications included).
    void setNextScene();
    void showStats();
    // Everything end() asked for; the last step deletes the director.
    void purgeDirector();

    void computeDeltaTime();
    bool purgePending_ = false;
    EngineTime lastUpdate_;
    double frameInterval_ = 1.0 / 60.0;

private:
    // Steps of init(), of a frame and of the purge, one place each for the subsystems that
    // plug in there (texture cache, renderer, GL state cache, atlas labels, caches).
    void readConfiguration();
    void configureTextures(const std::string& pngPixelFormat, bool pvrImagesPremultiplied);
    void createTextureCache();
    void createRenderer();
    // The time uniforms' clock and the text rasteriser's file resolver.
    void connectRenderHooks();
    void setupRendererForView();
    void destroyRenderer();
    void createStatsLabels();
    void updateStatsLabels();
    void visitStatsLabels();
    void releaseStatsLabels();
    void resetDrawCallCounter();
    void setGLDefaults();
    void markProjectionChanged();
    void clearBuffers();
    void renderQueuedCommands();
    void swapBuffers();
    void dispatchDirectorEvent(const RefPtr<EventCustom>& event);
    void purgeCaches();
    void stopTextureLoader();
    void purgeTextureCache();
    void endView();

    RefPtr<Scheduler> scheduler_;
    RefPtr<ActionManager> actionManager_;
    RefPtr<EventDispatcher> eventDispatcher_;
    RefPtr<EventCustom> projectionChangedEvent_;
    RefPtr<EventCustom> afterDrawEvent_;
    RefPtr<EventCustom> afterVisitEvent_;
    RefPtr<EventCustom> afterUpdateEvent_;
    float deltaTime_ = 0.0f;
    EGLView* view_ = nullptr;
    RefPtr<TextureCache> textureCache_;
    bool statsShown_ = false;
    float accumulatedDelta_ = 0.0f;
    float frameRate_ = 0.0f;
    RefPtr<LabelAtlas> fpsLabel_;
    RefPtr<LabelAtlas> spfLabel_;
    RefPtr<LabelAtlas> drawsLabel_;
    uint32_t totalFrames_ = 0;
    uint32_t framesSinceStats_ = 0;
    float secondsPerFrame_ = 0.0f;
    RefPtr<Scene> runningScene_;
    Scene* nextScene_ = nullptr; // not retained: the top of sceneStack_ holds it
    bool cleanupOnReplace_ = false;
    std::vector<RefPtr<Scene>> sceneStack_;
    Projection projection_ = Projection::threeD;
    ColorRGBAF clearColor_{0.0f, 0.0f, 0.0f, 1.0f};
    Size winSizeInPoints_;
    float contentScaleFactor_ = 1.0f;
    char statsText_[10] = {};            // the statistics texts are formatted here, one at a time
    std::unique_ptr<Renderer> renderer_; // not an engine object: owned outright
    bool rootTransformChanged_ = true;   // the projection changed since the last visit
};

// The only kind of director that is created: frames are paced by the application loop.
class DisplayLinkDirector : public Director {
public:
    void setFrameInterval(double seconds) override;
    void stopFrames() override;  // frameStep() draws nothing until startFrames()
    void startFrames() override; // restarts the clock, tells the application the interval
    void frameStep() override;

    bool isInvalid() const { return invalid_; }

private:
    friend class Director;
    DisplayLinkDirector() = default;

    bool invalid_ = false;
};

} // namespace vn
