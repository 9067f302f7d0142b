/*
 * Drives a Scheduler by hand with chosen time steps and checks which targets it calls, in what
 * order, with what elapsed time and with how many references held. Probes write their calls to the
 * fixture's shared log and can run a hook from inside a call, so a test can change the scheduler
 * in the middle of a pass. A timer's first pass only starts its clock, which is why several tests
 * call update(0.0f) before the part they check. The global operator new is replaced here to count
 * allocations.
 */
#include "engine/runtime/Scheduler.h"
#include "engine/runtime/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Counts every global allocation while `countingAllocations` is set.
std::atomic<bool> countingAllocations{false};
std::atomic<std::size_t> allocationCount{0};

} // namespace

// Replaces the global operator for the whole test program, and plain new[] reaches it as well. A
// size of 0 is raised to 1 because malloc(0) may return null, which operator new must not.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (countingAllocations)
        ++allocationCount;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Not inlined: GCC would see free() given what operator new answered and call it mismatched.
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using vn::Object;
using vn::RefPtr;
using vn::Scheduler;

// A target that records its calls in a shared log and runs optional hooks from them.
struct Probe : Object {
    // sharedLog may be null, for a probe that must not allocate when called; otherwise the log has
    // to outlive the probe.
    Probe(std::string probeName, std::vector<std::string>* sharedLog)
        : name(std::move(probeName)), log(sharedLog)
    {
    }

    // The call is noted before the hook runs, so it shows in the log even when the hook
    // unschedules this very probe.
    void update(float dt) override
    {
        lastDt = dt;
        if (log)
            log->push_back(name);
        if (onUpdate)
            onUpdate();
    }
    void tickA(float elapsed) { record("A", elapsed, onA); }
    void tickB(float elapsed) { record("B", elapsed, onB); }
    void tickC(float elapsed) { record("C", elapsed, onC); }

    void record(const char* which, float elapsed, const std::function<void()>& hook)
    {
        if (log)
            log->push_back(name + which);
        received.push_back(elapsed);
        if (hook)
            hook();
    }

    std::string name;
    std::vector<std::string>* log;
    float lastDt = 0.0f;
    std::vector<float> received;
    std::function<void()> onUpdate, onA, onB, onC;
};

const vn::ScheduleSelector tickA = VN_SCHEDULE_SELECTOR(Probe::tickA);
const vn::ScheduleSelector tickB = VN_SCHEDULE_SELECTOR(Probe::tickB);
const vn::ScheduleSelector tickC = VN_SCHEDULE_SELECTOR(Probe::tickC);

// Owns probes and a scheduler; every probe is released at the end of the test.
class SchedulerTest : public ::testing::Test {
protected:
    // adopt takes over the reference that new gives, so a probe starts with a count of 1, held by
    // the fixture. The returned pointer stays good when the vector grows, since only the RefPtrs
    // move.
    Probe* probe(const std::string& name)
    {
        probes_.push_back(RefPtr<Probe>::adopt(new Probe(name, &log)));
        return probes_.back().get();
    }
    // The scheduler has to go first: only then must each count be back at the fixture's own 1. Any
    // more means that a reference was kept.
    void TearDown() override
    {
        scheduler.reset();
        for (const RefPtr<Probe>& p : probes_)
            EXPECT_EQ(p->referenceCount(), 1u) << p->name << " still retained by the scheduler";
    }

    std::vector<std::string> log;
    std::vector<RefPtr<Probe>> probes_;
    RefPtr<Scheduler> scheduler = RefPtr<Scheduler>::adopt(new Scheduler());
};

TEST_F(SchedulerTest, UpdatesRunByPriorityThenRegistrationOrder)
{
    scheduler->scheduleUpdate(probe("first -1"), -1, false);
    scheduler->scheduleUpdate(probe("zero"), 0, false);
    scheduler->scheduleUpdate(probe("one"), 1, false);
    scheduler->scheduleUpdate(probe("second -1"), -1, false);
    // Registered fifth but called first: smaller numbers run earlier, and equal ones keep the
    // order of registration.
    scheduler->scheduleUpdate(probe("lowest"), Scheduler::lowestPriority, false);
    scheduler->scheduleUpdate(probe("second zero"), 0, false);
    scheduler->update(0.5f);
    EXPECT_EQ(log,
              (std::vector<std::string>{"lowest", "first -1", "second -1", "zero", "second zero", "one"}));
    EXPECT_FLOAT_EQ(probes_[0]->lastDt, 0.5f);
}

TEST_F(SchedulerTest, RegisteringRetainsAndRemovingReleases)
{
    Probe* p = probe("p");
    scheduler->scheduleUpdate(p, 0, false);
    scheduler->scheduleCallback(tickA, p, 0.0f, false);
    EXPECT_EQ(p->referenceCount(), 3u);
    scheduler->scheduleUpdate(p, 5, false); // already registered: no second reference
    EXPECT_EQ(p->referenceCount(), 3u);
    scheduler->unscheduleUpdate(p);
    EXPECT_EQ(p->referenceCount(), 2u);
    scheduler->unscheduleCallback(tickA, p);
    EXPECT_EQ(p->referenceCount(), 1u);
    EXPECT_EQ(scheduler->timerCount(p), 0u);
}

TEST_F(SchedulerTest, UnschedulingItsOwnUpdateTakesEffectAtTheEndOfThePass)
{
    Probe* self = probe("self");
    Probe* later = probe("later");
    Probe* victim = probe("victim");
    scheduler->scheduleUpdate(self, 0, false);
    scheduler->scheduleUpdate(later, 0, false);
    scheduler->scheduleUpdate(victim, 0, false);
    self->onUpdate = [&] { scheduler->unscheduleUpdate(self); };
    later->onUpdate = [&] { scheduler->unscheduleUpdate(victim); }; // victim is not called
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"self", "later"}));
    EXPECT_FALSE(scheduler->hasUpdate(self));
    EXPECT_EQ(self->referenceCount(), 1u);
    EXPECT_EQ(victim->referenceCount(), 1u);

    log.clear();
    // later still tries to unschedule victim in this pass, which must do nothing now that it is
    // gone.
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"later"}));
}

TEST_F(SchedulerTest, RescheduleDuringThePassRevivesTheEntryWithItsOldPriority)
{
    Probe* a = probe("a");
    Probe* b = probe("b");
    scheduler->scheduleUpdate(a, 2, false);
    scheduler->scheduleUpdate(b, 1, false);
    // The hook removes and registers a again within one pass. Had the -7 counted, the second pass
    // would run a before b; with its old 2 it stays behind b, which has 1.
    a->onUpdate = [&] {
        scheduler->unscheduleUpdate(a);
        scheduler->scheduleUpdate(a, -7, false); // the old entry (priority 2) comes back
    };
    scheduler->update(0.1f);
    log.clear();
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

struct TimerCase {
    const char* name;
    float interval;
    // Counts the calls after the first: 2 gives three calls, 0 gives one.
    uint32_t repeat;
    // Takes the place of the interval for the first call. With delay 0.375, interval 0.25 and dt
    // 0.25, frame 1 starts the clock and frame 3 reaches 0.5 and fires with it; the 0.125 left
    // over grows to 0.375 in frame 4, which fires again.
    float delay;
    float dt;
    int frames;
    std::vector<int> fireFrames;    // 1-based frames in which the callback runs
    std::vector<float> elapsedSeen; // what the callback receives
};

// dt values are powers of two so that the sums are exact.
const TimerCase timerCases[] = {
    {"interval 0.5, repeat 2: the first pass only starts the clock",
     0.5f,
     2,
     0.0f,
     0.125f,
     20,
     {5, 9, 13},
     {0.5f, 0.5f, 0.5f}},
    {"repeat 0 fires once", 0.25f, 0, 0.0f, 0.125f, 10, {3}, {0.25f}},
    {"delay first, then every interval", 0.25f, 1, 0.375f, 0.125f, 12, {4, 6}, {0.375f, 0.25f}},
    {"the remainder beyond the delay carries over", 0.25f, 1, 0.375f, 0.25f, 12, {3, 4}, {0.5f, 0.375f}},
    {"interval 0 forever: every frame after the first",
     0.0f,
     Scheduler::repeatForever,
     0.0f,
     0.125f,
     4,
     {2, 3, 4},
     {0.125f, 0.125f, 0.125f}},
    {"a large dt fires once per frame, never twice",
     0.125f,
     Scheduler::repeatForever,
     0.0f,
     1.0f,
     3,
     {2, 3},
     {1.0f, 1.0f}},
};

TEST_F(SchedulerTest, TimersFireByIntervalRepeatAndDelay)
{
    for (const TimerCase& c : timerCases) {
        SCOPED_TRACE(c.name);
        Probe* p = probe("t");
        scheduler->scheduleCallback(tickA, p, c.interval, c.repeat, c.delay, false);
        std::vector<int> fired;
        for (int frame = 1; frame <= c.frames; ++frame) {
            // Comparing sizes tells only that a frame fired. Two calls in one frame would show
            // when received is compared with elapsedSeen.
            const std::size_t before = p->received.size();
            scheduler->update(c.dt);
            if (p->received.size() != before)
                fired.push_back(frame);
        }
        EXPECT_EQ(fired, c.fireFrames);
        EXPECT_EQ(p->received, c.elapsedSeen);
        const bool finite = c.repeat != Scheduler::repeatForever;
        EXPECT_EQ(scheduler->isScheduled(tickA, p), !finite) << "a used-up timer is removed";
        // The cases share one scheduler, so a timer that repeats forever has to be removed before
        // the next case.
        scheduler->unscheduleAllForTarget(p);
    }
}

TEST_F(SchedulerTest, SchedulingTheSameCallbackAgainChangesOnlyTheInterval)
{
    Probe* p = probe("p");
    scheduler->scheduleCallback(tickA, p, 1.0f, 0, 0.0f, false);
    scheduler->update(0.0f); // started
    scheduler->update(0.25f);
    scheduler->scheduleCallback(tickA, p, 0.5f, 5, 0.0f, false); // repeat 5 ignored
    EXPECT_EQ(scheduler->timerCount(p), 1u);
    scheduler->update(0.25f); // elapsed kept: 0.5 reaches the new interval
    EXPECT_EQ(p->received, (std::vector<float>{0.5f}));
    EXPECT_FALSE(scheduler->isScheduled(tickA, p)) << "repeat stayed 0";
}

TEST_F(SchedulerTest, ATimerRemovingItselfDoesNotSkipTheNextTimerOfItsTarget)
{
    Probe* p = probe("p");
    for (vn::ScheduleSelector s : {tickA, tickB, tickC})
        scheduler->scheduleCallback(s, p, 0.0f, false);
    scheduler->update(0.0f);
    // Removing index 0 moves B and C down by one while the pass is at that index, so B would be
    // missed if the loop simply stepped on.
    p->onA = [&] { scheduler->unscheduleCallback(tickA, p); };
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"pA", "pB", "pC"}));

    log.clear();
    p->onC = [&] { scheduler->unscheduleCallback(tickB, p); }; // an earlier index
    scheduler->scheduleCallback(tickA, p, 0.0f, false);        // appended behind C
    scheduler->update(0.1f);
    // A is new (starts its clock); B ran before C removed it.
    EXPECT_EQ(log, (std::vector<std::string>{"pB", "pC"}));
    log.clear();
    // The last pass removed B from below the running C, which moved the new A from index 2 to 1.
    // Had A been passed over there, this pass would only start its clock and pA would be missing.
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"pC", "pA"}));
}

TEST_F(SchedulerTest, RemovingEverythingOfTheRunningTargetFromItsTimerIsSafe)
{
    Probe* p = probe("p");
    Probe* q = probe("q");
    scheduler->scheduleCallback(tickA, p, 0.0f, false);
    scheduler->scheduleCallback(tickB, p, 0.0f, false);
    scheduler->scheduleUpdate(p, 0, false);
    scheduler->scheduleCallback(tickA, q, 0.0f, false);
    scheduler->update(0.0f);
    log.clear();
    p->onA = [&] { scheduler->unscheduleAllForTarget(p); };
    scheduler->update(0.1f);
    // The entry p comes from the update, which runs before the timers. pA then removes everything
    // of its own target in mid-pass: pB must not run, and the pass must still go on to q.
    EXPECT_EQ(log, (std::vector<std::string>{"p", "pA", "qA"}));
    EXPECT_EQ(p->referenceCount(), 1u);
    EXPECT_FALSE(scheduler->hasUpdate(p));
}

TEST_F(SchedulerTest, ATimerCallbackMayUnscheduleAnotherTarget)
{
    Probe* p = probe("p");
    Probe* q = probe("q");
    scheduler->scheduleCallback(tickA, p, 0.0f, false);
    scheduler->scheduleCallback(tickA, q, 0.0f, false);
    scheduler->update(0.0f);
    // q comes after p in the pass, so it is removed before its turn and may not be called in the
    // same pass.
    p->onA = [&] { scheduler->unscheduleAllForTarget(q); };
    scheduler->update(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"pA"}));
    EXPECT_EQ(q->referenceCount(), 1u);
}

TEST_F(SchedulerTest, APausedTargetIsSkippedAndItsTimersDoNotAdvance)
{
    Probe* p = probe("p");
    scheduler->scheduleUpdate(p, 0, false);
    scheduler->scheduleCallback(tickA, p, 0.25f, false);
    scheduler->update(0.0f);
    scheduler->pauseTarget(p);
    EXPECT_TRUE(scheduler->isTargetPaused(p));
    log.clear();
    // These four passes add up to 0.5, twice the interval, so a clock that ran on during the pause
    // would make tickA fire too early after resuming.
    for (int i = 0; i < 4; ++i)
        scheduler->update(0.125f);
    EXPECT_TRUE(log.empty());
    scheduler->resumeTarget(p);
    scheduler->update(0.125f);
    EXPECT_EQ(log, (std::vector<std::string>{"p"})) << "0.125 of 0.25 after the pause";
    scheduler->update(0.125f);
    EXPECT_EQ(p->received, (std::vector<float>{0.25f}));
}

TEST_F(SchedulerTest, ANewTargetStartsPausedWhenAskedAndAKnownOneKeepsItsState)
{
    Probe* p = probe("p");
    scheduler->scheduleCallback(tickA, p, 0.0f, true);
    scheduler->scheduleCallback(tickB, p, 0.0f, false); // the record stays paused
    // The first pass would only start the clocks; the later ones would call both timers if the
    // target were running.
    for (int i = 0; i < 3; ++i)
        scheduler->update(0.1f);
    EXPECT_TRUE(log.empty());
}

TEST_F(SchedulerTest, UnscheduleAllAtOrAboveKeepsLowerPriorities)
{
    Probe* low = probe("low");
    Probe* zero = probe("zero");
    Probe* high = probe("high");
    Probe* timed = probe("timed");
    scheduler->scheduleUpdate(low, -3, false);
    scheduler->scheduleUpdate(zero, 0, false);
    scheduler->scheduleUpdate(high, 4, false);
    // A timer is scheduled without a priority, yet it is removed along with the updates at 0 and
    // above.
    scheduler->scheduleCallback(tickA, timed, 0.0f, false);
    scheduler->unscheduleAllAtOrAbove(0);
    EXPECT_TRUE(scheduler->hasUpdate(low));
    EXPECT_FALSE(scheduler->hasUpdate(zero));
    EXPECT_FALSE(scheduler->hasUpdate(high));
    EXPECT_EQ(scheduler->timerCount(timed), 0u);
    scheduler->unscheduleAll();
    EXPECT_FALSE(scheduler->hasUpdate(low));
}

TEST_F(SchedulerTest, BadArgumentsAreIgnored)
{
    vn::ScopedLogCapture capture;
    Probe* p = probe("p");
    scheduler->scheduleCallback(nullptr, p, 0.0f, false);
    scheduler->scheduleUpdate(nullptr, 0, false);
    scheduler->unscheduleCallback(tickA, nullptr);
    scheduler->unscheduleCallback(tickA, p);
    scheduler->unscheduleUpdate(p);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->pauseTarget(nullptr);
    scheduler->update(0.1f);
    EXPECT_EQ(scheduler->timerCount(p), 0u);
    EXPECT_TRUE(capture.contains("Scheduler: scheduleCallback needs a callback and a target"));
    EXPECT_TRUE(capture.contains("Scheduler: scheduleUpdate needs a target"));
}

TEST_F(SchedulerTest, TimeScaleMultipliesTheDelta)
{
    Probe* p = probe("p");
    scheduler->scheduleUpdate(p, 0, false);
    scheduler->setTimeScale(2.0f);
    scheduler->update(0.25f);
    EXPECT_FLOAT_EQ(p->lastDt, 0.5f);
}

TEST_F(SchedulerTest, APassOverTenThousandUpdatingTargetsAllocatesNothing)
{
    constexpr int targets = 10000;
    std::vector<RefPtr<Probe>> many;
    many.reserve(targets);
    for (int i = 0; i < targets; ++i) {
        // With no log, no hooks and an empty name the probe itself allocates nothing when called,
        // so what is counted comes from the scheduler.
        many.push_back(RefPtr<Probe>::adopt(new Probe("", nullptr)));
        scheduler->scheduleUpdate(many.back().get(), (i % 3) - 1, false);
    }
    scheduler->update(0.016f); // warm-up

    allocationCount = 0;
    countingAllocations = true;
    scheduler->update(0.016f);
    // Switched off before the checks, which may allocate on their own.
    countingAllocations = false;
    EXPECT_EQ(allocationCount.load(), 0u);
    EXPECT_FLOAT_EQ(many[9999]->lastDt, 0.016f);
    scheduler->unscheduleAll();
}

} // namespace
