/*
 * Runs the interval, instant and repeating actions on a real node and checks where the node ends
 * up after chosen frame times. Each test starts actions on the fixture's manager, feeds it a list
 * of time steps and compares position, rotation, scale or colour with values worked out by hand.
 * An interval action ignores the time of its first step, so most lists open with 0.0 and the
 * remaining values are the time that counts. The manager drops a finished action, which is why
 * tests that look at one afterwards retain it first.
 */
#include "engine/runtime/ActionInterval.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/runtime/ActionInstant.h"
#include "engine/runtime/ActionManager.h"
#include "engine/runtime/ActionRepeat.h"
#include "engine/runtime/Director.h"
#include "engine/runtime/Log.h"
#include "engine/scene/Node.h"

using namespace vn;

namespace {

// A manager of its own, stepped by hand with chosen frame times; nodes come from a
// director without a view (purged after each test).
class ActionTest : public testing::Test {
protected:
    void SetUp() override
    {
        Director::instance();
        manager = new ActionManager();
        node = Node::create();
        // The node comes from an autoreleasing create, so the fixture takes a reference of its own
        // and TearDown returns it.
        node->retain();
    }
    void TearDown() override
    {
        manager->release();
        node->release();
        Director::instance()->end();
        Director::instance()->frameStep();
    }

    // Starts the action on the node; the first frame's dt is ignored by interval actions.
    Action* start(Action* action)
    {
        manager->addAction(action, node, false);
        return action;
    }
    void frames(std::initializer_list<float> dts)
    {
        for (float dt : dts)
            manager->update(dt);
    }

    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

void expectPoint(const Point& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-4f);
    EXPECT_NEAR(actual.y, y, 1e-4f);
}

} // namespace

TEST_F(ActionTest, AnIntervalIgnoresTheFirstFrameAndEndsWhenTheTimeIsUsedUp)
{
    start(MoveBy::create(1.0f, Point(10, 0)));
    frames({0.5f}); // first tick: t = 0
    expectPoint(node->position(), 0, 0);
    frames({0.25f});
    expectPoint(node->position(), 2.5f, 0);
    // The steps 0.25, 0.5 and 0.25 are exact in binary and add up to exactly 1, so the action
    // finishes on this frame without rounding trouble.
    frames({0.5f, 0.25f});
    expectPoint(node->position(), 10, 0);
    EXPECT_EQ(manager->runningActionCount(node), 0u); // done and removed
}

TEST_F(ActionTest, AZeroDurationActionRunsToItsEndOnItsSecondStep)
{
    DelayTime* delay = DelayTime::create(0.0f);
    // A zero duration is stored as the float epsilon, which keeps the division of elapsed time by
    // duration defined. The first step leaves the elapsed time at 0, still below epsilon, so the
    // action needs a second step to be done.
    EXPECT_FLOAT_EQ(delay->duration(), 1.1920929e-7f);
    start(delay);
    delay->retain();
    frames({0.016f});
    EXPECT_FALSE(delay->isDone());
    frames({0.016f});
    EXPECT_TRUE(delay->isDone());
    delay->release();
}

TEST_F(ActionTest, MoveByAddsUpWithMovesMadeByOthers)
{
    start(MoveBy::create(1.0f, Point(10, 0)));
    frames({0.0f, 0.5f});
    expectPoint(node->position(), 5, 0);
    node->setPosition(Point(5, 100)); // someone else moves the node meanwhile
    frames({0.5f});
    // The half move is added to where the node is now: x goes from 5 to 10 and y keeps the 100.
    // Working from the start position alone would pull y back to 0.
    expectPoint(node->position(), 10, 100);
}

TEST_F(ActionTest, MoveToReachesItsTargetAndItsReverseUndoesTheLastStart)
{
    node->setPosition(Point(10, 10));
    auto* move = MoveTo::create(1.0f, Point(30, 50));
    // A move-to learns its delta when it starts, from the target minus the node's position: (30 -
    // 10, 50 - 10) = (20, 40). Reversing negates the stored delta, so the result depends on
    // whether the action has started.
    MoveBy* before = move->reverse();
    start(move);
    move->retain();
    frames({0.0f, 1.0f});
    expectPoint(node->position(), 30, 50);
    MoveBy* after = move->reverse();
    move->release();

    start(before); // delta (0,0): the move-to had not started when it was reversed
    // Both reversed moves run on the node together and their offsets add up, which takes it from
    // (30, 50) back to (10, 10).
    start(after);  // delta (-20, -40)
    frames({0.0f, 1.0f});
    expectPoint(node->position(), 10, 10);
}

TEST_F(ActionTest, RotateToTurnsTheShortWayRound)
{
    node->setRotation(350.0f);
    // The plain difference is 10 - 350 = -340; being below -180, it gains 360 and becomes +20. The
    // angle is not wrapped afterwards, so the turn ends at 370 rather than 10.
    start(RotateTo::create(1.0f, 10.0f));
    frames({0.0f, 0.5f});
    EXPECT_NEAR(node->rotationX(), 360.0f, 1e-3f);
    frames({0.5f});
    EXPECT_NEAR(node->rotationX(), 370.0f, 1e-3f); // +20, not -340
    EXPECT_NEAR(node->rotationY(), 370.0f, 1e-3f);

    node->setRotation(-170.0f);
    start(RotateTo::create(1.0f, 170.0f));
    frames({0.0f, 1.0f});
    EXPECT_NEAR(node->rotationX(), -190.0f, 1e-3f); // -20 through -180
}

TEST_F(ActionTest, RotateScaleFadeAndTintFollowTheProgress)
{
    node->setRotation(10.0f);
    node->setColor(ColorRGB::white);
    // The four actions change different properties, so they can run side by side. Halfway,
    // rotation is 10 + 45 = 55 on x and 10 - 15 = -5 on y, and scale moves from 1 to 2 and 0.75.
    start(RotateBy::create(1.0f, 90.0f, -30.0f));
    start(ScaleTo::create(1.0f, 3.0f, 0.5f));
    start(FadeTo::create(1.0f, 0));
    start(TintTo::create(1.0f, 0, 100, 200));
    frames({0.0f, 0.5f});
    EXPECT_NEAR(node->rotationX(), 55.0f, 1e-4f);
    EXPECT_NEAR(node->rotationY(), -5.0f, 1e-4f);
    EXPECT_NEAR(node->scaleX(), 2.0f, 1e-5f);
    EXPECT_NEAR(node->scaleY(), 0.75f, 1e-5f);
    EXPECT_EQ(node->opacity(), 127); // 127.5 truncated
    // Each channel starts at 255 and is truncated like the opacity: 127.5, 177.5 and 227.5 lose
    // their fraction.
    EXPECT_EQ(node->color(), (ColorRGB{127, 177, 227}));
}

TEST_F(ActionTest, ASequenceCarriesAnOvershootIntoTheNextAction)
{
    start(Sequence::create(MoveBy::create(1.0f, Point(10, 0)), MoveBy::create(1.0f, Point(0, 10)), nullptr));
    frames({0.0f, 0.6f});
    expectPoint(node->position(), 6, 0);
    frames({0.6f}); // 1.2 s: the first ends at 1 s, the second has run 0.2 s
    // The sequence is at 1.2 / 2 = 0.6 of its length and its parts meet at 0.5, so the second part
    // is at (0.6 - 0.5) / 0.5 = 0.2 and y is 2.
    expectPoint(node->position(), 10, 2);
    frames({0.9f});
    expectPoint(node->position(), 10, 10);
    EXPECT_EQ(manager->runningActionCount(node), 0u);
}

TEST_F(ActionTest, ASequencePassedInOneFrameRunsBothActionsToTheirEnds)
{
    start(Sequence::create(MoveBy::create(1.0f, Point(10, 0)), MoveBy::create(1.0f, Point(0, 10)), nullptr));
    // The first move has been started but is still at progress 0 when the long frame arrives. It
    // must be brought to its end before the second one begins, or x would stay at 0.
    frames({0.0f, 5.0f});
    expectPoint(node->position(), 10, 10);
}

TEST_F(ActionTest, ASequenceOfOneActionEndsWithANoOp)
{
    Sequence* single = Sequence::create(MoveBy::create(2.0f, Point(4, 0)));
    ASSERT_NE(single, nullptr);
    EXPECT_FLOAT_EQ(single->duration(), 2.0f);
    start(single);
    frames({0.0f, 1.0f, 1.0f});
    expectPoint(node->position(), 4, 0);
    EXPECT_EQ(manager->runningActionCount(node), 0u);

    // Three actions fold into nested pairs; the durations add up.
    Sequence* three = Sequence::createWithArray(
        {DelayTime::create(1.0f), MoveBy::create(1.0f, Point(1, 0)), DelayTime::create(0.5f)});
    ASSERT_NE(three, nullptr);
    EXPECT_FLOAT_EQ(three->duration(), 2.5f);

    ScopedLogCapture capture;
    EXPECT_EQ(Sequence::createWithArray({}), nullptr);
    // The cast gives the null a type, so it arrives as a null first action.
    EXPECT_EQ(Sequence::create(static_cast<FiniteTimeAction*>(nullptr)), nullptr);
    // A null in a later place fails the whole sequence too, rather than being skipped.
    EXPECT_EQ(Sequence::createWithArray({DelayTime::create(1.0f), nullptr}), nullptr);
    EXPECT_TRUE(capture.contains("Sequence: the first action is null"));
}

TEST_F(ActionTest, ASpawnLastsAsLongAsItsLongestPart)
{
    Spawn* spawn =
        Spawn::create(MoveBy::create(1.0f, Point(10, 0)), MoveBy::create(2.0f, Point(0, 20)), nullptr);
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->duration(), 2.0f);
    start(spawn);
    frames({0.0f, 0.5f});
    expectPoint(node->position(), 5, 5);
    frames({0.5f});
    expectPoint(node->position(), 10, 10); // the 1 s part has reached its end...
    frames({0.5f});
    expectPoint(node->position(), 10, 15); // ...and stays there
    frames({0.5f});
    expectPoint(node->position(), 10, 20);
    EXPECT_EQ(manager->runningActionCount(node), 0u);
}

TEST_F(ActionTest, RepeatRunsItsActionTheGivenNumberOfTimes)
{
    Repeat* repeat = Repeat::create(MoveBy::create(1.0f, Point(10, 0)), 3);
    ASSERT_NE(repeat, nullptr);
    EXPECT_FLOAT_EQ(repeat->duration(), 3.0f);
    // The round count is read after the manager has dropped the finished action.
    repeat->retain();
    start(repeat);
    frames({0.0f, 0.5f});
    expectPoint(node->position(), 5, 0);
    // Total time is now 2.5 s: rounds one and two end at x = 20 and the third is half done, adding
    // 5.
    frames({2.0f}); // a long frame: ends round two inside it
    expectPoint(node->position(), 25, 0);
    EXPECT_EQ(repeat->completedRounds(), 2u);
    frames({0.5f, 0.5f});
    expectPoint(node->position(), 30, 0);
    EXPECT_EQ(repeat->completedRounds(), 3u);
    EXPECT_EQ(manager->runningActionCount(node), 0u);
    repeat->release();

    ScopedLogCapture capture;
    EXPECT_EQ(Repeat::create(DelayTime::create(1.0f), 0), nullptr);
    EXPECT_TRUE(capture.contains("Repeat: times must be at least 1"));
}

TEST_F(ActionTest, RepeatForeverRestartsWithTheTimeLeftOver)
{
    start(RepeatForever::create(MoveBy::create(1.0f, Point(10, 0))));
    // The second 0.75 s step ends round one with 0.5 s to spare. A restarted interval action
    // ignores its first step, so handing it that time directly would lose it and leave x at 10.
    frames({0.0f, 0.75f, 0.75f}); // 1.5 s: one round and a half
    expectPoint(node->position(), 15, 0);
    frames({0.5f, 1.0f, 1.0f});
    expectPoint(node->position(), 40, 0);
    EXPECT_EQ(manager->runningActionCount(node), 1u); // never done
}

TEST_F(ActionTest, ReversesAndClonesRunIndependently)
{
    auto* there =
        Sequence::create(MoveBy::create(1.0f, Point(10, 0)), MoveBy::create(1.0f, Point(0, 5)), nullptr);
    Sequence* back = there->reverse();
    ASSERT_NE(back, nullptr);
    // Runs a clone, so the original sequence and the reverse made from it are not touched by this
    // run.
    start(there->clone());
    frames({0.0f, 2.0f});
    expectPoint(node->position(), 10, 5);
    start(back);
    frames({0.0f, 1.0f}); // reversed order: y first
    expectPoint(node->position(), 10, 0);
    frames({1.0f});
    expectPoint(node->position(), 0, 0);

    // "To" actions have no reverse; neither does a sequence holding one.
    ScopedLogCapture capture;
    // Move-to is the exception among these: its reverse is a move-by, as tested above.
    EXPECT_EQ(ScaleTo::create(1.0f, 2.0f)->reverse(), nullptr);
    EXPECT_EQ(FadeTo::create(1.0f, 0)->reverse(), nullptr);
    EXPECT_EQ(TintTo::create(1.0f, 0, 0, 0)->reverse(), nullptr);
    EXPECT_EQ(RotateTo::create(1.0f, 0.0f)->reverse(), nullptr);
    // Reversing a sequence needs the reverse of every part, so a single part without one makes the
    // whole result null.
    EXPECT_EQ(Sequence::create(DelayTime::create(1.0f), ScaleTo::create(1.0f, 2.0f), nullptr)->reverse(),
              nullptr);
    EXPECT_NE(Spawn::create(DelayTime::create(1.0f), RotateBy::create(2.0f, 5.0f), nullptr)->reverse(),
              nullptr);
}

TEST_F(ActionTest, DescriptionsCarryTheTag)
{
    Action* action = DelayTime::create(1.0f);
    // The text is compared exactly, and -1 is the tag of an action that was never given one.
    EXPECT_EQ(action->description(), "<Action | Tag = -1");
    action->setTag(42);
    EXPECT_EQ(action->description(), "<Action | Tag = 42");
    ExtraAction* noOp = ExtraAction::create();
    EXPECT_TRUE(noOp->isDone());
    // The no-op keeps a true 0, unlike a delay created with 0, whose duration is raised to the
    // float epsilon.
    EXPECT_FLOAT_EQ(noOp->duration(), 0.0f);
}
