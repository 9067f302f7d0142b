#include "engine/desktop/FramePacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t interval = 16666666;  // 1/60 s in steady-clock nanoseconds

struct FakeClock {
    int64_t now = 1000;
    vn::FramePacer::Clock clock()
    {
        return [this] { return now; };
    }
};

TEST(FramePacing, ExactlyOneIntervalIsNotEnoughOneTickMoreIs)
{
    FakeClock time;
    vn::FramePacer pacer(time.clock());
    pacer.setIntervalTicks(interval);
    pacer.start();

    time.now += interval;
    EXPECT_FALSE(pacer.frameDue());
    time.now += 1;
    EXPECT_TRUE(pacer.frameDue());
    EXPECT_EQ(pacer.lastFrameTicks(), time.now);
    EXPECT_FALSE(pacer.frameDue()) << "the frame that just started is not due again";
}

TEST(FramePacing, ALateFrameStartsWhenSeenSoLatenessIsNotCaughtUp)
{
    FakeClock time;
    vn::FramePacer pacer(time.clock());
    pacer.setIntervalTicks(interval);
    pacer.start();

    time.now += 5 * interval;  // the loop was held up for five intervals
    EXPECT_TRUE(pacer.frameDue());
    EXPECT_FALSE(pacer.frameDue()) << "no catch-up frames";
    time.now += interval;
    EXPECT_FALSE(pacer.frameDue());
    time.now += 1;
    EXPECT_TRUE(pacer.frameDue());
}

TEST(FramePacing, WithoutAnIntervalEveryPassWithElapsedTimeRunsAFrame)
{
    FakeClock time;
    vn::FramePacer pacer(time.clock());
    pacer.start();
    EXPECT_FALSE(pacer.frameDue());
    time.now += 1;
    EXPECT_TRUE(pacer.frameDue());
}

TEST(FramePacing, BetweenFramesItSleepsUntilShortlyBeforeTheNextOneIsDueThenOnlyYields)
{
    FakeClock time;
    std::vector<int64_t> sleeps;
    vn::FramePacer pacer(time.clock(), [&](int64_t ticks) {
        sleeps.push_back(ticks);
        time.now += ticks; // the sleep takes as long as asked
    });
    pacer.setIntervalTicks(interval);
    pacer.start();
    const int64_t started = time.now;

    time.now += interval / 4;
    ASSERT_FALSE(pacer.frameDue());
    EXPECT_EQ(pacer.ticksUntilDue(), interval + 1 - interval / 4);
    pacer.waitForFrame();
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(time.now, started + interval + 1 - vn::FramePacer::wakeMarginTicks) << "woken 1 ms early";

    // Within the margin it does not sleep again: the frame comes on a yielded pass.
    EXPECT_FALSE(pacer.frameDue());
    pacer.waitForFrame();
    EXPECT_EQ(sleeps.size(), 1u);
    time.now = started + interval + 1;
    EXPECT_TRUE(pacer.frameDue()) << "due one tick past the interval, as without sleeping";
}

TEST(FramePacing, SteadyClockTicksAreNanoseconds)
{
    EXPECT_EQ(vn::FramePacer::ticksPerSecond(), 1000000000);
    const int64_t a = vn::FramePacer::steadyTicks();
    EXPECT_GE(vn::FramePacer::steadyTicks(), a);
}

}  // namespace
