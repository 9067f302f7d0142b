/*
 * Calls objects back over time, either once per frame by priority or through interval timers. Each
 * target with timers has one TimerRecord, and each target with a per-frame update has one entry in
 * the negative, zero or positive list; tables find both by target, and each holds its own retain
 * on it. update runs the three lists in that order, then the timers, then removes entries marked
 * meanwhile. Callbacks may schedule and unschedule during this pass, so removal is put off for
 * whatever the pass is still using.
 */
#include "engine/runtime/Scheduler.h"

#include <iterator>

#include "engine/runtime/Log.h"

namespace vn {

Scheduler* Scheduler::create()
{
    return createAutoreleased<Scheduler>([](Scheduler*) { return true; });
}

Scheduler::Scheduler() = default;

Scheduler::~Scheduler()
{
    // Gives back the retains held on the targets of remaining timers and updates.
    unscheduleAll();
}

// ---------------------------------------------------------------------------------------
// Timers

void Scheduler::scheduleCallback(ScheduleSelector callback, Object* target, float interval, uint32_t repeat,
                                 float delay, bool paused)
{
    if (!callback || !target) {
        engineLog("Scheduler: scheduleCallback needs a callback and a target");
        return;
    }
    auto found = timerTable_.find(target);
    TimerRecords::iterator it;
    if (found == timerTable_.end()) {
        TimerRecord record;
        record.target = target;
        record.paused = paused;
        record.timers.reserve(reservedTimersPerTarget);
        // One retain per record, however many timers it gets; removeTimerRecord gives it back.
        target->retain();
        it = timerRecords_.insert(timerRecords_.end(), std::move(record));
        // The table keeps an iterator into timerRecords_, so that container must keep iterators
        // valid when other records come and go.
        timerTable_.emplace(target, it);
    } else {
        // A known target keeps its record's paused flag; the paused argument counts only when the
        // record is created.
        it = found->second;
    }

    TimerRecord& record = *it;
    for (const RefPtr<Timer>& timer : record.timers) {
        // A target has at most one timer per callback. Scheduling it again changes only the
        // interval; the new repeat and delay are not used.
        if (timer->callback() == callback) {
            timer->setInterval(interval);
            return;
        }
    }
    // This can move the vector's storage while a callback of this record runs. The pass copes
    // because it indexes the vector anew on each turn and holds a pointer to the Timer, not to the
    // element.
    if (record.timers.size() == record.timers.capacity())
        record.timers.reserve(record.timers.capacity() * 2);
    record.timers.push_back(RefPtr<Timer>::adopt(new Timer(this, target, callback, interval, repeat, delay)));
}

void Scheduler::scheduleCallback(ScheduleSelector callback, Object* target, float interval, bool paused)
{
    scheduleCallback(callback, target, interval, repeatForever, 0.0f, paused);
}

// Keeps a running pass in step. With timers A, B, C and B running at index 1, removing A or B
// lowers timerIndex to 0 and the increment leads to C; removing C changes nothing. Removing the
// running timer at index 0 gives -1, so the index must be signed.
void Scheduler::removeTimerAt(TimerRecord& record, std::size_t index)
{
    Timer* timer = record.timers[index].get();
    if (timer == record.currentTimer && !record.currentTimerSalvaged) {
        // Removed while it runs: keep it alive until its update returns.
        timer->retain();
        record.currentTimerSalvaged = true;
    }
    record.timers.erase(record.timers.begin() + static_cast<std::ptrdiff_t>(index));
    if (static_cast<int32_t>(index) <= record.timerIndex)
        --record.timerIndex; // the pass's next increment lands on the timer that followed
}

void Scheduler::removeTimerRecord(TimerRecords::iterator it)
{
    // The target is read before the record is erased and released last: the release may destroy
    // it, and by then neither the table nor the list refers to it.
    Object* target = it->target;
    timerTable_.erase(target);
    timerRecords_.erase(it);
    target->release();
}

void Scheduler::removeAllTimers(TimerRecords::iterator it)
{
    TimerRecord& record = *it;
    // Clearing the vector could destroy the timer whose update is on the call stack. The extra
    // retain is given back by update, and the flag keeps it from being taken twice.
    if (record.currentTimer && !record.currentTimerSalvaged) {
        for (const RefPtr<Timer>& timer : record.timers) {
            if (timer.get() == record.currentTimer) {
                record.currentTimer->retain();
                record.currentTimerSalvaged = true;
                break;
            }
        }
    }
    record.timers.clear();
    // update still holds a reference to the current record, so it is only flagged here and erased
    // once its timers are done.
    if (&record == currentTimerRecord_)
        currentRecordSalvaged_ = true;
    else
        removeTimerRecord(it);
}

void Scheduler::unscheduleCallback(ScheduleSelector callback, Object* target)
{
    if (!callback || !target)
        return;
    auto found = timerTable_.find(target);
    if (found == timerTable_.end())
        return;
    TimerRecords::iterator it = found->second;
    TimerRecord& record = *it;
    for (std::size_t i = 0; i < record.timers.size(); ++i) {
        if (record.timers[i]->callback() != callback)
            continue;
        removeTimerAt(record, i);
        // An emptied record goes at once, unless the pass is inside it; then update removes it.
        if (record.timers.empty()) {
            if (&record == currentTimerRecord_)
                currentRecordSalvaged_ = true;
            else
                removeTimerRecord(it);
        }
        return;
    }
}

// ---------------------------------------------------------------------------------------
// Per-frame updates

void Scheduler::addUpdateRecord(UpdateList& list, std::unique_ptr<UpdateEntry> entry)
{
    Object* target = entry->target;
    UpdateRecord record;
    record.list = &list;
    record.entry = std::move(entry);
    record.target = target;
    target->retain();
    updateTable_.emplace(target, std::move(record));
}

void Scheduler::appendUpdate(UpdateList& list, Object* target, int32_t priority, bool paused)
{
    auto entry = std::make_unique<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->prev = list.tail;
    if (list.tail)
        list.tail->next = entry.get();
    else
        list.head = entry.get();
    list.tail = entry.get();
    addUpdateRecord(list, std::move(entry));
}

void Scheduler::insertUpdateByPriority(UpdateList& list, Object* target, int32_t priority, bool paused)
{
    // Finds the first entry with a greater priority, so equal priorities run in the order they
    // were scheduled: adding 3 to 1, 3, 7 puts it between the old 3 and the 7.
    UpdateEntry* before = list.head;
    while (before && before->priority <= priority)
        before = before->next;
    // No greater priority, or an empty list: the entry goes to the tail.
    if (!before) {
        appendUpdate(list, target, priority, paused);
        return;
    }
    auto entry = std::make_unique<UpdateEntry>();
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    entry->next = before;
    entry->prev = before->prev;
    if (before->prev)
        before->prev->next = entry.get();
    else
        list.head = entry.get();
    before->prev = entry.get();
    addUpdateRecord(list, std::move(entry));
}

void Scheduler::scheduleUpdate(Object* target, int32_t priority, bool paused)
{
    if (!target) {
        engineLog("Scheduler: scheduleUpdate needs a target");
        return;
    }
    auto found = updateTable_.find(target);
    if (found != updateTable_.end()) {
        // Keeps its old priority, list and paused flag; a pending removal is undone.
        found->second.entry->markedForDeletion = false;
        return;
    }
    // Zero-priority entries need no search, as they run in the order they were added.
    if (priority == 0)
        appendUpdate(updatesZero_, target, priority, paused);
    else if (priority < 0)
        insertUpdateByPriority(updatesNegative_, target, priority, paused);
    else
        insertUpdateByPriority(updatesPositive_, target, priority, paused);
}

void Scheduler::removeUpdateEntry(UpdateEntry* entry)
{
    auto found = updateTable_.find(entry->target);
    if (found == updateTable_.end())
        return;
    // The table record remembers which list the entry is in, so its head or tail can be corrected
    // when the entry is at an end.
    UpdateList& list = *found->second.list;
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        list.head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        list.tail = entry->prev;
    // Copied out because the erase frees the record and the entry; the release comes last, as it
    // may destroy the target.
    Object* target = found->second.target;
    updateTable_.erase(found); // frees the entry
    target->release();
}

void Scheduler::unscheduleUpdate(Object* target)
{
    if (!target)
        return;
    auto found = updateTable_.find(target);
    if (found == updateTable_.end())
        return;
    // The lock is held for the whole of update, timers included, so an unschedule from a timer
    // callback is put off as well.
    if (updateTableLocked_)
        found->second.entry->markedForDeletion = true; // the pass removes it at its end
    else
        removeUpdateEntry(found->second.entry.get());
}

// ---------------------------------------------------------------------------------------
// Both kinds

void Scheduler::unscheduleAllForTarget(Object* target)
{
    if (!target)
        return;
    auto found = timerTable_.find(target);
    if (found != timerTable_.end())
        removeAllTimers(found->second);
    // The target may already have lost its timer retain, but an update entry holds its own, and
    // without an entry the pointer is only looked up.
    unscheduleUpdate(target);
}

void Scheduler::unscheduleAllAtOrAbove(int32_t minPriority)
{
    // Timer records carry no priority, so minPriority does not filter them: each target here loses
    // its timers and also its per-frame update. The next iterator is taken first because the
    // record may be erased.
    for (auto it = timerRecords_.begin(); it != timerRecords_.end();) {
        auto next = std::next(it);
        unscheduleAllForTarget(it->target);
        it = next;
    }
    auto unscheduleList = [this](UpdateList& list, int32_t minimum) {
        for (UpdateEntry* entry = list.head; entry;) {
            UpdateEntry* next = entry->next;
            if (entry->priority >= minimum)
                unscheduleUpdate(entry->target);
            entry = next;
        }
    };
    // Lists wholly below the minimum are skipped. A minimum of 5 touches only positive entries
    // from 5 up; a minimum of -3 takes -3 to -1 and both other lists.
    if (minPriority < 0)
        unscheduleList(updatesNegative_, minPriority);
    if (minPriority <= 0)
        unscheduleList(updatesZero_, minPriority);
    unscheduleList(updatesPositive_, minPriority);
}

void Scheduler::unscheduleAll()
{
    unscheduleAllAtOrAbove(lowestPriority);
}

void Scheduler::pauseTarget(Object* target)
{
    if (!target)
        return;
    if (auto found = timerTable_.find(target); found != timerTable_.end())
        found->second->paused = true;
    if (auto found = updateTable_.find(target); found != updateTable_.end())
        found->second.entry->paused = true;
}

void Scheduler::resumeTarget(Object* target)
{
    if (!target)
        return;
    if (auto found = timerTable_.find(target); found != timerTable_.end())
        found->second->paused = false;
    if (auto found = updateTable_.find(target); found != updateTable_.end())
        found->second.entry->paused = false;
}

// The timer record answers first, and the update entry only when there is none. The two flags can
// differ, since each is set from the paused argument of its own schedule call.
bool Scheduler::isTargetPaused(Object* target) const
{
    if (auto found = timerTable_.find(target); found != timerTable_.end())
        return found->second->paused;
    if (auto found = updateTable_.find(target); found != updateTable_.end())
        return found->second.entry->paused;
    return false;
}

bool Scheduler::isScheduled(ScheduleSelector callback, Object* target) const
{
    auto found = timerTable_.find(target);
    if (found == timerTable_.end())
        return false;
    for (const RefPtr<Timer>& timer : found->second->timers) {
        if (timer->callback() == callback)
            return true;
    }
    return false;
}

bool Scheduler::hasUpdate(Object* target) const
{
    auto found = updateTable_.find(target);
    // An entry marked during the pass still exists but already counts as unscheduled.
    return found != updateTable_.end() && !found->second.entry->markedForDeletion;
}

std::size_t Scheduler::timerCount(Object* target) const
{
    auto found = timerTable_.find(target);
    return found == timerTable_.end() ? 0 : found->second->timers.size();
}

// ---------------------------------------------------------------------------------------
// The update pass

void Scheduler::walkUpdates(const UpdateList& list, float dt)
{
    for (UpdateEntry* entry = list.head; entry;) {
        // Taken before the call: entries are only marked during the pass, never unlinked,
        // but one may be appended behind this one.
        UpdateEntry* next = entry->next;
        // The mark is checked at the moment of the call, so an update unscheduled by an earlier
        // callback no longer runs in this pass.
        if (!entry->paused && !entry->markedForDeletion)
            entry->target->update(dt);
        entry = next;
    }
}

// Calls removeUpdateEntry directly, because unscheduleUpdate would only mark the entry again while
// update holds the lock.
void Scheduler::removeMarkedEntries(UpdateList& list)
{
    for (UpdateEntry* entry = list.head; entry;) {
        UpdateEntry* next = entry->next;
        if (entry->markedForDeletion)
            removeUpdateEntry(entry);
        entry = next;
    }
}

void Scheduler::update(float dt)
{
    updateTableLocked_ = true;
    // Scales the time for updates and timers alike: at a scale of 0.5, a frame of 0.02 seconds
    // counts as 0.01.
    if (timeScale_ != 1.0f)
        dt *= timeScale_;

    walkUpdates(updatesNegative_, dt);
    walkUpdates(updatesZero_, dt);
    walkUpdates(updatesPositive_, dt);

    for (auto it = timerRecords_.begin(); it != timerRecords_.end();) {
        TimerRecord& record = *it;
        currentTimerRecord_ = &record;
        currentRecordSalvaged_ = false;
        // Read once per record: if a callback pauses its own target, the record's remaining timers
        // still run now and stop from the next pass on.
        if (!record.paused) {
            // The count is read again on every turn: callbacks may add or remove timers.
            for (record.timerIndex = 0; record.timerIndex < static_cast<int32_t>(record.timers.size());
                 ++record.timerIndex) {
                record.currentTimer = record.timers[static_cast<std::size_t>(record.timerIndex)].get();
                record.currentTimerSalvaged = false;
                record.currentTimer->update(dt);
                // Gives back the retain taken when the timer was removed during its own update.
                // This may destroy it, so the pointer is cleared next.
                if (record.currentTimerSalvaged)
                    record.currentTimer->release();
                record.currentTimer = nullptr;
            }
        }
        // Taken after the callbacks, which may have erased the following record or appended a new
        // one; an appended record is reached in this same pass.
        auto next = std::next(it);
        // The flag alone is not enough: a callback may empty the record and then schedule a new
        // timer on it, and then the record stays.
        if (currentRecordSalvaged_ && record.timers.empty()) {
            // Cleared before the removal, so that nothing run by the target's release finds a
            // pointer to an erased record.
            currentTimerRecord_ = nullptr;
            removeTimerRecord(it);
        }
        it = next;
    }

    removeMarkedEntries(updatesNegative_);
    removeMarkedEntries(updatesZero_);
    removeMarkedEntries(updatesPositive_);

    updateTableLocked_ = false;
    currentTimerRecord_ = nullptr;
}

} // namespace vn
