#include "engine/runtime/Director.h"

#include <GL/glew.h>

#include <chrono>
#include <cstdio>
#include <limits>

#include "engine/desktop/Application.h"
#include "engine/desktop/BitmapDC.h"
#include "engine/desktop/EGLView.h"
#include "engine/render/GLCalls.h"
#include "engine/render/GLProgram.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/render/TextureMemoryLimit.h"
#include "engine/runtime/ActionManager.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Configuration.h"
#include "engine/runtime/EventCustom.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/FileUtils.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/runtime/Scheduler.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/DrawPrimitives.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/StatsDigitsImage.h"

namespace vn {

namespace {

DisplayLinkDirector* sharedDirector = nullptr;
EngineClock installedClock = nullptr;

constexpr double defaultFramesPerSecond = 60.0;
constexpr float zEyeDivisor = 1.1566f; // puts a 60 degree frustum's z = 0 plane at the window size
constexpr float fieldOfViewDegrees = 60.0f;
constexpr float orthographicDepth = 1024.0f;
constexpr const char* statsTextureKey = "/vn_fps_images";
constexpr float statsDesignHeight = 320.0f; // the labels' scale is the design height over this
constexpr float statsRowHeight = 17.0f;     // points between stacked labels before scaling: a digit's ink

EngineTime steadyClockReading()
{
    using namespace std::chrono;
    const int64_t micros = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    EngineTime t;
    t.seconds = static_cast<uint32_t>(micros / 1000000);
    t.microseconds = static_cast<uint32_t>(micros % 1000000);
    return t;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The single instance and the clock

Director* Director::instance()
{
    if (!sharedDirector) {
        sharedDirector = new DisplayLinkDirector();
        sharedDirector->init();
    }
    return sharedDirector;
}

bool Director::exists()
{
    return sharedDirector != nullptr;
}

EngineTime Director::readEngineClock()
{
    return installedClock ? installedClock() : steadyClockReading();
}

void Director::setEngineClock(EngineClock clock)
{
    installedClock = clock;
}

float Director::secondsBetween(const EngineTime& a, const EngineTime& b)
{
    const auto seconds =
        static_cast<float>(static_cast<int64_t>(b.seconds) - static_cast<int64_t>(a.seconds));
    const auto micros =
        static_cast<float>(static_cast<int64_t>(b.microseconds) - static_cast<int64_t>(a.microseconds));
    return seconds + micros / 1000000.0f;
}

Director::Director() = default;

Director::~Director()
{
    // In this order, and before the pools go: releasing any of them may autorelease more.
    releaseStatsLabels();
    runningScene_.reset();
    scheduler_.reset();
    actionManager_.reset();
    eventDispatcher_.reset();
    for (RefPtr<EventCustom>* event :
         {&projectionChangedEvent_, &afterDrawEvent_, &afterVisitEvent_, &afterUpdateEvent_})
        event->reset();
    destroyRenderer();
    if (AutoreleasePoolStack::exists()) {
        AutoreleasePoolStack::instance().pop();
        AutoreleasePoolStack::destroy();
    }
    if (sharedDirector == this)
        sharedDirector = nullptr;
}

// ---------------------------------------------------------------------------------------
// Initialisation

bool Director::init()
{
    readConfiguration();

    runningScene_.reset();
    nextScene_ = nullptr;
    sceneStack_.reserve(reservedScenes);
    accumulatedDelta_ = 0.0f;
    totalFrames_ = 0;
    framesSinceStats_ = 0;
    lastUpdate_ = EngineTime();
    winSizeInPoints_ = Size::zero;
    view_ = nullptr;
    contentScaleFactor_ = 1.0f;

    // Made, not created: no autorelease pool exists yet, and the first is pushed below.
    scheduler_ = RefPtr<Scheduler>::adopt(new Scheduler());
    actionManager_ = RefPtr<ActionManager>::adopt(new ActionManager());
    // Lowest priority: actions advance before every other per-frame update.
    scheduler_->scheduleUpdate(actionManager_.get(), Scheduler::lowestPriority, false);

    eventDispatcher_ = RefPtr<EventDispatcher>::adopt(new EventDispatcher());
    auto makeEvent = [this](const char* name) {
        auto event = RefPtr<EventCustom>::adopt(new EventCustom(name));
        event->setUserData(this);
        return event;
    };
    projectionChangedEvent_ = makeEvent("director_projection_changed");
    afterDrawEvent_ = makeEvent("director_after_draw");
    afterVisitEvent_ = makeEvent("director_after_visit");
    afterUpdateEvent_ = makeEvent(afterUpdateEventName);

    createTextureCache();
    createRenderer();
    connectRenderHooks();

    AutoreleasePoolStack::instance().push();
    return true;
}

void Director::readConfiguration()
{
    Configuration* config = Configuration::instance();

    const double fps = config->valueForKey("vn.fps", Variant(defaultFramesPerSecond)).asDouble();
    if (fps > 0.0) {
        frameInterval_ = 1.0 / fps;
    } else {
        engineLog("Director: vn.fps must be positive (got %g); keeping %g frames per second", fps,
                  defaultFramesPerSecond);
        frameInterval_ = 1.0 / defaultFramesPerSecond;
    }

    statsShown_ = config->valueForKey("vn.display_fps", Variant(false)).asBool();

    const std::string projection = config->valueForKey("vn.gl.projection", Variant("3d")).asString();
    if (projection == "3d")
        projection_ = Projection::threeD;
    else if (projection == "2d")
        projection_ = Projection::twoD;
    else if (projection == "custom")
        projection_ = Projection::custom;

    configureTextures(
        config->valueForKey("vn.texture.pixel_format_for_png", Variant("rgba8888")).asString(),
        config->valueForKey("vn.texture.pvrv2_has_alpha_premultiplied", Variant(false)).asBool());

    // Read again at every upload; a value it cannot use is reported once, here.
    bool validCap = true;
    const Variant cap = config->valueForKey(TextureMemoryLimit::maxBytesKey);
    const uint64_t maxBytes = TextureMemoryLimit::maxBytesFrom(cap, &validCap);
    if (!validCap)
        engineLog("Director: %s must be a number of bytes of at least 1 (got '%s'); textures are limited to "
                  "%llu bytes",
                  TextureMemoryLimit::maxBytesKey, cap.asString().c_str(),
                  static_cast<unsigned long long>(maxBytes));
}

void Director::configureTextures(const std::string& pngPixelFormat, bool pvrImagesPremultiplied)
{
    // Any other text leaves the default pixel format as it is.
    if (pngPixelFormat == "rgba8888")
        Texture2D::setDefaultPixelFormat(PixelFormat::RGBA8888);
    else if (pngPixelFormat == "rgba4444")
        Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    else if (pngPixelFormat == "rgba5551")
        Texture2D::setDefaultPixelFormat(PixelFormat::RGB5A1);
    Texture2D::setPVRImagesHavePremultipliedAlpha(pvrImagesPremultiplied);
}

void Director::createTextureCache()
{
    // Its hand-over timer runs on this director's scheduler, made just before.
    textureCache_ = RefPtr<TextureCache>::adopt(new TextureCache(scheduler_.get()));
}

void Director::createRenderer()
{
    // Made without GL: its buffers wait for a view (setupRendererForView), and until then
    // render() only forgets what was queued.
    renderer_ = std::make_unique<Renderer>();
}

void Director::connectRenderHooks()
{
    // Looked up through instance() on every call, so a director made after a purge is the
    // one asked, and a program drawing without a director sees time 0.
    GLProgram::setElapsedTimeSource([] {
        if (!Director::exists())
            return 0.0;
        const Director* director = Director::instance();
        return static_cast<double>(director->totalFrames()) * director->frameInterval();
    });
    // TrueType file names (".ttf") are found through the file utilities' search paths.
    BitmapDC::instance()->setPathResolver(
        [](const std::string& name) { return FileUtils::instance()->fullPathFor(name); });
}

void Director::setupRendererForView()
{
    if (hasGLContext())
        renderer_->initGLView();
}

void Director::destroyRenderer()
{
    // The renderer's GL buffers go with it: the view's context still exists here, since
    // the program closes the window only after the run loop.
    renderer_.reset();
}

// ---------------------------------------------------------------------------------------
// View and projection

void Director::setGLView(EGLView* view)
{
    if (view == view_)
        return;
    if (view && view->isOpenGLReady())
        Configuration::instance()->gatherGPUInfo();
    // A replaced view is forgotten, not deleted: the program owns its view (an automatic
    // object of the entry), so deleting it here would free it twice.
    view_ = view;
    if (!view_)
        return;
    winSizeInPoints_ = view_->designResolutionSize();
    createStatsLabels();
    setGLDefaults();
    setupRendererForView();
}

void Director::onDesignResolutionChanged()
{
    if (!view_)
        return;
    winSizeInPoints_ = view_->designResolutionSize();
    createStatsLabels();
    setGLDefaults();
}

void Director::setWinSizeInPoints(const Size& size)
{
    winSizeInPoints_ = size;
}

bool Director::hasGLContext() const
{
    return view_ && view_->isOpenGLReady();
}

void Director::setGLDefaults()
{
    if (hasGLContext()) {
        GLStateCache::setBlendFactors(BlendFactors::alphaPremultiplied);
        gl::disable(GL_DEPTH_TEST);
    }
    setProjection(projection_);
    if (hasGLContext())
        glClearColor(clearColor_.r, clearColor_.g, clearColor_.b, clearColor_.a);
}

void Director::setClearColor(const ColorRGBAF& color)
{
    clearColor_ = color;
    if (hasGLContext())
        glClearColor(color.r, color.g, color.b, color.a);
}

void Director::setViewport()
{
    if (view_)
        view_->setViewPortInPoints(0.0f, 0.0f, winSizeInPoints_.width, winSizeInPoints_.height);
}

void Director::setProjection(Projection projection)
{
    const Size size = winSizeInPoints_;
    setViewport();

    MatrixStack& projectionStack = MatrixStack::get(MatrixMode::projection);
    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    // A zero window size (before a view is bound) would divide by zero: the matrices wait
    // for the view's size.
    const bool hasSize = size.width > 0.0f && size.height > 0.0f;
    switch (projection) {
    case Projection::twoD:
        if (hasSize) {
            projectionStack.load(Matrix4::orthographic(0.0f, size.width, 0.0f, size.height,
                                                       -orthographicDepth, orthographicDepth));
            modelView.loadIdentity();
        }
        break;
    case Projection::threeD:
        if (hasSize) {
            const float zEye = size.height / zEyeDivisor;
            projectionStack.load(
                Matrix4::perspective(fieldOfViewDegrees, size.width / size.height, 0.1f, zEye * 2.0f));
            modelView.loadIdentity();
            modelView.multiply(Matrix4::lookAt(Vec3{size.width / 2, size.height / 2, zEye},
                                               Vec3{size.width / 2, size.height / 2, 0.0f},
                                               Vec3{0.0f, 1.0f, 0.0f}));
        }
        break;
    case Projection::custom:
        break;
    }
    projection_ = projection;
    rootTransformChanged_ = true;
    markProjectionChanged();
    dispatchDirectorEvent(projectionChangedEvent_);
}

void Director::markProjectionChanged()
{
    GLStateCache::setProjectionMatrixDirty();
}

Size Director::visibleSize() const
{
    return view_ ? view_->visibleSize() : Size::zero;
}

Point Director::visibleOrigin() const
{
    return view_ ? view_->visibleOrigin() : Point::zero;
}

Point Director::convertToGL(const Point& point) const
{
    const Size design = view_ ? view_->designResolutionSize() : winSizeInPoints_;
    if (design.width <= 0.0f || design.height <= 0.0f) {
        engineLog("Director: convertToGL needs a window size; point (%g, %g) kept", point.x, point.y);
        return point;
    }
    const Matrix4 transform =
        MatrixStack::get(MatrixMode::projection).top() * MatrixStack::get(MatrixMode::modelView).top();
    Matrix4 inverse;
    if (!Matrix4::inverse(transform, inverse)) {
        engineLog("Director: convertToGL on a singular projection; point (%g, %g) kept", point.x, point.y);
        return point;
    }
    const float zClip = transform.m[14] / transform.m[15];
    const Vec3 clip{point.x * 2.0f / design.width - 1.0f, 1.0f - point.y * 2.0f / design.height, zClip};
    const Vec3 scene = inverse.transformPoint(clip);
    return Point(scene.x, scene.y);
}

// ---------------------------------------------------------------------------------------
// Scenes

void Director::startWithScene(Scene* scene)
{
    if (!scene) {
        engineLog("Director: startWithScene needs a scene");
        return;
    }
    sceneStack_.push_back(scene);
    cleanupOnReplace_ = false;
    nextScene_ = scene;
    startFrames();
}

void Director::replaceScene(Scene* scene)
{
    if (!scene) {
        engineLog("Director: replaceScene needs a scene");
        return;
    }
    if (sceneStack_.empty()) {
        engineLog("Director: replaceScene before startWithScene; use startWithScene first");
        return;
    }
    cleanupOnReplace_ = true;
    sceneStack_.back() = scene;
    nextScene_ = scene; // held by the stack
}

void Director::end()
{
    purgePending_ = true;
}

void Director::setNextScene()
{
    const bool runningIsTransition = runningScene_ && runningScene_->isTransition();
    const bool nextIsTransition = nextScene_->isTransition();

    if (!nextIsTransition && runningScene_) {
        runningScene_->onExitStarting();
        runningScene_->onExit();
        if (cleanupOnReplace_)
            runningScene_->cleanup();
    }
    runningScene_ = nextScene_;
    nextScene_ = nullptr;

    if (!runningIsTransition) {
        runningScene_->onEnter();
        runningScene_->onEnterFinished();
    }
}

// ---------------------------------------------------------------------------------------
// The frame

void Director::computeDeltaTime()
{
    const EngineTime now = readEngineClock();
    deltaTime_ = secondsBetween(lastUpdate_, now);
    if (deltaTime_ < 0.0f)
        deltaTime_ = 0.0f; // a clock reading earlier than the last one never runs time backwards
    lastUpdate_ = now;
}

void Director::drawScene()
{
    computeDeltaTime();
    if (view_)
        view_->pollInputEvents();

    scheduler_->update(deltaTime_);
    dispatchDirectorEvent(afterUpdateEvent_);

    clearBuffers();
    if (nextScene_)
        setNextScene();

    MatrixStack& modelView = MatrixStack::get(MatrixMode::modelView);
    modelView.push();
    {
        // The renderer draws commands that live in the nodes: a node taken out of the tree
        // from here on is freed only once they are drawn.
        const Node::DeferredReleases keepRemovedNodes;
        if (runningScene_) {
            runningScene_->visit(renderer_.get(), rootTransformChanged_);
            rootTransformChanged_ = false;
            dispatchDirectorEvent(afterVisitEvent_);
        }
        if (statsShown_)
            showStats();
        renderQueuedCommands();
    }
    dispatchDirectorEvent(afterDrawEvent_);
    modelView.pop();

    ++totalFrames_;
    swapBuffers();
    if (statsShown_)
        secondsPerFrame_ = secondsBetween(lastUpdate_, readEngineClock());
}

void Director::clearBuffers()
{
    if (!hasGLContext())
        return;
    // The depth buffer only when the view asked for one (see EGLView::setDepthBits); a
    // context without a view is cleared whole, as its framebuffer is not known.
    const bool depth = !view_ || view_->depthBits() > 0;
    glClear(depth ? GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT);
}

void Director::renderQueuedCommands()
{
    renderer_->render();
}

void Director::swapBuffers()
{
    if (view_)
        view_->swapBuffers();
}

void Director::dispatchDirectorEvent(const RefPtr<EventCustom>& event)
{
    if (event && eventDispatcher_)
        eventDispatcher_->dispatch(event.get());
}

// ---------------------------------------------------------------------------------------
// Statistics

void Director::showStats()
{
    accumulatedDelta_ += deltaTime_;
    ++framesSinceStats_;
    // The rate is kept up to date even when the labels could not be made.
    if (accumulatedDelta_ > statsRefreshSeconds) {
        frameRate_ = static_cast<float>(framesSinceStats_) / accumulatedDelta_;
        framesSinceStats_ = 0;
        accumulatedDelta_ = 0.0f;
        updateStatsLabels();
    }
    if (fpsLabel_ && spfLabel_ && drawsLabel_)
        visitStatsLabels();
    resetDrawCallCounter();
}

void Director::updateStatsLabels()
{
    if (!(fpsLabel_ && spfLabel_ && drawsLabel_))
        return;
    // One small buffer for all three texts; snprintf cuts what does not fit.
    if (std::snprintf(statsText_, sizeof statsText_, "%.3f", static_cast<double>(secondsPerFrame_)) > 0)
        spfLabel_->setString(statsText_);
    if (std::snprintf(statsText_, sizeof statsText_, "%.1f", static_cast<double>(frameRate_)) > 0)
        fpsLabel_->setString(statsText_);
    // The calls counted since the last reset: the previous frame's rendering.
    if (std::snprintf(statsText_, sizeof statsText_, "%4lu", static_cast<unsigned long>(drawCallCounter)) > 0)
        drawsLabel_->setString(statsText_);
}

void Director::visitStatsLabels()
{
    // After the scene, so that their commands follow its commands and draw on top.
    for (LabelAtlas* label : {drawsLabel_.get(), fpsLabel_.get(), spfLabel_.get()})
        label->visit(renderer_.get(), true);
}

void Director::resetDrawCallCounter()
{
    drawCallCounter = 0;
}

void Director::createStatsLabels()
{
    if (fpsLabel_ && spfLabel_) {
        releaseStatsLabels();
        if (textureCache_)
            textureCache_->removeTextureForKey(statsTextureKey);
        if (FileUtils* files = FileUtils::instance())
            files->purgeCachedPaths();
    }
    // Textures need a GL context; without one there are no labels and showStats draws none.
    if (!textureCache_ || !hasGLContext())
        return;

    // The digits are white on transparent: 16 bits per pixel lose nothing that shows.
    const PixelFormat previousFormat = Texture2D::defaultPixelFormat();
    Texture2D::setDefaultPixelFormat(PixelFormat::RGBA4444);
    Texture2D* digits = textureCache_->textureForKey(statsTextureKey);
    if (!digits) {
        RefPtr<Image> image = RefPtr<Image>::adopt(new Image());
        if (image->loadData(statsDigitsPng, static_cast<std::ptrdiff_t>(statsDigitsPngLength)))
            digits = textureCache_->addImageFromImage(image.get(), statsTextureKey);
    }
    const float scale = winSizeInPoints_.height / statsDesignHeight;
    auto makeLabel = [&](const char* text) -> LabelAtlas* {
        LabelAtlas* label =
            digits ? LabelAtlas::createIgnoringContentScale(text, digits, statsDigitsCellWidth,
                                                            statsDigitsCellHeight, statsDigitsFirstCharacter)
                   : nullptr;
        if (label)
            label->setScale(scale);
        return label;
    };
    fpsLabel_ = makeLabel("00.0");
    spfLabel_ = makeLabel("0.000");
    drawsLabel_ = makeLabel("000");
    Texture2D::setDefaultPixelFormat(previousFormat);

    if (!(fpsLabel_ && spfLabel_ && drawsLabel_)) {
        engineLog("Director: the statistics digits could not be made; statistics are not shown");
        releaseStatsLabels();
        return;
    }
    // From the bottom: frame rate, seconds per frame, draw calls.
    const Point origin = visibleOrigin();
    drawsLabel_->setPosition(Point(origin.x, origin.y + statsRowHeight * 2.0f * scale));
    spfLabel_->setPosition(Point(origin.x, origin.y + statsRowHeight * scale));
    fpsLabel_->setPosition(origin);
}

void Director::releaseStatsLabels()
{
    for (RefPtr<LabelAtlas>* label : {&fpsLabel_, &spfLabel_, &drawsLabel_})
        label->reset();
}

// ---------------------------------------------------------------------------------------
// The purge

void Director::purgeDirector()
{
    scheduler_->unscheduleAll();

    if (runningScene_) {
        runningScene_->onExitStarting();
        runningScene_->onExit();
        runningScene_->cleanup();
    }
    runningScene_.reset();
    nextScene_ = nullptr;
    std::vector<RefPtr<Scene>> stack;
    stack.swap(sceneStack_);
    for (RefPtr<Scene>& scene : stack)
        scene.reset(); // bottom first

    stopFrames();
    releaseStatsLabels();
    stopTextureLoader(); // before the caches go: the loader decodes with the configuration's facts
    purgeCaches();
    purgeTextureCache();
    endView();

    release(); // the director's reference to itself: deletes it
}

void Director::purgeCaches()
{
    // Order matters: the users of programs let go before the shader cache deletes them.
    BMFontConfiguration::purgeBMFontConfigurations();
    DrawPrimitives::releaseShader();
    AnimationCache::destroyInstance();
    SpriteFrameCache::destroyInstance();
    ShaderCache::destroyInstance();
    FileUtils::destroyInstance();
    Configuration::destroyInstance();
    GLStateCache::invalidateState();
}

void Director::stopTextureLoader()
{
    if (textureCache_)
        textureCache_->stopLoader();
}

void Director::purgeTextureCache()
{
    if (!textureCache_)
        return;
    textureCache_->stopLoader(); // already stopped by the purge; kept for any other caller
    textureCache_.reset();
}

void Director::endView()
{
    if (view_)
        view_->end();
    view_ = nullptr; // the program owns the view and destroys it after the run loop
}

// ---------------------------------------------------------------------------------------
// DisplayLinkDirector

void DisplayLinkDirector::setFrameInterval(double seconds)
{
    frameInterval_ = seconds;
    if (invalid_)
        return;
    stopFrames();
    startFrames();
}

void DisplayLinkDirector::stopFrames()
{
    invalid_ = true;
}

void DisplayLinkDirector::startFrames()
{
    lastUpdate_ = readEngineClock();
    invalid_ = false;
    if (Application* application = Application::instance())
        application->setFrameInterval(frameInterval_);
}

void DisplayLinkDirector::frameStep()
{
    if (purgePending_) {
        purgePending_ = false;
        purgeDirector(); // deletes this director
        return;
    }
    if (invalid_)
        return;
    drawScene();
    AutoreleasePoolStack::instance().pop();
}

} // namespace vn
