// UI animation data without a display: timelines read from an "animation" section into
// nodes, frames and their prebuilt actions, bound to widgets by action tag, and played,
// stopped and sought over the director's frames with an engine clock of 1/8 s steps.
#include "engine/uifiles/ActionManagerEx.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/runtime/ActionInterval.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/Scheduler.h"
#include "engine/uifiles/ActionFrame.h"
#include "engine/uifiles/ActionMoveFrame.h"
#include "engine/uifiles/ActionNode.h"
#include "engine/uifiles/ActionObject.h"
#include "engine/uifiles/JsonDocument.h"
#include "engine/widgets/Widget.h"
#include "tests/engine/scene/SceneTestSupport.h"

namespace vn::testing {
namespace {

using gui::Widget;
using uieditor::ActionFrame;
using uieditor::ActionManagerEx;
using uieditor::ActionNode;
using uieditor::ActionObject;

constexpr uint64_t frameMicros = 125000; // 1/8 s: exact in binary, so times add up exactly

// One counter shared by the clock function and the fixture. The engine takes a plain function
// without state, so the time has to live outside it; tests move it through the returned reference.
uint64_t& clockMicros()
{
    static uint64_t micros = 0;
    return micros;
}

// Splits the counter into whole seconds and the rest: 50125000 becomes 50 s and 125000
// microseconds.
EngineTime testClock()
{
    EngineTime t;
    t.seconds = static_cast<uint32_t>(clockMicros() / 1000000);
    t.microseconds = static_cast<uint32_t>(clockMicros() % 1000000);
    return t;
}

Widget* widgetTagged(int32_t actionTag)
{
    Widget* widget = Widget::create();
    widget->setActionTag(actionTag);
    return widget;
}

// A timeline of one node animating action tag `tag` through the given frame objects.
std::string timeline(const std::string& name, int tag, const std::string& frames,
                     const char* unitTime = "0.1")
{
    // The unit time is pasted in as JSON text, and the frames as a comma-separated list without
    // brackets. With the default of 0.1, frame index 10 lies at 1 s. Names are not escaped, so
    // they must not contain quotes.
    return R"({"name": ")" + name + R"(", "loop": false, "unittime": )" + unitTime +
           R"(, "actionnodelist": [{"ActionTag": )" + std::to_string(tag) + R"(, "actionframelist": [)" +
           frames + "]}]}";
}

// The 0 / 10 / 30 move of the animation data: (0, 0), then (100, 0), then (100, 200).
const std::string threeMoves = R"({"frameid": 0, "positionx": 0, "positiony": 0},
                                  {"frameid": 10, "positionx": 100, "positiony": 0},
                                  {"frameid": 30, "positionx": 100, "positiony": 200})";

class ActionManagerExTest : public SceneGraphTest {
protected:
    // The clock is set and installed before the base set-up, so whatever that does with time
    // already runs on the test's clock. Each test starts at the same 50 s.
    void SetUp() override
    {
        clockMicros() = 50'000'000;
        Director::setEngineClock(testClock);
        SceneGraphTest::SetUp();
        scene = runScene();
        // The small tree that timelines are bound to: tag 1 is the root handed to the manager, and
        // tag 7 below it is the widget most tests animate.
        root = widgetTagged(1);
        child = widgetTagged(7);
        root->addChild(child);
        scene->addChild(root);
    }
    void TearDown() override
    {
        // The manager keeps its timelines between reads, so it goes after each test, while the
        // base fixture is still up. The engine clock is put back last.
        ActionManagerEx::destroyInstance();
        SceneGraphTest::TearDown();
        Director::setEngineClock(nullptr);
    }

    // Reads the section under the file name; answers the file's timelines.
    const std::vector<RefPtr<ActionObject>>& read(const std::string& fileName, const std::string& animation,
                                                  Node* under = nullptr)
    {
        // The document lives only until this function returns, so the timelines are used after
        // their JSON is gone and cannot refer back to it.
        uieditor::JsonDocument document;
        std::string error;
        EXPECT_TRUE(document.parse(animation, &error)) << error << ": " << animation;
        manager()->readAnimations(fileName, document.root(), under ? under : root);
        // Static, so the reference stays valid when the file is missing. Otherwise the answer
        // refers to the manager's own list and must not be used after the manager is destroyed.
        static const std::vector<RefPtr<ActionObject>> none;
        const auto* objects = manager()->actionsOfFile(fileName);
        EXPECT_NE(objects, nullptr);
        return objects ? *objects : none;
    }
    // Wraps one timeline into a section and reads it as "menu.json". A file name that was read
    // before keeps its first timelines, so a test that calls this twice has to destroy the manager
    // in between. Answers null, with a failure recorded, unless there is exactly one timeline with
    // one node.
    ActionNode* onlyNode(const std::string& animation)
    {
        const auto& objects = read("menu.json", R"({"actionlist": [)" + animation + "]}");
        if (objects.size() != 1 || objects[0]->nodes().size() != 1) {
            ADD_FAILURE() << "expected one timeline with one node";
            return nullptr;
        }
        return objects[0]->nodes()[0].get();
    }
    static ActionManagerEx* manager() { return ActionManagerEx::instance(); }
    // The clock moves before each step, so the director sees 1/8 s pass in every frame: eight
    // frames are one second.
    void frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            clockMicros() += frameMicros;
            director->frameStep();
        }
    }

    // Plain pointers that own nothing. The scene holds the root and the root holds the child, so
    // both widgets are gone once the root leaves the scene.
    Scene* scene = nullptr;
    Widget* root = nullptr;
    Widget* child = nullptr;
};

void expectAt(const Node* node, float x, float y)
{
    EXPECT_NEAR(node->position().x, x, 1e-3f);
    EXPECT_NEAR(node->position().y, y, 1e-3f);
}

TEST_F(ActionManagerExTest, TheZeroTenThirtyMoveIsAOneSecondStepThenATwoSecondStep)
{
    ActionNode* node = onlyNode(timeline("intro", 7, threeMoves));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->target(), child);
    EXPECT_EQ(node->track(ActionNode::trackMove).size(), 3u);
    ASSERT_NE(node->builtAction(), nullptr);
    // The length comes from the differences of the frame indices: 10 x 0.1 s and then 20 x 0.1 s
    // make 3 s.
    EXPECT_FLOAT_EQ(node->builtAction()->duration(), 3.0f);

    child->setPosition(Point(40, 40)); // the first frame only marks the start: this is where it starts
    node->play();
    EXPECT_FALSE(node->isDone());
    frames(1); // the first step of an action ignores its time
    expectAt(child, 40, 40);
    // The first frame counted no time, so these four bring the action to 0.5 s. Halfway from (40,
    // 40) to (100, 0) is (70, 20).
    frames(4);
    expectAt(child, 70, 20); // half of the first second
    frames(4);
    expectAt(child, 100, 0); // the second frame, at 1 s
    frames(8);
    expectAt(child, 100, 100); // half of the 2 s step
    EXPECT_FALSE(node->isDone());
    frames(8);
    expectAt(child, 100, 200);
    EXPECT_TRUE(node->isDone());
    // More time after the end must not move the widget past the last frame.
    frames(4);
    expectAt(child, 100, 200);
}

TEST_F(ActionManagerExTest, TracksBuildOnlyFromTwoFramesOrMore)
{
    struct Case {
        const char* name;
        std::string frames;
        std::vector<std::size_t> trackSizes; // move, scale, rotation, fade, tint
        float duration;                      // of the built action; 0: none is built
    };
    // The durations follow from the indices at 0.1 s each. For the longest track, the scale needs
    // 5 x 0.1 = 0.5 s and the tint 40 x 0.1 = 4 s, so 4 s is the length. Going back from index 10
    // to 0 counts as no time, and the way forward to 10 adds 1 s.
    const Case cases[] = {
        {"one frame object fills the move and fade tracks",
         R"({"frameid": 0, "positionx": 5, "positiony": 6, "opacity": 100})",
         {1, 0, 0, 1, 0},
         0.0f},
        {"a single frame per track builds nothing",
         R"({"frameid": 0, "scalex": 2, "scaley": 2, "rotation": 45, "colorr": 1, "colorg": 2, "colorb": 3})",
         {0, 1, 1, 0, 1},
         0.0f},
        {"the single move frame adds nothing to the 2 s fade",
         R"({"frameid": 0, "positionx": 5, "opacity": 0}, {"frameid": 20, "opacity": 255})",
         {1, 0, 0, 2, 0},
         2.0f},
        {"the longest track sets the length",
         R"({"frameid": 0, "scalex": 1, "scaley": 1, "colorr": 0}, {"frameid": 5, "scalex": 2, "scaley": 2},
            {"frameid": 40, "colorr": 255})",
         {0, 2, 0, 0, 2},
         4.0f},
        {"a frame that goes back in time is reached at once",
         R"({"frameid": 10, "rotation": 0}, {"frameid": 0, "rotation": 90}, {"frameid": 10, "rotation": 0})",
         {0, 0, 3, 0, 0},
         1.0f},
        {"keys of the wrong type still make frames, with their defaults",
         R"({"frameid": "7", "positionx": "left", "opacity": null})",
         {1, 0, 0, 1, 0},
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed in each round: every case is read under the same file name, and the manager would
        // otherwise keep the timelines of the case before.
        ActionManagerEx::destroyInstance();
        ActionNode* node = onlyNode(timeline("t", 7, c.frames));
        ASSERT_NE(node, nullptr);
        for (std::size_t t = 0; t < ActionNode::trackCount; ++t)
            EXPECT_EQ(node->track(t).size(), c.trackSizes[t]) << "track " << t;
        if (c.duration == 0.0f) {
            EXPECT_EQ(node->builtAction(), nullptr);
        } else {
            ASSERT_NE(node->builtAction(), nullptr);
            EXPECT_FLOAT_EQ(node->builtAction()->duration(), c.duration);
        }
    }
}

TEST_F(ActionManagerExTest, FramesKeepTheirKindsNumbersAndValues)
{
    // One frame object with keys of all five kinds yields one frame in each track, all with the
    // same index.
    ActionNode* node = onlyNode(timeline(
        "t", 7,
        R"({"frameid": 3, "positionx": 1.5, "positiony": -2, "scalex": 2, "rotation": 30, "opacity": 128,
            "colorr": 10, "colorg": 20, "colorb": 30})"));
    ASSERT_NE(node, nullptr);
    // Listed in the order of the tracks, because the loop compares by position.
    const int32_t kinds[] = {ActionFrame::typeMove, ActionFrame::typeScale, ActionFrame::typeRotation,
                             ActionFrame::typeFade, ActionFrame::typeTint};
    for (std::size_t t = 0; t < ActionNode::trackCount; ++t) {
        ASSERT_EQ(node->track(t).size(), 1u);
        EXPECT_EQ(node->track(t)[0]->frameType(), kinds[t]);
        EXPECT_EQ(node->track(t)[0]->frameIndex(), 3);
    }
    // The cast relies on the move track holding move frames only, which the type check in the loop
    // above has just looked at.
    const auto* move =
        static_cast<const uieditor::ActionMoveFrame*>(node->track(ActionNode::trackMove)[0].get());
    EXPECT_EQ(move->position(), Point(1.5f, -2.0f));

    // Seeking applies each kind fully: frame 3 at 0.3 s.
    EXPECT_TRUE(node->seekToTime(0.3f));
    expectAt(child, 1.5f, -2.0f);
    EXPECT_FLOAT_EQ(child->scaleX(), 2.0f);
    EXPECT_FLOAT_EQ(child->scaleY(), 0.0f); // "scaley" absent: 0
    EXPECT_FLOAT_EQ(child->rotation(), 30.0f);
    EXPECT_EQ(child->opacity(), 128);
    // The extra parentheses keep the commas of the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(child->color(), (ColorRGB{10, 20, 30}));
}

TEST_F(ActionManagerExTest, SeekingShowsTheStateBetweenFrames)
{
    // Both kinds of frames stand in one list and are sorted into their own tracks, so the index
    // may start again at 0 for the rotation.
    ActionNode* node = onlyNode(timeline("t", 7, threeMoves + R"(, {"frameid": 0, "rotation": 0},
        {"frameid": 10, "rotation": 90}, {"frameid": 30, "rotation": 270})"));
    ASSERT_NE(node, nullptr);
    struct Case {
        float time;
        Point position;
        float rotation;
    };
    // A rotation between frames turns from the earlier frame by the difference, so 90 to 270
    // passes 180 whichever way is shorter.
    const Case cases[] = {{0.0f, {0, 0}, 0},
                          {0.5f, {50, 0}, 45},
                          {1.0f, {100, 0}, 90},
                          {2.0f, {100, 100}, 180},
                          {3.0f, {100, 200}, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Moved far away before each seek, so the position found afterwards can only come from the
        // seek itself and not from the previous case.
        child->setPosition(Point(-500, -500));
        EXPECT_TRUE(node->seekToTime(c.time));
        expectAt(child, c.position.x, c.position.y);
        EXPECT_NEAR(child->rotation(), c.rotation, 1e-3f);
    }
    // After the last frame every track is left alone.
    child->setPosition(Point(-1, -1));
    // The last frame lies at 3 s. A later time applies nothing and is answered with false.
    EXPECT_FALSE(node->seekToTime(3.5f));
    expectAt(child, -1, -1);
}

TEST_F(ActionManagerExTest, BindsTheFirstWidgetWithTheTagDepthFirst)
{
    // root(1) -> [a(3) -> [a1(4)], b(4)], and the child (7) made by the fixture
    Widget* a = widgetTagged(3);
    Widget* a1 = widgetTagged(4);
    Widget* b = widgetTagged(4);
    a->addChild(a1);
    root->addChild(a);
    root->addChild(b);
    // Zero is a tag like any other here: the first case expects it to find the root, which also
    // shows that the search includes the root itself.
    root->setActionTag(0);
    struct Case {
        int tag;
        Object* target;
    };
    // Two widgets carry tag 4. The one below a is found first, because the whole branch of a is
    // searched before its sibling b.
    const Case cases[] = {{0, root}, {3, a}, {4, a1}, {7, child}, {99, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ActionManagerEx::destroyInstance();
        ActionNode* node = onlyNode(timeline("t", c.tag, threeMoves));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->target(), c.target);
        // The action is built exactly when a target was found; the frames alone are not enough.
        EXPECT_EQ(node->builtAction() != nullptr, c.target != nullptr);
    }

    // Without a target nothing plays or seeks.
    ActionManagerEx::destroyInstance();
    ActionNode* lost = onlyNode(timeline("t", 99, threeMoves));
    ASSERT_NE(lost, nullptr);
    // Playing without a target starts nothing, and the node counts as done at once, so nobody
    // waits for it.
    lost->play();
    EXPECT_EQ(lost->runningAction(), nullptr);
    EXPECT_TRUE(lost->isDone());
    EXPECT_FALSE(lost->seekToTime(1.0f));
    // A root that is not a widget binds nothing.
    Node* plainRoot = Node::create();
    ActionNode* plain = ActionNode::create();
    // Called directly, without the manager, to reach the case of a root that is a node but has no
    // action tag.
    plain->bindTarget(plainRoot);
    EXPECT_EQ(plain->target(), nullptr);
}

TEST_F(ActionManagerExTest, TimelinesKeepNameLoopAndFrameLength)
{
    // The second entry leaves out the name, the loop flag and the unit time, and its nodes have no
    // frames. The third is not even an object. Each still takes a place in the list, so positions
    // match those in the file.
    const auto& objects = read("dir/menu.json", R"({"actionlist": [
        {"name": "intro", "loop": true, "unittime": 0.25, "actionnodelist": []},
        {"actionnodelist": [{"ActionTag": 7}, {"ActionTag": 1}]},
        "not a timeline"]})");
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]->name(), "intro");
    EXPECT_TRUE(objects[0]->isLoop());
    EXPECT_FLOAT_EQ(objects[0]->unitTime(), 0.25f);
    EXPECT_EQ(objects[1]->name(), "");
    EXPECT_FALSE(objects[1]->isLoop());
    EXPECT_FLOAT_EQ(objects[1]->unitTime(), 0.0f); // "unittime" absent
    ASSERT_EQ(objects[1]->nodes().size(), 2u);
    EXPECT_FLOAT_EQ(objects[1]->nodes()[0]->unitTime(), 0.0f);
    EXPECT_EQ(objects[1]->nodes()[1]->target(), root);
    EXPECT_TRUE(objects[2]->nodes().empty());

    // Found under the name after the last "/" or "\", and by name.
    EXPECT_EQ(manager()->actionsOfFile("menu.json"), &objects);
    EXPECT_EQ(manager()->actionsOfFile("other\\menu.json"), &objects);
    EXPECT_EQ(manager()->actionByName("menu.json", "intro"), objects[0].get());
    EXPECT_EQ(manager()->actionByName("menu.json", "outro"), nullptr);
    EXPECT_EQ(manager()->actionsOfFile("never.json"), nullptr);
    // With both kinds of separator in one path, the last one of either kind decides.
    EXPECT_EQ(ActionManagerEx::fileKey("a/b\\c.json"), "c.json");
    EXPECT_EQ(ActionManagerEx::fileKey("c.json"), "c.json");
}

TEST_F(ActionManagerExTest, AFileWithoutAnimationsStoresAnEmptyList)
{
    // No section, no list, an empty list and a list of the wrong type all end the same way. The
    // helper also checks that the file is known to the manager, which separates an empty list from
    // a name that was never read.
    for (const char* section : {"null", "{}", R"({"actionlist": []})", R"({"actionlist": 5})"}) {
        SCOPED_TRACE(section);
        ActionManagerEx::destroyInstance();
        EXPECT_TRUE(read("menu.json", section).empty());
    }
}

TEST_F(ActionManagerExTest, ReadingTheSameFileNameAgainKeepsTheFirstTimelinesOnTheNewTree)
{
    const auto& first = read("a/menu.json", R"({"actionlist": [)" + timeline("first", 7, threeMoves) + "]}");
    ASSERT_EQ(first.size(), 1u);
    // Remembered as a pointer, so that the second read can be shown to keep this object and not to
    // replace it with an equal one.
    ActionObject* kept = first[0].get();

    // A second tree with the same tags, as when the same layout is loaded again. It is added to
    // the scene so that it stays alive.
    Widget* again = widgetTagged(1);
    Widget* againChild = widgetTagged(7);
    again->addChild(againChild);
    scene->addChild(again);
    const auto& second =
        read("b/menu.json", R"({"actionlist": [)" + timeline("second", 7, threeMoves) + "]}", again);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].get(), kept);
    EXPECT_EQ(kept->name(), "first");
    EXPECT_EQ(kept->nodes()[0]->target(), againChild);
    EXPECT_NE(kept->nodes()[0]->builtAction(), nullptr);
}

TEST_F(ActionManagerExTest, PlayingStoppingAndLooping)
{
    read("menu.json", R"({"actionlist": [)" + timeline("intro", 7, threeMoves) + "]}");
    ActionObject* intro = manager()->playAction("menu.json", "intro");
    ASSERT_NE(intro, nullptr);
    // One step without time and eight of 1/8 s: the action stands at 1 s, on the second frame.
    frames(9);
    expectAt(child, 100, 0);
    // Stopping leaves the widget in its place; it neither jumps to the end nor returns to the
    // start.
    intro->stop();
    frames(8);
    expectAt(child, 100, 0); // stopped where it was

    // Playing again starts over from the widget's state, once, however often it is asked.
    intro->play();
    intro->play();
    // 25 frames are the step without time plus 24 x 1/8 = 3 s, the full length. If the second call
    // had added another run, the timeline would not be done by now.
    frames(25);
    expectAt(child, 100, 200);
    EXPECT_TRUE(intro->isDone());

    // A looping timeline starts again once all its nodes are done.
    intro->setLoop(true);
    child->setPosition(Point(0, 0));
    intro->play();
    // The first round ends with frame 25. Frame 26 is the first step of the second round and
    // ignores its time, so the eight frames after it make exactly one second.
    frames(26);
    EXPECT_FALSE(intro->isDone());
    frames(8); // one second into the second round, which started from the end
    expectAt(child, 100, 0);
    intro->stop();
    // The per-frame update is what starts a looping timeline again, so it has to be gone after
    // stop, or the timeline would come back to life.
    EXPECT_FALSE(director->scheduler()->hasUpdate(intro));

    ScopedLogCapture log;
    EXPECT_EQ(manager()->playAction("menu.json", "outro"), nullptr);
    EXPECT_TRUE(log.contains("ActionManagerEx: no timeline 'outro' in 'menu.json'")) << log.lines().size();
}

TEST_F(ActionManagerExTest, AWidgetThatIsGoneIsNeverTouched)
{
    // The timelines outlive the tree they were read for: every use after the tree is freed
    // finds no target, and a looping timeline stops checking, each frame, whether to play
    // again.
    const std::string still = R"({"frameid": 0, "positionx": 5, "positiony": 5},
                                 {"frameid": 0, "positionx": 9, "positiony": 9})";
    read("menu.json", R"({"actionlist": [)" + timeline("moving", 7, threeMoves) + "," +
                          timeline("still", 7, still) + "]}");
    ActionObject* moving = manager()->actionByName("menu.json", "moving");
    ActionObject* looping = manager()->actionByName("menu.json", "still");
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(looping, nullptr);
    looping->setLoop(true);
    moving->play();
    looping->play();
    // Both timelines are under way when the widgets go, which is the state the uses below have to
    // cope with.
    frames(3);

    struct Use {
        const char* name;
        std::function<void()> run;
    };
    // The order counts: the first entry lets the looping timeline run by itself, before any call
    // has touched the timelines after the loss of the tree.
    const Use uses[] = {
        {"the loop's own check", [&] { frames(3); }},
        {"play", [&] { moving->play(); }},
        {"stop", [&] { moving->stop(); }},
        {"seek", [&] { EXPECT_FALSE(moving->seekToTime(0.5f)); }},
        {"playing by name", [&] { manager()->playAction("menu.json", "moving"); }},
        {"the target node", [&] { EXPECT_EQ(moving->nodes()[0]->targetNode(), nullptr); }},
    };
    // From here on the fixture's root and child point to freed widgets and must not be used.
    root->removeFromParent(); // the scene held the only reference: the tree is freed
    for (const Use& use : uses) {
        SCOPED_TRACE(use.name);
        use.run();
        // A frame after every use, so that anything the call may have started also gets its turn.
        frames(1);
    }
    EXPECT_EQ(moving->nodes()[0]->target(), nullptr);
    EXPECT_TRUE(moving->isDone());
    EXPECT_TRUE(looping->isDone());
    EXPECT_FALSE(director->scheduler()->hasUpdate(looping));
}

TEST_F(ActionManagerExTest, ATrackKeepsAtMostItsFrameLimit)
{
    // This local hides the fixture's frames() within the test.
    std::string frames;
    // The comparison includes the limit, so there is one frame object too many: indices 0 to 1024,
    // which makes 1025 frames.
    for (std::size_t i = 0; i <= ActionNode::maxFramesPerTrack; ++i)
        frames +=
            (i ? "," : "") + std::string(R"({"frameid": )") + std::to_string(i) + R"(, "positionx": 1})";
    ScopedLogCapture log;
    ActionNode* node = onlyNode(timeline("long", 7, frames));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->track(ActionNode::trackMove).size(), ActionNode::maxFramesPerTrack);
    EXPECT_TRUE(log.contains("ActionNode: a track of action tag 7 has more than 1024 frames"));
    ASSERT_NE(node->builtAction(), nullptr);
    // The last frame kept has index 1023, at 102.3 s. Had the extra one been kept, the length
    // would be 102.4 s, well outside the tolerance.
    EXPECT_NEAR(node->builtAction()->duration(), 102.3f, 1e-2f);
}

} // namespace
} // namespace vn::testing
