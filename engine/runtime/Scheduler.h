// vn::Scheduler: calls code once per frame or at intervals. The director owns one and
// advances it once per drawn frame with the frame's delta time. Two kinds of registration:
// per-frame updates (the target's virtual update(dt), ordered by priority) and timers (a
// member function of the target with an interval, a repeat count and a delay, see Timer.h).
// Registering retains the target; removing the registration releases it. Main thread only.
//
//     scheduler->scheduleUpdate(node, 0, false);          // node->update(dt) every frame
//     scheduler->scheduleCallback(VN_SCHEDULE_SELECTOR(HelloWorld::tick), layer,
//                                 0.5f, 2, 0.0f, false);  // three calls, 0.5 s apart
//     scheduler->unscheduleAllForTarget(layer);
//     scheduler->update(dt);                              // the director's frame does this
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/runtime/Object.h"
#include "engine/runtime/Timer.h"

namespace vn {

class Scheduler : public Object {
public:
    // All bits set but the lowest: the repeat count that never runs out.
    static constexpr uint32_t repeatForever = Timer::repeatForever;
    static constexpr int32_t lowestPriority = INT32_MIN; // the action manager's slot
    static constexpr std::size_t reservedTimersPerTarget = 10;

    static Scheduler* create(); // autoreleased
    Scheduler();
    ~Scheduler() override; // unscheduleAll(): releases every registered target

    float timeScale() const { return timeScale_; }
    void setTimeScale(float scale) { timeScale_ = scale; }

    // A timer calling callback on target every `interval` seconds (0: every frame), first
    // after `delay`, repeat + 1 times in all (repeatForever: until removed). When the same
    // target already has a timer with this callback only its interval changes. A new
    // target starts paused or not as `paused` says; a known one keeps its own state.
    void scheduleCallback(ScheduleSelector callback, Object* target, float interval, uint32_t repeat,
                          float delay, bool paused);
    void scheduleCallback(ScheduleSelector callback, Object* target, float interval, bool paused);

    // target->update(dt) every frame. Lower priorities run first: the negative ones in
    // ascending order, then priority 0 in registration order, then the positive ones. A
    // target that is already registered keeps its entry (a pending removal is undone).
    void scheduleUpdate(Object* target, int32_t priority, bool paused);

    void unscheduleCallback(ScheduleSelector callback, Object* target);
    void unscheduleUpdate(Object* target);
    void unscheduleAllForTarget(Object* target);
    void unscheduleAllAtOrAbove(int32_t minPriority);
    void unscheduleAll(); // every timer and every update, whatever its priority

    void pauseTarget(Object* target);
    void resumeTarget(Object* target);
    bool isTargetPaused(Object* target) const;

    bool isScheduled(ScheduleSelector callback, Object* target) const;
    bool hasUpdate(Object* target) const;
    // Number of timers registered for the target (0 when it has no timer record).
    std::size_t timerCount(Object* target) const;

    // The update pass: per-frame updates (negative, zero, positive priorities), then the
    // timers of every target in registration order. Makes no heap allocation.
    void update(float dt) override;

private:
    struct UpdateEntry {
        UpdateEntry* prev = nullptr;
        UpdateEntry* next = nullptr;
        Object* target = nullptr;
        int32_t priority = 0;
        bool paused = false;
        bool markedForDeletion = false;
    };
    struct UpdateList {
        UpdateEntry* head = nullptr;
        UpdateEntry* tail = nullptr;
    };
    struct UpdateRecord {
        UpdateList* list = nullptr;
        std::unique_ptr<UpdateEntry> entry;
        Object* target = nullptr; // retained while the record exists
    };
    struct TimerRecord {
        Object* target = nullptr; // retained while the record exists
        std::vector<RefPtr<Timer>> timers;
        int32_t timerIndex = 0;
        Timer* currentTimer = nullptr;
        bool currentTimerSalvaged = false;
        bool paused = false;
    };
    using TimerRecords = std::list<TimerRecord>; // insertion order; erase keeps other iterators

    void appendUpdate(UpdateList& list, Object* target, int32_t priority, bool paused);
    void insertUpdateByPriority(UpdateList& list, Object* target, int32_t priority, bool paused);
    void addUpdateRecord(UpdateList& list, std::unique_ptr<UpdateEntry> entry);
    void removeUpdateEntry(UpdateEntry* entry);
    void removeMarkedEntries(UpdateList& list);
    void removeTimerAt(TimerRecord& record, std::size_t index);
    void removeTimerRecord(TimerRecords::iterator it);
    void removeAllTimers(TimerRecords::iterator it);
    void walkUpdates(const UpdateList& list, float dt);

    float timeScale_ = 1.0f;
    UpdateList updatesNegative_;
    UpdateList updatesZero_;
    UpdateList updatesPositive_;
    std::unordered_map<Object*, UpdateRecord> updateTable_;
    TimerRecords timerRecords_;
    std::unordered_map<Object*, TimerRecords::iterator> timerTable_;
    TimerRecord* currentTimerRecord_ = nullptr;
    bool currentRecordSalvaged_ = false;
    bool updateTableLocked_ = false;
};

} // namespace vn
