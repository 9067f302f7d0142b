// The agents' physics world on Chipmunk without a window: walls, event area, the begin
// handler that records an agent and lets it pass, the fixed half steps, bounces, and
// taking a recorded shape out of the space.
#include "app/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const vn::Point origin(0, 0);
const vn::Size visible(900, 640);
constexpr double frame = 1.0 / 60.0;

class AgentPhysics : public ::testing::Test {
protected:
    void SetUp() override
    {
        eventPending = false;
        eventShape = nullptr;
        space = createPhysicsSpace();
        walls = addWalls(space, origin, visible);
        area = addEventArea(space, visible);
        addEventHandler(space);
    }
    void TearDown() override { freePhysicsSpace(space); }

    // Frames until an event is recorded (or the limit).
    int framesUntilEvent(int limit)
    {
        for (int i = 1; i <= limit; ++i) {
            stepPhysics(space, frame);
            if (eventPending)
                return i;
        }
        return -1;
    }

    cpSpace* space = nullptr;
    std::array<cpShape*, 4> walls{};
    cpShape* area = nullptr;
};

int countShapes(cpSpace* space)
{
    int n = 0;
    cpSpaceEachShape(
        space, [](cpShape*, void* count) { ++*static_cast<int*>(count); }, &n);
    return n;
}

TEST_F(AgentPhysics, WorldOfFourWallsAndTheEventAreaWithoutGravity)
{
    EXPECT_EQ(cpSpaceGetGravity(space).x, 0.0);
    EXPECT_EQ(cpSpaceGetGravity(space).y, 0.0);
    EXPECT_EQ(countShapes(space), 5);

    struct Wall {
        cpVect a, b;
    };
    const Wall expected[4] = {{cpv(0, 0), cpv(900, 0)},
                              {cpv(0, 640), cpv(900, 640)},
                              {cpv(0, 0), cpv(0, 640)},
                              {cpv(900, 0), cpv(900, 640)}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cpShapeGetBody(walls[i]), cpSpaceGetStaticBody(space));
        EXPECT_TRUE(cpveql(cpSegmentShapeGetA(walls[i]), expected[i].a));
        EXPECT_TRUE(cpveql(cpSegmentShapeGetB(walls[i]), expected[i].b));
        EXPECT_EQ(cpSegmentShapeGetRadius(walls[i]), 0.0);
        EXPECT_EQ(cpShapeGetElasticity(walls[i]), 1.0);
        EXPECT_EQ(cpShapeGetFriction(walls[i]), 1.0);
    }

    cpBody* areaBody = cpShapeGetBody(area);
    EXPECT_NE(areaBody, cpSpaceGetStaticBody(space));
    EXPECT_EQ(cpBodyGetType(areaBody), CP_BODY_TYPE_STATIC);
    EXPECT_TRUE(cpveql(cpBodyGetPosition(areaBody), cpv(450, 320)));
    ASSERT_EQ(cpPolyShapeGetCount(area), 4);
    const cpBB box = cpShapeGetBB(area);
    EXPECT_DOUBLE_EQ(box.l, 393);
    EXPECT_DOUBLE_EQ(box.r, 507);
    EXPECT_DOUBLE_EQ(box.b, 263);
    EXPECT_DOUBLE_EQ(box.t, 377);
    EXPECT_EQ(cpShapeGetCollisionType(area), eventAreaCollisionType);
    EXPECT_EQ(cpShapeGetElasticity(area), 1.0);
    EXPECT_EQ(cpShapeGetFriction(area), 1.0);
}

TEST_F(AgentPhysics, TheAreaIsCentredOnTheVisibleSizeAndTheWallsFollowTheOrigin)
{
    cpSpace* other = createPhysicsSpace();
    const auto shifted = addWalls(other, vn::Point(10, 20), visible);
    cpShape* otherArea = addEventArea(other, visible);
    EXPECT_TRUE(cpveql(cpSegmentShapeGetA(shifted[0]), cpv(10, 20)));
    EXPECT_TRUE(cpveql(cpSegmentShapeGetB(shifted[3]), cpv(910, 660)));
    EXPECT_TRUE(cpveql(cpBodyGetPosition(cpShapeGetBody(otherArea)), cpv(450, 320)));
    freePhysicsSpace(other);
}

TEST_F(AgentPhysics, AgentCircleCarriesTheAgentsConstants)
{
    cpShape* agent = addAgentCircle(space, 12.0, cpv(100, 200));
    cpBody* body = cpShapeGetBody(agent);
    EXPECT_EQ(cpBodyGetMass(body), 1.0);
    EXPECT_DOUBLE_EQ(cpBodyGetMoment(body), 144.0);
    EXPECT_TRUE(cpveql(cpBodyGetPosition(body), cpv(100, 200)));
    EXPECT_EQ(cpCircleShapeGetRadius(agent), 12.0);
    EXPECT_EQ(cpShapeGetElasticity(agent), 0.9900000095367432);
    EXPECT_EQ(cpShapeGetFriction(agent), 0.30000001192092896);
    EXPECT_EQ(cpShapeGetCollisionType(agent), agentCollisionType);
    EXPECT_EQ(countShapes(space), 6);
}

TEST_F(AgentPhysics, TwoFixedHalfStepsPerFrame)
{
    cpBody* body = cpShapeGetBody(addAgentCircle(space, 5.0, cpv(100, 100)));
    cpBodySetVelocity(body, cpv(120, -60));
    stepPhysics(space, frame);
    const double step = static_cast<float>(frame) * 0.5;
    EXPECT_NEAR(cpBodyGetPosition(body).x, 100 + 120 * 2 * step, 1e-9);
    EXPECT_NEAR(cpBodyGetPosition(body).y, 100 - 60 * 2 * step, 1e-9);
    // No damping, no gravity: the speed stays.
    for (int i = 0; i < 30; ++i)
        stepPhysics(space, frame);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(body).x, 120);
    EXPECT_DOUBLE_EQ(cpBodyGetVelocity(body).y, -60);
}

TEST_F(AgentPhysics, AgentTouchingTheAreaIsRecordedAndPassesThrough)
{
    // Added before and after the area's pair partner, so Chipmunk may see the pair either
    // way round: the recorded shape is the agent's in both cases.
    for (bool fromTheLeft : {true, false}) {
        SCOPED_TRACE(fromTheLeft ? "from the left" : "from the right");
        eventPending = false;
        eventShape = nullptr;
        cpShape* agent = addAgentCircle(space, 10.0, cpv(fromTheLeft ? 300 : 600, 320));
        cpBody* body = cpShapeGetBody(agent);
        const cpVect velocity = cpv(fromTheLeft ? 300 : -300, 0);
        cpBodySetVelocity(body, velocity);

        ASSERT_GT(framesUntilEvent(60), 0);
        EXPECT_EQ(eventShape, agent);
        // No collision response: it keeps its velocity inside the area and leaves on the far side.
        for (int i = 0; i < 40; ++i)
            stepPhysics(space, frame);
        EXPECT_TRUE(cpveql(cpBodyGetVelocity(body), velocity));
        EXPECT_EQ(cpBodyGetPosition(body).x > 450, fromTheLeft);
        EXPECT_GT(std::abs(cpBodyGetPosition(body).x - 450), 57 + 10);

        discardEventShape(space);
    }
}

TEST_F(AgentPhysics, TwoAgentsInOneFrameRecordTheLastAndTheOtherOnlyAfterLeaving)
{
    cpShape* left = addAgentCircle(space, 10.0, cpv(450 - 67 - 5, 320));
    cpShape* right = addAgentCircle(space, 10.0, cpv(450 + 67 + 5, 320));
    cpBodySetVelocity(cpShapeGetBody(left), cpv(600, 0));
    cpBodySetVelocity(cpShapeGetBody(right), cpv(-600, 0));
    ASSERT_EQ(framesUntilEvent(5), 1);
    ASSERT_TRUE(eventShape == left || eventShape == right);
    cpShape* other = eventShape == left ? right : left;
    discardEventShape(space);

    // The other one is already inside the area: its pair stays ignored while it crosses.
    cpBodySetVelocity(cpShapeGetBody(other), cpv(0, 0));
    for (int i = 0; i < 10; ++i)
        stepPhysics(space, frame);
    EXPECT_FALSE(eventPending);

    // Out, and in again: recorded a second time.
    cpBodySetPosition(cpShapeGetBody(other), cpv(450, 320 + 57 + 10 + 30));
    stepPhysics(space, frame);
    EXPECT_FALSE(eventPending);
    cpBodySetVelocity(cpShapeGetBody(other), cpv(0, -600));
    EXPECT_GT(framesUntilEvent(10), 0);
    EXPECT_EQ(eventShape, other);
}

TEST_F(AgentPhysics, AgentsBounceOffWallsAndEachOther)
{
    cpBody* body = cpShapeGetBody(addAgentCircle(space, 10.0, cpv(60, 100)));
    cpBodySetVelocity(body, cpv(-400, 0));
    for (int i = 0; i < 30; ++i)
        stepPhysics(space, frame);
    EXPECT_NEAR(cpBodyGetVelocity(body).x, 400 * 0.99, 1.0);
    EXPECT_GT(cpBodyGetPosition(body).x, 10);

    // Head on, equal masses: they exchange velocities less the loss of 0.99 x 0.99.
    cpBody* a = cpShapeGetBody(addAgentCircle(space, 10.0, cpv(100, 500)));
    cpBody* b = cpShapeGetBody(addAgentCircle(space, 10.0, cpv(200, 500)));
    cpBodySetVelocity(a, cpv(200, 0));
    cpBodySetVelocity(b, cpv(-200, 0));
    for (int i = 0; i < 30; ++i)
        stepPhysics(space, frame);
    EXPECT_NEAR(cpBodyGetVelocity(a).x, -200 * 0.9801, 2.0);
    EXPECT_NEAR(cpBodyGetVelocity(b).x, 200 * 0.9801, 2.0);
}

TEST_F(AgentPhysics, DiscardingTheRecordedShape)
{
    cpShape* agent = addAgentCircle(space, 10.0, cpv(450, 320));
    cpBody* body = cpShapeGetBody(agent);
    ASSERT_EQ(framesUntilEvent(2), 1);
    ASSERT_EQ(eventShape, agent);
    discardEventShape(space);
    EXPECT_FALSE(eventPending);
    EXPECT_EQ(eventShape, nullptr);
    EXPECT_EQ(countShapes(space), 5);
    // The body stays and keeps moving without a shape.
    cpBodySetVelocity(body, cpv(30, 0));
    stepPhysics(space, frame);
    EXPECT_GT(cpBodyGetPosition(body).x, 450);

    // Nothing recorded: only the flag is cleared.
    eventPending = true;
    discardEventShape(space);
    EXPECT_FALSE(eventPending);

    // A shape of another space (whose scene ended) is forgotten, not removed from this one.
    cpSpace* other = createPhysicsSpace();
    cpShape* stranger = addAgentCircle(other, 5.0, cpv(0, 0));
    eventShape = stranger;
    eventPending = true;
    discardEventShape(space);
    EXPECT_EQ(eventShape, nullptr);
    EXPECT_EQ(cpShapeGetSpace(stranger), other);

    // Freeing a space forgets an event recorded in it, and only then.
    eventShape = stranger;
    eventPending = true;
    freePhysicsSpace(other);
    EXPECT_EQ(eventShape, nullptr);
    EXPECT_FALSE(eventPending);
}

} // namespace
