#pragma once

#include <functional>
#include <type_traits>

#include "engine/core/Ref.h"
#include "engine/core/TimerTargetSelector.h"
#include "host/app/FunctionQueue.h"

namespace engine {

struct UpdateListEntry;
struct UpdateHashEntry;
struct TimerHashEntry;

/// Calls engine and game code from the frame loop: per-frame updates in priority order,
/// timers, and functions posted from other threads. Targets are never kept; a target unschedules
/// itself before it dies. A target that is an engine object is held for each call into it (its
/// per-frame update, its timers' turn in a tick), and the scheduler for its tick, so that a call
/// that lets go of the last other reference (a node that removes itself) runs to its end, and
/// the object goes once the call has returned.
class Scheduler : public Ref {
public:
    Scheduler();
    /// Lets go of everything, as unscheduleAllAndDropPosted does.
    ~Scheduler() override;

    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Calls selector on target every interval seconds, repeat + 1 times in all (kRepeatForever
    /// for no end), the first time after delay seconds when delay > 0. Scheduling a selector
    /// the target already has only changes that timer's interval: its repeat, its delay and the
    /// time it has run stay, and a call that asks for another repeat or delay says so in a log
    /// line.
    void schedule(ScheduleSelector selector, Ref* target, float interval, unsigned int repeat,
                  float delay, bool paused);
    void scheduleRepeatForever(ScheduleSelector selector, Ref* target, float interval, bool paused);
    void unschedule(ScheduleSelector selector, Ref* target);

    /// Calls callback with every frame's time step; smaller priorities run first, equal ones
    /// in order of registration. A target has at most one per-frame update: scheduling it again
    /// replaces its callback and its paused flag (and takes back an unschedule of the same tick),
    /// keeping its place among equal priorities. A new priority moves it there, except during a
    /// tick: a priority change asked for from a per-frame update or a timer is refused with a log
    /// line, and the new callback keeps the old priority. A callback replaced during a tick is not
    /// called again; the new one is called from the next tick on, or in this tick when the walk
    /// has not yet reached the replaced one.
    /// The target is only a key here: what the callback reaches is the callback's own affair.
    void schedulePerFrame(const std::function<void(float)>& callback, void* target, int priority,
                          bool paused);
    /// A per-frame update that calls target->update(dt), holding the target across each call
    /// when it is an engine object.
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused) {
        Ref* held = nullptr;
        if constexpr (std::is_base_of<Ref, T>::value) {
            held = target;
        }
        addPerFrame([target](float dt) { target->update(dt); }, target, held, priority, paused);
    }
    void unscheduleUpdate(void* target);

    /// Removes every timer and the per-frame update of target.
    void unscheduleAllForTarget(void* target);
    /// Removes every timer and every per-frame update with a priority of at least
    /// minPriority.
    void unscheduleAllWithMinPriority(int minPriority);
    void unscheduleAll();
    /// Removes every timer and per-frame update and drops, with a log line, the posted
    /// functions that have not run: everything the scheduler holds. Nodes hold their scheduler
    /// in turn, so an owner that goes calls this rather than leave the scheduler and the nodes
    /// its callbacks hold holding one another.
    void unscheduleAllAndDropPosted();

    /// A paused target's timers and per-frame update stand still; its timers keep their
    /// elapsed time.
    void pauseTarget(void* target);
    void resumeTarget(void* target);

    /// Safe from any thread: function runs on the main thread during the next tick.
    void runOnMainThread(const std::function<void()>& function);

    /// One tick of the frame loop: per-frame updates, timers, then posted functions. A tick
    /// asked for from a per-frame update or a timer of the running tick is ignored. A posted
    /// function that throws leaves those posted after it for the next tick.
    void update(float dt);

private:
    friend class TimerTargetSelector;
    template <class Record, class Owner>
    friend class HeldRecord;
    struct TickGuard;

    /// schedulePerFrame with the engine object that each call holds, or null for none.
    void addPerFrame(const std::function<void(float)>& callback, void* target, Ref* held,
                     int priority, bool paused);
    void cancelTimer(Timer* timer, Ref* target);
    void removeTimerAt(TimerHashEntry* entry, int index);
    /// Removes every timer of entry, which its target's removal of all found.
    void removeAllTimersOf(TimerHashEntry* entry);
    /// Removes an entry left without timers once nothing holds it.
    void deleteIfEmpty(TimerHashEntry* entry);
    void removeTimerEntry(TimerHashEntry* entry);
    /// Pauses or resumes both the timers and the per-frame update of the target.
    void setTargetPaused(void* target, bool paused);
    /// A second per-frame update of a target asked for while a tick walks the lists.
    void replaceDuringTick(UpdateHashEntry* record, const std::function<void(float)>& callback,
                           Ref* held, int priority, bool paused);
    /// The list that holds the per-frame updates of that priority.
    UpdateListEntry** listFor(int priority);
    /// Links the entry before the first of the list with a greater priority.
    static void insertByPriority(UpdateListEntry** list, UpdateListEntry* entry);
    void addUpdateHashEntry(UpdateListEntry* entry);
    void removeUpdateEntry(UpdateListEntry* entry);
    /// Takes the entry out of its list and the table, leaving it to the caller to delete.
    void unlinkUpdateEntry(UpdateListEntry* entry);

    float _timeScale = 1.0f;
    UpdateListEntry* _updatesNegList = nullptr;
    UpdateListEntry* _updates0List = nullptr;
    UpdateListEntry* _updatesPosList = nullptr;
    UpdateHashEntry* _hashForUpdates = nullptr;
    TimerHashEntry* _hashForTimers = nullptr;
    bool _updateHashLocked = false;
    host::FunctionQueue _functionsToPerform;
};

}  // namespace engine
