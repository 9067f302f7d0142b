/*
 * Checks when a frame may start and how long the loop sleeps before it, on a clock that moves only
 * when a test moves it. The pacer takes the clock, and optionally a sleep function, as callables;
 * each test sets an interval or leaves it out, calls start and then alternates clock steps with
 * frameDue. A true answer from frameDue also makes that moment the start of the new frame, so
 * asking is not free of effect. The last test alone reads the real steady clock.
 */
#include "engine/desktop/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int64_t interval = 16666666; // 1/60 s in steady-clock nanoseconds

// The clock callable keeps a pointer to this object, so it is declared before the pacer and
// outlives it.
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

    // From 1000 the clock goes to 16667666, exactly one interval on, which is not enough; 16667667
    // is.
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

    time.now += 5 * interval; // the loop was held up for five intervals
    EXPECT_TRUE(pacer.frameDue());
    // The new frame counts from the late moment, so the next is due interval + 1 ticks after it,
    // not on the old grid.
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
    // The comparison is strict here too: with zero ticks elapsed no frame is due.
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
    // Here 16666667 - 4166666 = 12500001 ticks are left. The sleep is shorter by the initial
    // margin of 1 ms, so 11500001 are asked for.
    EXPECT_EQ(pacer.ticksUntilDue(), interval + 1 - interval / 4);
    pacer.waitForFrame();
    ASSERT_EQ(sleeps.size(), 1u);
    EXPECT_EQ(time.now, started + interval + 1 - vn::FramePacer::initialWakeMarginTicks)
        << "woken 1 ms early";

    // Waking does not make the frame come sooner: still one tick past the interval.
    time.now = started + interval;
    EXPECT_FALSE(pacer.frameDue());
    ++time.now;
    EXPECT_TRUE(pacer.frameDue());
}

TEST(FramePacing, TheMarginFollowsHowLateTheSleepsWakeSoFramesStayPunctual)
{
    struct Case {
        const char* name;
        int64_t oversleep; // how late every sleep wakes
        int64_t margin;    // where the margin settles
    };
    const Case cases[] = {
        {"punctual sleeps: it hardly yields", 0, vn::FramePacer::minimumWakeMarginTicks},
        {"sleeps 0.6 ms late", 600000, 1300000},
        {"sleeps 5 ms late: the margin stops at 2 ms", 5000000, vn::FramePacer::maximumWakeMarginTicks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeClock time;
        vn::FramePacer pacer(time.clock(), [&](int64_t ticks) { time.now += ticks + c.oversleep; });
        pacer.setIntervalTicks(interval);
        pacer.start();
        int64_t lateFrames = 0;
        for (int frame = 0; frame < 200; ++frame) {
            // Taken before the loop, because a successful frameDue moves lastFrameTicks on to the
            // new frame.
            const int64_t due = pacer.lastFrameTicks() + interval + 1;
            time.now += interval / 4; // the frame's own work
            while (!pacer.frameDue()) {
                pacer.waitForFrame();
                // Without this step the fake clock would stand still whenever the wait does not
                // sleep, and the loop would not end. A pass takes up to 1000 ticks but stops at
                // the due tick, so only oversleeping can make a frame late; max keeps the clock
                // from going back after that.
                time.now = std::max(time.now, std::min(due, time.now + 1000)); // a yielded pass
            }
            // The first 100 frames are left out, as the margin is still settling.
            lateFrames += frame >= 100 && pacer.lastFrameTicks() > due;
        }
        EXPECT_NEAR(pacer.wakeMarginTicks(), c.margin, 20000);
        // With sleeps 5 ms late and a margin of at most 2 ms, waking comes about 3 ms after the
        // due tick, so punctuality is asked of the other two cases only.
        if (c.oversleep < vn::FramePacer::maximumWakeMarginTicks) {
            EXPECT_EQ(lateFrames, 0) << "once settled, no frame starts late";
        }
    }
}

TEST(FramePacing, SteadyClockTicksAreNanoseconds)
{
    EXPECT_EQ(vn::FramePacer::ticksPerSecond(), 1000000000);
    const int64_t a = vn::FramePacer::steadyTicks();
    // Two readings may fall on the same tick, so equal is accepted.
    EXPECT_GE(vn::FramePacer::steadyTicks(), a);
}

} // namespace
