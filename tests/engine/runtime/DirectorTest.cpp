/*
 * Drives the director without a window, one frameStep at a time, and checks what each frame does
 * and in what order. Time comes from a hand-set clock, and scenes and update probes append what
 * happens to them to a shared journal that the tests compare as a whole. Scenes come out of create
 * autoreleased, so they live only as long as the director, a test or the pool holds them. The
 * director, its caches and the matrix stacks are global, so the fixture purges and resets them
 * around each test.
 */
#include "engine/runtime/Director.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/desktop/Application.h"
#include "engine/desktop/FramePacer.h"
#include "engine/runtime/ActionInterval.h"
#include "engine/runtime/ActionManager.h"
#include "engine/runtime/AutoreleasePool.h"
#include "engine/runtime/Configuration.h"
#include "engine/runtime/EventCustom.h"
#include "engine/runtime/EventDispatcher.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/MatrixStack.h"
#include "engine/runtime/Scheduler.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace {

using vn::Director;
using vn::EngineTime;
using vn::Point;
using vn::Size;

// The clock the director reads in these tests: set by hand, in microseconds.
int64_t fakeMicros = 0;
// Splits the count into whole seconds and the rest: 1250000 becomes 1 s and 250000 microseconds.
// Both parts are unsigned, so the count must not go below zero.
EngineTime fakeClock()
{
    return EngineTime{static_cast<uint32_t>(fakeMicros / 1000000),
                      static_cast<uint32_t>(fakeMicros % 1000000)};
}

std::vector<std::string> journal; // what the recording scenes and probes saw, in order

// A scene that writes its life-cycle calls, visits and destruction into the journal.
class RecordingScene : public vn::Scene {
public:
    // The reference from new goes to the current pool. A scene that nobody retains is therefore
    // deleted at the next drain, which several tests rely on to see a scene disappear.
    static RecordingScene* create(const std::string& name)
    {
        auto* scene = new RecordingScene(name);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~RecordingScene() override { journal.push_back(name_ + " deleted"); }
    // Each override notes the call before passing it on, so the journal has the scene's own line
    // ahead of whatever the base class sets off.
    void onEnter() override
    {
        journal.push_back(name_ + " enter");
        Scene::onEnter();
    }
    void onEnterFinished() override
    {
        journal.push_back(name_ + " enterFinished");
        Scene::onEnterFinished();
    }
    void onExitStarting() override
    {
        journal.push_back(name_ + " exitStarting");
        Scene::onExitStarting();
    }
    void onExit() override
    {
        journal.push_back(name_ + " exit");
        Scene::onExit();
    }
    void cleanup() override
    {
        journal.push_back(name_ + " cleanup");
        Scene::cleanup();
    }
    void draw(vn::Renderer*, const vn::Matrix4&, bool) override { journal.push_back(name_ + " draw"); }

private:
    explicit RecordingScene(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

// A per-frame update that writes into the journal.
struct UpdateProbe : vn::Object {
    void update(float dt) override
    {
        journal.push_back("update");
        lastDt = dt;
    }
    float lastDt = -1.0f;
};

// Gives each test a fresh director and a clock standing at one second. Tests move time only
// through advance, which makes the expected deltas exact.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal.clear();
        // SecondsBetweenBorrowsAcrossTheMicroseconds reads this one second back through the
        // director, so a different start value has to change there too.
        fakeMicros = 1000000;
        Director::setEngineClock(fakeClock);
        // The matrix stacks live outside the director.
        // WithoutAWindowSizeProjectionAndConversionChangeNothing expects to find the identity
        // here, which a projection left by another test would spoil.
        vn::MatrixStack::get(vn::MatrixMode::projection).reset();
        vn::MatrixStack::get(vn::MatrixMode::modelView).reset();
    }
    void TearDown() override
    {
        // The purge comes first because it runs one more frameStep, which should still see the
        // fake clock.
        purge();
        Director::setEngineClock(nullptr);
        vn::MatrixStack::get(vn::MatrixMode::projection).reset();
        vn::MatrixStack::get(vn::MatrixMode::modelView).reset();
    }
    static void purge()
    {
        // Without this check instance() would build a new director just to tear it down.
        if (!Director::exists())
            return;
        // end() only marks the director; the frameStep after it does the purge. Both calls are
        // needed, in this order.
        Director::instance()->end();
        Director::instance()->frameStep();
    }
    // Negative seconds turn the clock back. Fractions below a microsecond are cut off, so 0.03125
    // s gives exactly 31250.
    static void advance(double seconds) { fakeMicros += static_cast<int64_t>(seconds * 1e6); }
};

TEST_F(DirectorTest, InitCreatesItsPartsAndSchedulesTheActionManagerFirst)
{
    Director* director = Director::instance();
    ASSERT_NE(director->scheduler(), nullptr);
    ASSERT_NE(director->actionManager(), nullptr);
    ASSERT_NE(director->eventDispatcher(), nullptr);
    EXPECT_TRUE(director->scheduler()->hasUpdate(director->actionManager()));
    EXPECT_EQ(director->winSize(), Size::zero);
    EXPECT_EQ(director->visibleSize(), Size::zero);
    EXPECT_EQ(director->visibleOrigin(), Point::zero);
    EXPECT_EQ(director->contentScaleFactor(), 1.0f);
    EXPECT_EQ(director->projection(), vn::Projection::threeD);
    EXPECT_EQ(director, Director::instance());
    EXPECT_NE(vn::AutoreleasePoolStack::instance().currentPool(), nullptr);
}

// One setting and what a new director makes of it. A null logLine means that no message is looked
// for.
struct ConfigCase {
    const char* name;
    const char* key;
    vn::Variant value;
    double frameInterval;
    vn::Projection projection;
    bool statsShown;
    const char* logLine;
};

const ConfigCase configCases[] = {
    {"defaults", "unused", vn::Variant(1), 1.0 / 60, vn::Projection::threeD, false, nullptr},
    {"30 fps", "vn.fps", vn::Variant(30), 1.0 / 30, vn::Projection::threeD, false, nullptr},
    {"0 fps keeps 60", "vn.fps", vn::Variant(0), 1.0 / 60, vn::Projection::threeD, false,
     "Director: vn.fps must be positive"},
    {"2d", "vn.gl.projection", vn::Variant("2d"), 1.0 / 60, vn::Projection::twoD, false, nullptr},
    {"custom", "vn.gl.projection", vn::Variant("custom"), 1.0 / 60, vn::Projection::custom, false, nullptr},
    {"other text leaves 3d", "vn.gl.projection", vn::Variant("iso"), 1.0 / 60, vn::Projection::threeD, false,
     nullptr},
    {"stats", "vn.display_fps", vn::Variant(true), 1.0 / 60, vn::Projection::threeD, true, nullptr},
    {"a texture byte cap of 0 is reported", "vn.texture.max_bytes", vn::Variant(0), 1.0 / 60,
     vn::Projection::threeD, false,
     "Director: vn.texture.max_bytes must be a number of bytes of at least 1 (got '0'); textures are limited "
     "to "
     "268435456 bytes"},
};

TEST_F(DirectorTest, InitReadsTheConfigurationStore)
{
    for (const ConfigCase& c : configCases) {
        SCOPED_TRACE(c.name);
        // The capture has to be in place before the director is created, since the messages are
        // written while it reads the store.
        vn::ScopedLogCapture capture;
        // The value must be set before instance(), as the director reads the store when it is
        // created.
        vn::Configuration::instance()->setValue(c.key, c.value);
        Director* director = Director::instance();
        EXPECT_DOUBLE_EQ(director->frameInterval(), c.frameInterval);
        EXPECT_EQ(director->projection(), c.projection);
        EXPECT_EQ(director->isStatsShown(), c.statsShown);
        if (c.logLine) {
            EXPECT_TRUE(capture.contains(c.logLine));
        }
        purge(); // also destroys the configuration store
    }
}

TEST_F(DirectorTest, DeltaTimeIsMeasuredFromStartFramesAndNeverNegative)
{
    Director* director = Director::instance();
    // The clock goes from 1 s to 11 s here. The first delta is 0.25 and not 10.25, so the starting
    // point is taken when the frames start and not when the director is created.
    advance(10.0); // time before the start does not count
    director->startWithScene(RecordingScene::create("A"));
    advance(0.25);
    director->frameStep();
    EXPECT_FLOAT_EQ(director->deltaTime(), 0.25f);

    advance(5.0); // no upper clamp
    director->frameStep();
    EXPECT_FLOAT_EQ(director->deltaTime(), 5.0f);

    // The clock falls from 16.25 s to 14.25 s, and the delta is held at 0. The earlier reading
    // still becomes the new reference: the next one, 14.75 s, gives 0.5, where a reference left at
    // 16.25 s would give 0 again.
    advance(-2.0); // a clock reading earlier than the last one
    director->frameStep();
    EXPECT_EQ(director->deltaTime(), 0.0f);
    advance(0.5);
    director->frameStep();
    EXPECT_FLOAT_EQ(director->deltaTime(), 0.5f);
}

TEST_F(DirectorTest, SecondsBetweenBorrowsAcrossTheMicroseconds)
{
    // The microseconds alone differ by -800000, so the result is 1 s less 0.8 s, or 0.2 s.
    // Subtracting them as unsigned numbers would wrap around instead.
    EXPECT_FLOAT_EQ(Director::secondsBetween({1, 900000}, {2, 100000}), 0.2f);
    EXPECT_FLOAT_EQ(Director::secondsBetween({2, 100000}, {1, 900000}), -0.2f);
    const EngineTime real = Director::readEngineClock(); // the fake clock is installed
    EXPECT_EQ(real.seconds, 1u);
    // A null clock brings back the real one. Only its general properties can be checked:
    // microseconds below one million, and a second reading no earlier than the first.
    Director::setEngineClock(nullptr);
    const EngineTime a = Director::readEngineClock();
    const EngineTime b = Director::readEngineClock();
    EXPECT_LT(a.microseconds, 1000000u);
    EXPECT_GE(Director::secondsBetween(a, b), 0.0f);
}

TEST_F(DirectorTest, AFrameRunsItsStepsInOrder)
{
    Director* director = Director::instance();
    // adopt takes over the reference from new without adding one, so the probe's count is 1 while
    // only the test holds it.
    vn::RefPtr<UpdateProbe> probe = vn::RefPtr<UpdateProbe>::adopt(new UpdateProbe());
    director->scheduler()->scheduleUpdate(probe.get(), 0, false);
    vn::EventDispatcher* dispatcher = director->eventDispatcher();
    // Listeners are found by the exact text, so these names must match the dispatched ones letter
    // for letter, udpate included; otherwise the journal lacks the entry.
    for (const char* name : {"director_after_udpate", "director_after_visit", "director_after_draw"}) {
        dispatcher->addCustomListener(name, [name, director](vn::EventCustom* event) {
            EXPECT_EQ(event->userData(), director);
            journal.push_back(name);
        });
    }
    director->startWithScene(RecordingScene::create("A"));
    advance(0.1);
    director->frameStep();
    // The update comes before the scene switch, so the first update of a run happens before A has
    // entered. The drawing is bracketed by the visit and draw events.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"update", "director_after_udpate", "A enter", "A enterFinished",
                                        "A draw", "director_after_visit", "director_after_draw"}));
    EXPECT_EQ(director->totalFrames(), 1u);
    EXPECT_EQ(vn::MatrixStack::get(vn::MatrixMode::modelView).depth(), 1u) << "push and pop pair up";
    director->scheduler()->unscheduleUpdate(probe.get());
}

TEST_F(DirectorTest, TheSceneSwitchHappensAtTheStartOfTheNextFrameOnlyOnce)
{
    Director* director = Director::instance();
    RecordingScene* a = RecordingScene::create("A");
    director->startWithScene(a);
    // Starting only queues the scene; it becomes the running one inside the next frameStep.
    EXPECT_EQ(director->runningScene(), nullptr);
    EXPECT_EQ(director->nextScene(), a);
    director->frameStep();
    // The second frame adds only a draw to the journal, which shows that the switch is not
    // repeated.
    director->frameStep();
    EXPECT_EQ(director->runningScene(), a);
    EXPECT_EQ(journal, (std::vector<std::string>{"A enter", "A enterFinished", "A draw", "A draw"}));
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(a->referenceCount(), 2u) << "the stack and the running scene";
}

TEST_F(DirectorTest, ReplacingTwiceBeforeAFrameRunsOnlyTheLastScene)
{
    Director* director = Director::instance();
    director->startWithScene(RecordingScene::create("A"));
    director->frameStep();
    // The first frame has also drained the pool, so from here the director alone keeps A alive.
    journal.clear();

    // B takes the top place of the stack and C then takes it from B, so the size stays 1. After
    // that only the pool holds B, which is why it is deleted after C has been drawn, while A
    // already goes during the switch.
    director->replaceScene(RecordingScene::create("B"));
    RecordingScene* c = RecordingScene::create("C");
    director->replaceScene(c);
    EXPECT_EQ(director->sceneStackSize(), 1u);
    director->frameStep();
    EXPECT_EQ(director->runningScene(), c);
    EXPECT_EQ(journal, (std::vector<std::string>{"A exitStarting", "A exit", "A cleanup", "A deleted",
                                                 "C enter", "C enterFinished", "C draw", "B deleted"}))
        << "B is never entered and goes with the frame's drain";
}

TEST_F(DirectorTest, ReplaceSceneBeforeStartIsRefused)
{
    vn::ScopedLogCapture capture;
    Director* director = Director::instance();
    // The stack is still empty, so there is nothing to replace: the call logs a message and queues
    // no scene.
    director->replaceScene(RecordingScene::create("A"));
    EXPECT_EQ(director->nextScene(), nullptr);
    EXPECT_TRUE(capture.contains("Director: replaceScene before startWithScene"));
    director->startWithScene(nullptr);
    EXPECT_TRUE(capture.contains("Director: startWithScene needs a scene"));
}

TEST_F(DirectorTest, EndPurgesOnExactlyTheNextFrameStepWithoutDrawing)
{
    Director* director = Director::instance();
    vn::RefPtr<UpdateProbe> probe = vn::RefPtr<UpdateProbe>::adopt(new UpdateProbe());
    director->scheduler()->scheduleUpdate(probe.get(), 5, false);
    director->startWithScene(RecordingScene::create("A"));
    director->frameStep();
    journal.clear();
    // Both caches are created on purpose. Without them the checks for their absence after the
    // purge would hold even if the purge never touched them.
    vn::AnimationCache::instance();
    vn::SpriteFrameCache::instance();

    director->end();
    EXPECT_TRUE(Director::exists()) << "nothing happens before the next frame";
    director->frameStep();
    EXPECT_EQ(journal, (std::vector<std::string>{"A exitStarting", "A exit", "A cleanup", "A deleted"}))
        << "no update, no draw";
    EXPECT_FALSE(Director::exists());
    EXPECT_FALSE(vn::AutoreleasePoolStack::exists());
    EXPECT_FALSE(vn::AnimationCache::exists());
    EXPECT_FALSE(vn::SpriteFrameCache::exists());
    // The one reference left is the test's own, so the scheduler holds none.
    EXPECT_EQ(probe->referenceCount(), 1u) << "every callback was unscheduled";

    Director* fresh = Director::instance(); // the next use makes a new director
    EXPECT_FALSE(fresh->isPurgePending());
    EXPECT_EQ(fresh->runningScene(), nullptr);
}

// A frame of an animation that notes, as it dies, whether the sprite frame cache is still there.
struct WitnessFrame : vn::SpriteFrame {
    // Shared by all frames of this type and kept after a test ends, so a test has to clear it
    // before it counts deaths.
    static inline std::vector<bool> frameCacheAtDeath;
    ~WitnessFrame() override { frameCacheAtDeath.push_back(vn::SpriteFrameCache::exists()); }
};

TEST_F(DirectorTest, ThePurgeEmptiesTheAnimationCacheBeforeTheSpriteFrameCache)
{
    Director* director = Director::instance();
    director->startWithScene(RecordingScene::create("A"));
    director->frameStep();
    WitnessFrame::frameCacheAtDeath.clear();
    // Creates the sprite frame cache, so that there is one for the dying frame to find.
    vn::SpriteFrameCache::instance();
    {
        // The block drops the test's own reference, which leaves the animation cache as the last
        // holder. The frame then dies exactly when that cache is emptied; held any longer, it
        // would report on a later moment.
        vn::RefPtr<WitnessFrame> frame = vn::RefPtr<WitnessFrame>::adopt(new WitnessFrame());
        vn::AnimationCache::instance()->addAnimation("walk", {frame.get()});
    }
    ASSERT_TRUE(WitnessFrame::frameCacheAtDeath.empty()) << "the animation cache holds the frame";

    director->end();
    director->frameStep();
    EXPECT_FALSE(Director::exists());
    // A single true means that the frame died once, with the sprite frame cache still present. The
    // reverse order would record false.
    EXPECT_EQ(WitnessFrame::frameCacheAtDeath, std::vector<bool>{true});
    EXPECT_FALSE(vn::SpriteFrameCache::exists());
}

TEST_F(DirectorTest, StoppedFramesDrawNothingUntilStartedAgain)
{
    // The cast gives access to stopFrames and startFrames, and is valid only as long as instance()
    // builds a DisplayLinkDirector.
    auto* director = static_cast<vn::DisplayLinkDirector*>(Director::instance());
    director->startWithScene(RecordingScene::create("A"));
    director->frameStep();
    journal.clear();

    director->stopFrames();
    director->setFrameInterval(0.5); // stored only while stopped
    EXPECT_TRUE(director->isInvalid());
    advance(3.0);
    director->frameStep();
    EXPECT_TRUE(journal.empty());

    // Starting again takes a new clock reading. The 3 s spent stopped are left out, and the next
    // delta is 0.125 and not 3.125.
    director->startFrames();
    advance(0.125);
    director->frameStep();
    EXPECT_EQ(journal, (std::vector<std::string>{"A draw"}));
    EXPECT_FLOAT_EQ(director->deltaTime(), 0.125f) << "the stopped time does not count";
    EXPECT_DOUBLE_EQ(director->frameInterval(), 0.5);
}

class CountingApplication : public vn::Application {
public:
    bool onLaunchFinished() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

TEST_F(DirectorTest, StartingFramesHandsTheIntervalToTheApplication)
{
    // The application must exist before the interval is set, because setting it on a running
    // director passes the value on at once.
    CountingApplication application;
    Director* director = Director::instance();
    director->setFrameInterval(0.25);
    // The interval arrives converted from seconds to pacer ticks: 0.25 s is a quarter of the ticks
    // in one second.
    EXPECT_EQ(application.frameIntervalTicks(), vn::FramePacer::ticksPerSecond() / 4);
}

TEST_F(DirectorTest, ObjectsMadeDuringAFrameAreDrainedAtItsEnd)
{
    Director* director = Director::instance();
    RecordingScene* kept = RecordingScene::create("kept");
    // The count goes from 1 to 2 here and back to 1 at the drain, so this scene outlives the frame
    // and the test has to release it.
    kept->retain();
    RecordingScene::create("dropped");
    EXPECT_EQ(kept->autoreleaseCount(), 1u);
    director->frameStep(); // frames run without any scene as well
    EXPECT_EQ(journal, (std::vector<std::string>{"dropped deleted"}));
    EXPECT_EQ(kept->referenceCount(), 1u);
    EXPECT_EQ(kept->autoreleaseCount(), 0u);
    // Deletes the scene, after the journal has been compared.
    kept->release();
}

TEST_F(DirectorTest, ActionsAdvanceWhileTheSceneRuns)
{
    Director* director = Director::instance();
    RecordingScene* scene = RecordingScene::create("A");
    scene->runAction(vn::MoveBy::create(1.0f, Point(100.0f, 0.0f))); // paused: not running yet
    director->startWithScene(scene);
    for (int i = 0; i < 3; ++i) {
        advance(0.25);
        director->frameStep();
    }
    // First frame: the action is still paused during the update (the scene enters after it);
    // second: its first step only starts it; third: 0.25 of 1 s.
    EXPECT_FLOAT_EQ(scene->position().x, 25.0f);
}

// Hand-worked: a 900 x 640 window.
TEST_F(DirectorTest, TwoDimensionalProjectionIsAnOrthographicBox)
{
    Director* director = Director::instance();
    director->setWinSizeInPoints(Size(900.0f, 640.0f));
    director->setProjection(vn::Projection::twoD);
    const vn::Matrix4& p = vn::MatrixStack::get(vn::MatrixMode::projection).top();
    // x from 0 to 900 maps to -1 to 1: the scale is 2/900 and the shift in m[12] is -1, so 450
    // lands on 0. The height works the same way with 2/640.
    EXPECT_FLOAT_EQ(p.m[0], 2.0f / 900.0f);
    EXPECT_FLOAT_EQ(p.m[5], 2.0f / 640.0f);
    // This scale fits a depth range from -1024 to 1024, as 2 / 2048 is 1 / 1024. The range is even
    // around zero, so m[14] has no shift.
    EXPECT_FLOAT_EQ(p.m[10], -1.0f / 1024.0f);
    EXPECT_FLOAT_EQ(p.m[12], -1.0f);
    EXPECT_FLOAT_EQ(p.m[13], -1.0f);
    EXPECT_FLOAT_EQ(p.m[14], 0.0f);
    EXPECT_EQ(vn::MatrixStack::get(vn::MatrixMode::modelView).top(), vn::Matrix4::identity());
    EXPECT_EQ(director->projection(), vn::Projection::twoD);
}

TEST_F(DirectorTest, ThreeDimensionalProjectionLooksAtTheWindowFromZEye)
{
    Director* director = Director::instance();
    director->setWinSizeInPoints(Size(900.0f, 640.0f));
    director->setProjection(vn::Projection::threeD);
    const float zEye = 640.0f / 1.1566f; // 553.3460
    // The cotangent of half a 60 degree field of view. Seen from zEye, the plane z = 0 shows about
    // 553.35 * 0.57735 = 319.47 points above the centre, close to the window's half height of 320.
    const float cot30 = 1.7320508f;
    const vn::Matrix4& p = vn::MatrixStack::get(vn::MatrixMode::projection).top();
    // The height fills the view and the width is scaled by the aspect ratio: 1.73205 * 640 / 900
    // is about 1.2317.
    EXPECT_NEAR(p.m[0], cot30 * 640.0f / 900.0f, 1e-5);
    EXPECT_NEAR(p.m[5], cot30, 1e-5);
    // The near plane is at 0.1 and the far plane at twice the eye distance, about 1106.69, which
    // gives a value close to -1.00018.
    EXPECT_NEAR(p.m[10], -(2 * zEye + 0.1f) / (2 * zEye - 0.1f), 1e-5);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_NEAR(p.m[14], -2 * 0.1f * 2 * zEye / (2 * zEye - 0.1f), 1e-5);
    EXPECT_EQ(p.m[15], 0.0f);
    // Looking straight down -z: no rotation, the eye moved to (450, 320, zEye).
    const vn::Matrix4& mv = vn::MatrixStack::get(vn::MatrixMode::modelView).top();
    EXPECT_NEAR(mv.m[0], 1.0f, 1e-6);
    EXPECT_NEAR(mv.m[5], 1.0f, 1e-6);
    EXPECT_NEAR(mv.m[10], 1.0f, 1e-6);
    // The view matrix moves the world opposite to the eye, hence the negative signs: the point
    // (450, 320, 0) ends up straight ahead at a distance of zEye.
    EXPECT_NEAR(mv.m[12], -450.0f, 1e-3);
    EXPECT_NEAR(mv.m[13], -320.0f, 1e-3);
    EXPECT_NEAR(mv.m[14], -zEye, 1e-3);
}

TEST_F(DirectorTest, ConvertToGLFlipsWindowPointsOntoTheScenePlane)
{
    struct Case {
        const char* name;
        Point window;
        Point scene;
    };
    // x is kept and y is counted from the bottom instead of the top: a window y of 160 becomes 640
    // - 160 = 480.
    const Case cases[] = {
        {"top left", {0, 0}, {0, 640}},
        {"centre", {450, 320}, {450, 320}},
        {"bottom right", {900, 640}, {900, 0}},
        {"a quarter in", {225, 160}, {225, 480}},
    };
    Director* director = Director::instance();
    director->setWinSizeInPoints(Size(900.0f, 640.0f));
    // The perspective's depth range (0.1 to 2 zEye) leaves single precision with under a
    // point of error at the corners; the orthographic box is exact.
    const std::pair<vn::Projection, float> projections[] = {{vn::Projection::twoD, 0.01f},
                                                            {vn::Projection::threeD, 1.0f}};
    for (const auto& [projection, tolerance] : projections) {
        director->setProjection(projection);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const Point p = director->convertToGL(c.window);
            EXPECT_NEAR(p.x, c.scene.x, tolerance);
            EXPECT_NEAR(p.y, c.scene.y, tolerance);
        }
    }
}

TEST_F(DirectorTest, WithoutAWindowSizeProjectionAndConversionChangeNothing)
{
    vn::ScopedLogCapture capture;
    Director* director = Director::instance();
    // No window size has been set, so the call leaves the identity from SetUp on the stack; a
    // matrix for a zero size would need a division by zero.
    director->setProjection(vn::Projection::threeD);
    EXPECT_EQ(vn::MatrixStack::get(vn::MatrixMode::projection).top(), vn::Matrix4::identity());
    EXPECT_EQ(director->convertToGL(Point(3, 4)), Point(3, 4));
    EXPECT_TRUE(capture.contains("Director: convertToGL needs a window size"));
}

TEST_F(DirectorTest, StatisticsRefreshTheFrameRateAfterATenthOfASecond)
{
    // Set before the director is created, because that is when the setting is read.
    vn::Configuration::instance()->setValue("vn.display_fps", vn::Variant(true));
    Director* director = Director::instance();
    director->startWithScene(RecordingScene::create("A"));
    for (int i = 0; i < 3; ++i) {
        // 1/32 s is exact both in microseconds and in binary, so the sums carry no rounding. Three
        // steps give 0.09375 s, just under the tenth of a second, and the fourth gives 0.125 s.
        advance(0.03125);
        director->frameStep();
    }
    EXPECT_EQ(director->frameRate(), 0.0f) << "0.09375 s: not yet";
    advance(0.03125);
    director->frameStep();
    // Four frames in 0.125 s make 32 frames per second; the frames from before the refresh count
    // as well.
    EXPECT_FLOAT_EQ(director->frameRate(), 4.0f / 0.125f);
    EXPECT_GE(director->secondsPerFrame(), 0.0f);
}

} // namespace
