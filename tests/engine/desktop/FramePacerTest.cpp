#include "engine/desktop/FramePacer.h"

#include <gtest/gtest.h>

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

TEST(FramePacing, SteadyClockTicksAreNanoseconds)
{
    EXPECT_EQ(vn::FramePacer::ticksPerSecond(), 1000000000);
    const int64_t a = vn::FramePacer::steadyTicks();
    EXPECT_GE(vn::FramePacer::steadyTicks(), a);
}

}  // namespace
