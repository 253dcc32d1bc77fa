#include "engine/core/Scheduler.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

#include "engine/core/HeldRecord.h"
#include "engine/core/Log.h"
#include "engine/core/RefArray.h"
#include "engine/core/RefPtr.h"

// Running out of memory inside the scheduler's tables leaves no sane way to go on.
#define uthash_fatal(msg) exit(-1)
#include <uthash.h>
#include <utlist.h>

namespace engine {

struct UpdateListEntry {
    UpdateListEntry* prev;
    UpdateListEntry* next;
    std::function<void(float)> callback;
    void* target;
    /// The target as the engine object that each call holds; null when the target is only a key.
    Ref* held;
    int priority;
    bool paused;
    bool markedForDeletion;
};

struct UpdateHashEntry {
    UpdateListEntry* entry;
    void* target;
    UT_hash_handle hh;
};

struct TimerHashEntry {
    RefArray* timers;
    /// The table's key: its bytes are the target's address, as the lookups compare them.
    Ref* target;
    int timerIndex;
    Timer* currentTimer;
    bool currentTimerSalvaged;
    bool paused;
    /// The walks and removals that stand on the entry, or go to it next: emptied meanwhile, the
    /// entry stays in the table until the last of them lets go of it.
    int holds;
    UT_hash_handle hh;
};

namespace {

using Hold = HeldRecord<TimerHashEntry, Scheduler>;

constexpr int kTimerArrayCapacity = 10;
constexpr std::size_t kPostedFunctionsCapacity = 30;

// Hash records hold nothing but plain fields, so they are born zeroed.
template <class T>
T* allocateRecord() {
    void* memory = calloc(1, sizeof(T));
    if (memory == nullptr) {
        uthash_fatal("out of memory");
    }
    return static_cast<T*>(memory);
}

TimerTargetSelector* timerAt(const TimerHashEntry* entry, int index) {
    // Every timer the scheduler stores is made by schedule, as a TimerTargetSelector.
    return static_cast<TimerTargetSelector*>(entry->timers->arr[index]);
}

/// One timer's step: it is the entry's current timer until the step is over, however it ends. A
/// timer removed during its own step was kept alive for it, and goes now.
class TimerStep {
public:
    TimerStep(TimerHashEntry* entry, Timer* timer) : _entry(entry) {
        entry->currentTimer = timer;
        entry->currentTimerSalvaged = false;
    }
    TimerStep(const TimerStep&) = delete;
    TimerStep& operator=(const TimerStep&) = delete;
    ~TimerStep() {
        Timer* timer = std::exchange(_entry->currentTimer, nullptr);
        if (_entry->currentTimerSalvaged) {
            timer->release();
        }
    }

private:
    TimerHashEntry* const _entry;
};

}  // namespace

/// A tick's bookkeeping: the per-frame updates removed during the tick go at its end, and later
/// ticks are taken again, also when a callback throws out of this one.
struct Scheduler::TickGuard {
    explicit TickGuard(Scheduler& scheduler) : scheduler(scheduler) {
        scheduler._updateHashLocked = true;
    }
    TickGuard(const TickGuard&) = delete;
    TickGuard& operator=(const TickGuard&) = delete;
    ~TickGuard() {
        // Still locked: the end of a removed callback's captures may unschedule more, which is
        // then only marked, so that the walk's successor stays valid.
        UpdateListEntry* entry = nullptr;
        UpdateListEntry* next = nullptr;
        for (UpdateListEntry** list :
             {&scheduler._updatesNegList, &scheduler._updates0List, &scheduler._updatesPosList}) {
            DL_FOREACH_SAFE(*list, entry, next) {
                if (entry->markedForDeletion) {
                    scheduler.removeUpdateEntry(entry);
                }
            }
        }
        scheduler._updateHashLocked = false;
    }
    Scheduler& scheduler;
};

Scheduler::Scheduler() : _functionsToPerform(kPostedFunctionsCapacity) {}

Scheduler::~Scheduler() {
    unscheduleAllAndDropPosted();
}

void Scheduler::unscheduleAllAndDropPosted() {
    unscheduleAll();
    const std::size_t dropped = _functionsToPerform.dropWaiting();
    if (dropped > 0) {
        logMessage("Scheduler: %zu functions posted for the main thread are dropped unrun",
                   dropped);
    }
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval,
                         unsigned int repeat, float delay, bool paused) {
    void* key = target;
    TimerHashEntry* entry = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, entry);
    if (entry == nullptr) {
        entry = allocateRecord<TimerHashEntry>();
        entry->target = target;
        HASH_ADD_PTR(_hashForTimers, target, entry);
        // Only a new entry takes the paused flag; an existing one keeps its target's state.
        entry->paused = paused;
    }

    if (entry->timers == nullptr) {
        entry->timers = refArrayNew(kTimerArrayCapacity);
        if (entry->timers == nullptr) {
            logMessage("Scheduler: no memory for a timer; nothing was scheduled");
            HASH_DEL(_hashForTimers, entry);
            free(entry);
            return;
        }
    } else {
        for (int i = 0; i < entry->timers->num; ++i) {
            TimerTargetSelector* timer = timerAt(entry, i);
            if (timer->getSelector() == selector) {
                timer->setInterval(interval);
                if (timer->getRepeat() != repeat || timer->getDelay() != delay) {
                    logMessage(
                        "Scheduler::schedule: the selector is scheduled for this target already; "
                        "only its interval changes, its repeat %u and delay %g stay",
                        timer->getRepeat(), static_cast<double>(timer->getDelay()));
                }
                return;
            }
        }
        if (!refArrayEnsureExtraCapacity(entry->timers, 1)) {
            logMessage("Scheduler: no memory for a timer; nothing was scheduled");
            return;
        }
    }

    const auto timer = RefPtr<TimerTargetSelector>::adopt(
        new TimerTargetSelector(this, target, selector, interval, repeat, delay));
    refArrayAppend(entry->timers, timer.get());
}

void Scheduler::scheduleRepeatForever(ScheduleSelector selector, Ref* target, float interval,
                                      bool paused) {
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::unschedule(ScheduleSelector selector, Ref* target) {
    if (target == nullptr || selector == nullptr) {
        return;
    }
    void* key = target;
    TimerHashEntry* entry = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, entry);
    if (entry == nullptr) {
        return;
    }
    for (int i = 0; i < entry->timers->num; ++i) {
        if (timerAt(entry, i)->getSelector() == selector) {
            removeTimerAt(entry, i);
            return;
        }
    }
}

void Scheduler::cancelTimer(Timer* timer, Ref* target) {
    // The timer itself is looked up, not its selector: a finished timer whose callback
    // scheduled its selector anew must not take the new timer with it.
    void* key = target;
    TimerHashEntry* entry = nullptr;
    HASH_FIND_PTR(_hashForTimers, &key, entry);
    if (entry == nullptr) {
        return;
    }
    int index = refArrayIndexOf(entry->timers, timer);
    if (index >= 0) {
        removeTimerAt(entry, index);
    }
}

void Scheduler::removeTimerAt(TimerHashEntry* entry, int index) {
    // Held across the release, which lets go of an engine object.
    const Hold hold(*this, entry);
    Timer* timer = static_cast<Timer*>(entry->timers->arr[index]);
    // A timer removed during its own step stays alive until the step is over.
    if (timer == entry->currentTimer && !entry->currentTimerSalvaged) {
        timer->retain();
        entry->currentTimerSalvaged = true;
    }
    // Keeps the running loop from skipping the timer that moves into the freed slot; set before
    // the release, after which the entry may have changed.
    if (entry->timerIndex >= index) {
        --entry->timerIndex;
    }
    refArrayRemoveAt(entry->timers, index, true);
}

void Scheduler::deleteIfEmpty(TimerHashEntry* entry) {
    if (entry->holds == 0 && entry->timers->num == 0) {
        removeTimerEntry(entry);
    }
}

// Out of the tick's walk, whose entries rarely go.
__attribute__((noinline)) void Scheduler::removeTimerEntry(TimerHashEntry* entry) {
    // Empty, so freeing the array releases no timer.
    refArrayFree(&entry->timers);
    HASH_DEL(_hashForTimers, entry);
    free(entry);
}

void Scheduler::schedulePerFrame(const std::function<void(float)>& callback, void* target,
                                 int priority, bool paused) {
    addPerFrame(callback, target, nullptr, priority, paused);
}

void Scheduler::addPerFrame(const std::function<void(float)>& callback, void* target, Ref* held,
                            int priority, bool paused) {
    if (!callback) {
        logMessage("Scheduler: a per-frame update without a callback is ignored");
        return;
    }
    UpdateHashEntry* existing = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, existing);
    // What is replaced is taken out first and deleted last, once the new update is in place: its
    // callback's captures may end objects that schedule this target again, and that request then
    // finds the new update and wins.
    std::unique_ptr<UpdateListEntry> replaced;
    if (existing != nullptr) {
        if (_updateHashLocked) {
            replaceDuringTick(existing, callback, held, priority, paused);
            return;
        }
        if (existing->entry->priority == priority) {
            const std::function<void(float)> replacedCallback =
                std::move(existing->entry->callback);
            existing->entry->callback = callback;
            existing->entry->held = held;
            existing->entry->paused = paused;
            existing->entry->markedForDeletion = false;
            return;
        }
        replaced.reset(existing->entry);
        unlinkUpdateEntry(existing->entry);
    }

    auto* entry =
        new UpdateListEntry{nullptr, nullptr, callback, target, held, priority, paused, false};
    UpdateListEntry** list = listFor(priority);
    if (priority == 0) {
        DL_APPEND(*list, entry);
    } else {
        insertByPriority(list, entry);
    }
    addUpdateHashEntry(entry);
}

void Scheduler::replaceDuringTick(UpdateHashEntry* record,
                                  const std::function<void(float)>& callback, Ref* held,
                                  int priority, bool paused) {
    // The tick may be inside the old callback itself, so its storage is left alone: the old
    // entry is marked like a removed one, and a new entry takes its place right after it. A walk
    // that has already passed the old entry meets the new one in the next tick; one that has not
    // meets it in this tick.
    UpdateListEntry* old = record->entry;
    if (old->priority != priority) {
        logMessage(
            "Scheduler::schedulePerFrame: a priority change asked for during a tick is ignored; "
            "the update keeps priority %d",
            old->priority);
    }
    auto* entry = new UpdateListEntry{nullptr, nullptr,       callback, old->target,
                                      held,    old->priority, paused,   false};
    old->markedForDeletion = true;
    DL_APPEND_ELEM(*listFor(old->priority), old, entry);
    record->entry = entry;
}

UpdateListEntry** Scheduler::listFor(int priority) {
    if (priority == 0) {
        return &_updates0List;
    }
    return priority < 0 ? &_updatesNegList : &_updatesPosList;
}

void Scheduler::insertByPriority(UpdateListEntry** list, UpdateListEntry* entry) {
    UpdateListEntry* before = nullptr;
    for (UpdateListEntry* e = *list; e != nullptr; e = e->next) {
        if (entry->priority < e->priority) {
            before = e;
            break;
        }
    }
    if (before != nullptr) {
        DL_PREPEND_ELEM(*list, before, entry);
    } else {
        DL_APPEND(*list, entry);
    }
}

void Scheduler::addUpdateHashEntry(UpdateListEntry* entry) {
    auto* record = allocateRecord<UpdateHashEntry>();
    record->entry = entry;
    record->target = entry->target;
    HASH_ADD_PTR(_hashForUpdates, target, record);
}

void Scheduler::unscheduleUpdate(void* target) {
    if (target == nullptr) {
        return;
    }
    UpdateHashEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, record);
    if (record == nullptr) {
        return;
    }
    if (_updateHashLocked) {
        // The tick is walking the lists; the entry goes when the walk is over.
        record->entry->markedForDeletion = true;
    } else {
        removeUpdateEntry(record->entry);
    }
}

void Scheduler::removeUpdateEntry(UpdateListEntry* entry) {
    unlinkUpdateEntry(entry);
    // Deleted last: the callback's captures may be anything, even code that calls back in.
    delete entry;
}

void Scheduler::unlinkUpdateEntry(UpdateListEntry* entry) {
    DL_DELETE(*listFor(entry->priority), entry);
    // An entry replaced during a tick has already handed its record to the entry that took its
    // place.
    UpdateHashEntry* record = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &entry->target, record);
    if (record != nullptr && record->entry == entry) {
        HASH_DEL(_hashForUpdates, record);
        free(record);
    }
}

void Scheduler::unscheduleAllForTarget(void* target) {
    if (target == nullptr) {
        return;
    }
    TimerHashEntry* entry = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, entry);
    if (entry != nullptr) {
        removeAllTimersOf(entry);
    }
    unscheduleUpdate(target);
}

// Out of line, so that the common call, for a target without timers (every node's cleanup),
// takes no frame for the hold.
__attribute__((noinline)) void Scheduler::removeAllTimersOf(TimerHashEntry* entry) {
    // Held while its timers go, so that the array being emptied stays.
    const Hold hold(*this, entry);
    if (entry->currentTimer != nullptr && !entry->currentTimerSalvaged &&
        refArrayContains(entry->timers, entry->currentTimer)) {
        entry->currentTimer->retain();
        entry->currentTimerSalvaged = true;
    }
    refArrayRemoveAll(entry->timers);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority) {
    // Removing a target's per-frame update lets go of its callback's captures, whose end may
    // unschedule any target: the walk holds the entry it stands on and the one it goes to next.
    for (Hold walk(*this, _hashForTimers); walk.get() != nullptr; walk.moveToNext()) {
        unscheduleAllForTarget(walk.get()->target);
    }

    // Every entry is taken out of the lists and the table before any is deleted: deleting a
    // callback lets go of its captures, which may end nodes that unschedule their own updates,
    // and those then find nothing instead of an entry a walk still counts on. During a tick the
    // entries are only marked, and the tick deletes them.
    UpdateListEntry* taken = nullptr;
    UpdateListEntry** takenEnd = &taken;
    UpdateListEntry* entry = nullptr;
    UpdateListEntry* next = nullptr;
    for (UpdateListEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
        DL_FOREACH_SAFE(*list, entry, next) {
            if (entry->priority < minPriority) {
                continue;
            }
            if (_updateHashLocked) {
                entry->markedForDeletion = true;
            } else {
                unlinkUpdateEntry(entry);
                entry->next = nullptr;
                *takenEnd = entry;
                takenEnd = &entry->next;
            }
        }
    }
    for (; taken != nullptr; taken = next) {
        next = taken->next;
        delete taken;
    }
}

void Scheduler::unscheduleAll() {
    unscheduleAllWithMinPriority(INT_MIN);
}

void Scheduler::pauseTarget(void* target) {
    setTargetPaused(target, true);
}

void Scheduler::resumeTarget(void* target) {
    setTargetPaused(target, false);
}

void Scheduler::setTargetPaused(void* target, bool paused) {
    TimerHashEntry* timers = nullptr;
    HASH_FIND_PTR(_hashForTimers, &target, timers);
    if (timers != nullptr) {
        timers->paused = paused;
    }
    UpdateHashEntry* update = nullptr;
    HASH_FIND_PTR(_hashForUpdates, &target, update);
    if (update != nullptr) {
        update->entry->paused = paused;
    }
}

void Scheduler::runOnMainThread(const std::function<void()>& function) {
    if (!function) {
        logMessage("Scheduler: an empty function posted for the main thread is ignored");
        return;
    }
    _functionsToPerform.add(function);
}

void Scheduler::update(float dt) {
    // A tick asked for by a callback of this one would walk the lists and timers this tick is
    // inside and free the entries it is still calling.
    if (_updateHashLocked) {
        logMessage("Scheduler::update: a tick asked for from inside a tick is ignored");
        return;
    }
    // A callback may let go of the last other reference to the scheduler itself.
    const RefPtr<Scheduler> self(this);
    {
        const TickGuard tickGuard(*this);

        if (_timeScale != 1.0f) {
            dt *= _timeScale;
        }

        // Each successor is taken before the call; entries removed by a callback are only marked
        // until the walk is over, so the successor stays valid.
        UpdateListEntry* entry = nullptr;
        UpdateListEntry* next = nullptr;
        for (UpdateListEntry** list : {&_updatesNegList, &_updates0List, &_updatesPosList}) {
            DL_FOREACH_SAFE(*list, entry, next) {
                if (!entry->paused && !entry->markedForDeletion) {
                    // An update that lets go of its target's last holder (a node that removes
                    // itself) runs to its end, and the target goes after it.
                    const RefPtr<Ref> hold(entry->held);
                    entry->callback(dt);
                }
            }
        }

        // The entry whose timers run and, before it is let go of, the one after it are held, so
        // that neither is freed under the walk; an entry emptied meanwhile goes as the walk lets
        // go of it.
        for (Hold walk(*this, _hashForTimers); walk.get() != nullptr; walk.moveToNext()) {
            TimerHashEntry* const timers = walk.get();
            if (!timers->paused) {
                const RefPtr<Ref> target(timers->target);
                // The array of a held entry stays in place, even when it is emptied meanwhile.
                const RefArray* array = timers->timers;
                for (timers->timerIndex = 0; timers->timerIndex < array->num;
                     ++timers->timerIndex) {
                    const TimerStep step(timers,
                                         static_cast<Timer*>(array->arr[timers->timerIndex]));
                    timers->currentTimer->update(dt);
                }
            }
        }
    }

    _functionsToPerform.runWaiting();
}

}  // namespace engine
