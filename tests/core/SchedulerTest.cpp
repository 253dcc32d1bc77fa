#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Scheduler.h"
#include "tests/support/DestructionLog.h"
#include "tests/support/WaitUntil.h"

namespace engine {
namespace {

// A timer target whose two member functions record their calls and then run a hook.
class Probe : public Ref {
public:
    void tick(float dt) {
        ticks.push_back(dt);
        if (onTick) {
            onTick();
        }
    }
    void other(float dt) {
        others.push_back(dt);
        if (onOther) {
            onOther();
        }
    }
    // As a per-frame target, the other member function.
    void update(float dt) { other(dt); }

    std::vector<float> ticks;
    std::vector<float> others;
    std::function<void()> onTick;
    std::function<void()> onOther;
};

const ScheduleSelector kTick = static_cast<ScheduleSelector>(&Probe::tick);
const ScheduleSelector kOther = static_cast<ScheduleSelector>(&Probe::other);

// A per-frame target in the shape the template expects.
struct Updatable {
    std::vector<float> steps;
    void update(float dt) { steps.push_back(dt); }
};

// What a callback captures to run a hook as the callback ends.
struct OnEnd {
    std::function<void()> end;
    ~OnEnd() { end(); }
};

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() : scheduler(new Scheduler()) {}
    ~SchedulerTest() override { scheduler->release(); }

    void tick(float dt, int times = 1) {
        for (int i = 0; i < times; ++i) {
            scheduler->update(dt);
        }
    }

    Scheduler* scheduler;
};

struct Firing {
    int update;  // 1-based index of the update in which the timer fired
    float elapsed;
};

struct TimelineCase {
    const char* name;
    float interval;
    unsigned int repeat;
    float delay;
    float step;
    int updates;
    std::vector<Firing> firings;
};

TEST_F(SchedulerTest, TimerTimelinesFollowIntervalRepeatAndDelay) {
    const std::vector<TimelineCase> cases = {
        {"interval 0 fires on every update after arming",
         0.0f,
         kRepeatForever,
         0.0f,
         0.1f,
         4,
         {{2, 0.1f}, {3, 0.1f}, {4, 0.1f}}},
        {"surplus over the interval is dropped",
         1.0f,
         kRepeatForever,
         0.0f,
         0.4f,
         8,
         {{4, 1.2f}, {7, 1.2f}}},
        {"repeat 2 fires three times", 0.5f, 2, 0.0f, 0.5f, 8, {{2, 0.5f}, {3, 0.5f}, {4, 0.5f}}},
        {"repeat 0 with a delay fires once", 1.0f, 0, 0.5f, 0.25f, 8, {{3, 0.5f}}},
        {"the delayed firing counts as one execution",
         0.5f,
         1,
         1.0f,
         0.5f,
         8,
         {{3, 1.0f}, {4, 0.5f}}},
        {"the delay's surplus carries into the interval",
         1.0f,
         kRepeatForever,
         0.5f,
         0.4f,
         6,
         {{3, 0.8f}, {5, 1.1f}}},
    };
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* probe = new Probe();
        int update = 0;
        std::vector<int> firedAt;
        probe->onTick = [&] { firedAt.push_back(update); };
        scheduler->schedule(kTick, probe, c.interval, c.repeat, c.delay, false);
        for (update = 1; update <= c.updates; ++update) {
            scheduler->update(c.step);
        }
        ASSERT_EQ(firedAt.size(), c.firings.size());
        for (std::size_t i = 0; i < c.firings.size(); ++i) {
            EXPECT_EQ(firedAt[i], c.firings[i].update);
            EXPECT_NEAR(probe->ticks[i], c.firings[i].elapsed, 1e-5f);
        }
        scheduler->unscheduleAllForTarget(probe);
        probe->release();
    }
}

TEST_F(SchedulerTest, ExhaustedTimerIsRemovedSoRescheduleStartsAFreshTimer) {
    Probe probe;
    scheduler->schedule(kTick, &probe, 0.5f, 0, 0.0f, false);
    tick(0.5f, 3);
    ASSERT_EQ(probe.ticks.size(), 1u);

    // A fresh timer arms on its first update, which an updated old one would not.
    scheduler->schedule(kTick, &probe, 0.5f, 0, 0.0f, false);
    tick(0.5f);
    EXPECT_EQ(probe.ticks.size(), 1u);
    tick(0.5f);
    EXPECT_EQ(probe.ticks.size(), 2u);
}

TEST_F(SchedulerTest, SchedulingTheSameSelectorAgainOnlyChangesTheInterval) {
    Probe probe;
    scheduler->schedule(kTick, &probe, 1.0f, 0, 0.0f, false);
    tick(0.3f, 2);  // armed, elapsed 0.3

    // Another interval alone is taken without a word; the refused repeat and delay are told.
    testing::internal::CaptureStdout();
    scheduler->schedule(kTick, &probe, 0.9f, 0, 0.0f, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    scheduler->schedule(kTick, &probe, 0.5f, kRepeatForever, 2.0f, false);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("only its interval changes, its repeat 0 and delay 0 stay"),
              std::string::npos)
        << out;

    tick(0.3f);  // 0.6 reaches the new interval; the new delay was ignored
    ASSERT_EQ(probe.ticks.size(), 1u);
    EXPECT_NEAR(probe.ticks[0], 0.6f, 1e-5f);

    tick(0.3f, 4);  // the old repeat 0 still holds: the timer is gone
    EXPECT_EQ(probe.ticks.size(), 1u);
}

TEST_F(SchedulerTest, TimerThatUnschedulesItselfLetsTheNextTimerRun) {
    Probe probe;
    probe.onTick = [&] { scheduler->unschedule(kTick, &probe); };
    scheduler->scheduleRepeatForever(kTick, &probe, 0.0f, false);
    scheduler->scheduleRepeatForever(kOther, &probe, 0.0f, false);
    tick(0.1f, 2);
    EXPECT_EQ(probe.ticks.size(), 1u);
    EXPECT_EQ(probe.others.size(), 1u);
    tick(0.1f);
    EXPECT_EQ(probe.ticks.size(), 1u);
    EXPECT_EQ(probe.others.size(), 2u);
}

TEST_F(SchedulerTest, UnscheduleAllForTargetFromItsOwnTimer) {
    Probe probe;
    Probe next;
    Updatable perFrame;
    probe.onTick = [&] {
        scheduler->unscheduleAllForTarget(&probe);
        scheduler->unscheduleAllForTarget(&perFrame);
    };
    scheduler->scheduleRepeatForever(kTick, &probe, 0.0f, false);
    scheduler->scheduleRepeatForever(kOther, &probe, 0.0f, false);
    scheduler->scheduleRepeatForever(kTick, &next, 0.0f, false);
    scheduler->scheduleUpdate(&perFrame, 0, false);
    tick(0.1f, 2);
    EXPECT_EQ(probe.ticks.size(), 1u);
    EXPECT_TRUE(probe.others.empty());
    EXPECT_EQ(next.ticks.size(), 1u);  // the following target still has its turn
    tick(0.1f, 2);
    EXPECT_EQ(probe.ticks.size(), 1u);
    EXPECT_EQ(next.ticks.size(), 3u);
    EXPECT_EQ(perFrame.steps.size(), 2u);

    // The emptied entry was freed at the end of its turn; the target can start over.
    probe.onTick = nullptr;
    scheduler->scheduleRepeatForever(kTick, &probe, 0.0f, false);
    tick(0.1f, 2);
    EXPECT_EQ(probe.ticks.size(), 2u);
}

TEST_F(SchedulerTest, UnscheduleAllFromATimerCallback) {
    Probe first;
    Probe second;
    Updatable perFrame;
    first.onTick = [&] { scheduler->unscheduleAll(); };
    scheduler->scheduleRepeatForever(kTick, &first, 0.0f, false);
    scheduler->scheduleRepeatForever(kTick, &second, 0.0f, false);
    scheduler->scheduleUpdate(&perFrame, -3, false);
    tick(0.1f, 3);
    EXPECT_EQ(first.ticks.size(), 1u);
    EXPECT_TRUE(second.ticks.empty());
    EXPECT_EQ(perFrame.steps.size(), 2u);
}

TEST_F(SchedulerTest, FinishedTimerThatReArmsItsSelectorKeepsTheNewTimer) {
    Probe probe;
    int rearms = 0;
    probe.onTick = [&] {
        if (rearms < 2) {
            ++rearms;
            scheduler->unschedule(kTick, &probe);
            scheduler->schedule(kTick, &probe, 0.0f, 0, 0.0f, false);
        }
    };
    scheduler->schedule(kTick, &probe, 0.0f, 0, 0.0f, false);
    tick(0.1f, 10);
    // Each re-armed timer arms in the tick it was made and fires in the next.
    EXPECT_EQ(probe.ticks.size(), 3u);
}

// A tick asked for from a callback of the running tick would walk and free the entries the
// outer tick is inside; it is ignored, and the outer tick goes on undisturbed.
TEST_F(SchedulerTest, ATickAskedForFromInsideATickIsIgnored) {
    struct Case {
        const char* name;
        // Schedules a callback that runs `body` once, on the scheduler's second tick.
        std::function<void(Scheduler*, Probe*, std::function<void()> body)> schedule;
    };
    const std::vector<Case> cases = {
        {"per-frame update",
         [](Scheduler* scheduler, Probe* key, std::function<void()> body) {
             scheduler->schedulePerFrame(
                 [scheduler, key, body, calls = 0](float) mutable {
                     if (++calls == 2) {
                         // Marked for removal: a nested tick would delete this very callback.
                         scheduler->unscheduleUpdate(key);
                         body();
                     }
                 },
                 key, 0, false);
         }},
        {"timer",
         [](Scheduler* scheduler, Probe* key, std::function<void()> body) {
             key->onTick = [scheduler, key, body] {
                 scheduler->unschedule(kTick, key);
                 body();
             };
             scheduler->scheduleRepeatForever(kTick, key, 0.0f, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe key;
        Updatable before;
        Updatable after;
        Probe timer;
        scheduler->scheduleUpdate(&before, -1, false);
        scheduler->scheduleUpdate(&after, 1, false);
        scheduler->scheduleRepeatForever(kOther, &timer, 0.0f, false);
        std::vector<std::string> heard;
        const std::string words = "the callback still reads what it captured";
        c.schedule(scheduler, &key, [this, &heard, words] {
            scheduler->update(5.0f);
            heard.push_back(words);
        });

        tick(0.5f, 3);
        EXPECT_EQ(heard, std::vector<std::string>{words});
        EXPECT_EQ(before.steps, (std::vector<float>{0.5f, 0.5f, 0.5f}));
        EXPECT_EQ(after.steps, (std::vector<float>{0.5f, 0.5f, 0.5f}));
        EXPECT_EQ(timer.others, (std::vector<float>{0.5f, 0.5f}));
        scheduler->unscheduleAll();
    }
}

// A callback that throws out of a tick ends that tick only: the next one runs in full.
TEST_F(SchedulerTest, ACallbackThatThrowsLeavesLaterTicksRunning) {
    Probe key;
    Updatable after;
    scheduler->schedulePerFrame(
        [calls = 0](float) mutable {
            if (++calls == 1) {
                throw std::runtime_error("update failed");
            }
        },
        &key, -1, false);
    scheduler->scheduleUpdate(&after, 1, false);
    EXPECT_THROW(tick(0.5f), std::runtime_error);
    EXPECT_TRUE(after.steps.empty());
    tick(0.25f);
    EXPECT_EQ(after.steps, std::vector<float>{0.25f});
    scheduler->unscheduleAll();
}

// A target that the scheduler calls in both ways, as a per-frame update and as a timer, and that
// goes on with its own fields after the hook the call runs first, as an override goes on after
// its base's part. Its end is written into a log.
class Mortal : public Ref {
public:
    explicit Mortal(std::vector<std::string>* ended) : _ended(ended) {}
    ~Mortal() override { _ended->push_back("target"); }

    void update(float dt) { call(dt); }
    void tick(float dt) { call(dt); }

    std::function<void()> hook;
    std::vector<float> calls;

private:
    void call(float dt) {
        const std::function<void()> run = std::move(hook);
        hook = nullptr;
        if (run) {
            run();
        }
        calls.push_back(dt);
    }

    std::vector<std::string>* _ended;
};

struct HoldCase {
    const char* name;
    bool timer;
    // What the call lets go of: the scheduler itself, or else its own target.
    bool schedulerGoes;
};

// Whatever a call into a target lets go of (the target, the scheduler itself) lives until the
// call has returned, and goes then.
TEST_F(SchedulerTest, WhatACallLetsGoOfLivesUntilTheCallReturns) {
    const HoldCase cases[] = {
        {"a per-frame update lets go of its target", false, false},
        {"a timer lets go of its target", true, false},
        {"a per-frame update lets go of the scheduler", false, true},
        {"a timer lets go of the scheduler", true, true},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ended;
        auto* target = new Mortal(&ended);
        auto* own = new test::Logged<Scheduler>(&ended, "scheduler");
        if (c.timer) {
            own->scheduleRepeatForever(static_cast<ScheduleSelector>(&Mortal::tick), target, 0.0f,
                                       false);
            own->update(0.0f);  // arms the timer
        } else {
            own->scheduleUpdate(target, 0, false);
        }
        std::vector<std::string> endedDuringTheCall = {"the hook did not run"};
        target->hook = [&] {
            if (c.schedulerGoes) {
                own->release();
            } else {
                // A target unschedules itself before it goes.
                own->unscheduleAllForTarget(target);
                target->release();
            }
            endedDuringTheCall = ended;
        };

        own->update(0.5f);
        EXPECT_TRUE(endedDuringTheCall.empty()) << endedDuringTheCall.front();
        EXPECT_EQ(ended, std::vector<std::string>{c.schedulerGoes ? "scheduler" : "target"});
        if (c.schedulerGoes) {
            EXPECT_EQ(target->calls, std::vector<float>{0.5f});
            target->release();
        } else {
            own->release();
        }
    }
}

struct ThrowCase {
    const char* name;
    // Schedules what throws on the first call it gets, after its part.
    std::function<void(Scheduler*, Probe*)> arrange;
    // Runs outside any tick once the throw has ended one.
    std::function<void(Scheduler*, Probe*)> after;
    // The probe's calls of tick, over the throwing tick and two more.
    std::vector<float> ticks;
};

// A call that throws ends its tick, and the scheduler holds then what it held before the tick:
// the timer a callback removed, its current timer and target and an entry it emptied are let go
// of as at the end of a tick, so nothing is kept for good (LeakSanitizer sees the rest). The
// probe's timer or per-frame update goes on where the case leaves it.
TEST_F(SchedulerTest, ACallThatThrowsLetsGoOfWhatItsTickTookOn) {
    // The probe's other member function does its part and throws, the first time only.
    const auto thrower = [](Probe* probe, std::function<void()> part) {
        probe->onOther = [part, done = false]() mutable {
            if (!std::exchange(done, true)) {
                part();
                throw std::runtime_error("callback failed");
            }
        };
    };
    const std::vector<ThrowCase> cases = {
        {"a timer that unschedules itself",
         [thrower](Scheduler* s, Probe* p) {
             thrower(p, [s, p] { s->unschedule(kOther, p); });
             s->scheduleRepeatForever(kOther, p, 0.0f, false);
             s->scheduleRepeatForever(kTick, p, 0.0f, false);
         },
         nullptr,
         {0.5f, 0.5f}},
        {"a timer whose target is unscheduled outside a tick after it threw",
         [thrower](Scheduler* s, Probe* p) {
             thrower(p, [] {});
             s->scheduleRepeatForever(kOther, p, 0.0f, false);
         },
         [](Scheduler* s, Probe* p) { s->unscheduleAllForTarget(p); },
         {}},
        // The emptied entry goes with the throw; one left behind would keep its paused flag,
        // and the target scheduled again paused would run.
        {"a timer that unschedules every timer of its target",
         [thrower](Scheduler* s, Probe* p) {
             thrower(p, [s, p] { s->unscheduleAllForTarget(p); });
             s->scheduleRepeatForever(kOther, p, 0.0f, false);
         },
         [](Scheduler* s, Probe* p) { s->scheduleRepeatForever(kTick, p, 0.0f, true); },
         {}},
        {"a per-frame update that unschedules another",
         [](Scheduler* s, Probe* p) {
             struct Spy {
                 Probe* probe;
                 ~Spy() { probe->tick(-1.0f); }
             };
             // The unscheduled update's captures go with the throwing tick.
             std::shared_ptr<Spy> spy(new Spy{p});
             s->schedulePerFrame([spy](float) {}, &p->ticks, 0, false);
             spy.reset();
             s->schedulePerFrame(
                 [s, p](float) {
                     s->unscheduleUpdate(&p->ticks);
                     throw std::runtime_error("callback failed");
                 },
                 p, -1, false);
         },
         [](Scheduler* s, Probe* p) {
             EXPECT_EQ(p->ticks, std::vector<float>{-1.0f});
             s->unscheduleUpdate(p);
             p->ticks.clear();
         },
         {}},
        {"a per-frame update of an engine object",
         [thrower](Scheduler* s, Probe* p) {
             thrower(p, [] {});
             s->scheduleUpdate(p, 0, false);
         },
         [](Scheduler* s, Probe* p) {
             EXPECT_EQ(p->getReferenceCount(), 1u) << "the call's hold outlived it";
             s->unscheduleUpdate(p);
         },
         {}},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* probe = new Probe();
        c.arrange(scheduler, probe);
        // A timer throws in the second tick, which the first arms; a per-frame update in the
        // first.
        int throws = 0;
        for (int i = 0; i < 2 && throws == 0; ++i) {
            try {
                tick(0.5f);
            } catch (const std::runtime_error&) {
                ++throws;
            }
        }
        EXPECT_EQ(throws, 1);
        if (c.after) {
            c.after(scheduler, probe);
        }
        tick(0.5f, 2);
        EXPECT_EQ(probe->ticks, c.ticks);
        scheduler->unscheduleAll();
        probe->release();
    }
}

TEST_F(SchedulerTest, PerFrameUpdatesRunInPriorityOrder) {
    std::vector<std::string> calls;
    int targets[5];
    const std::pair<int, const char*> registrations[] = {
        {1, "1"}, {-5, "-5 first"}, {0, "0"}, {-5, "-5 second"}, {3, "3"}};
    for (int i = 0; i < 5; ++i) {
        const char* name = registrations[i].second;
        scheduler->schedulePerFrame([&calls, name](float) { calls.push_back(name); }, &targets[i],
                                    registrations[i].first, false);
    }
    tick(0.016f);
    EXPECT_EQ(calls, (std::vector<std::string>{"-5 first", "-5 second", "0", "1", "3"}));
}

TEST_F(SchedulerTest, ReRegisteringOutsideATickMovesTheUpdateToItsNewPriority) {
    std::vector<char> calls;
    int a = 0;
    int b = 0;
    scheduler->schedulePerFrame([&](float) { calls.push_back('a'); }, &a, 0, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back('b'); }, &b, 1, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back('A'); }, &a, 2, false);
    tick(0.016f);
    EXPECT_EQ(calls, (std::vector<char>{'b', 'A'}));
}

TEST_F(SchedulerTest, PerFrameCallbackReceivesTheTimeStep) {
    Updatable target;
    scheduler->scheduleUpdate(&target, 0, false);
    tick(0.25f);
    tick(0.5f);
    EXPECT_EQ(target.steps, (std::vector<float>{0.25f, 0.5f}));
}

TEST_F(SchedulerTest, PerFrameEntryRemovedAndRevivedInOneTick) {
    std::vector<char> calls;
    int remover = 0;
    int victim = 0;
    int reviver = 0;
    int revived = 0;
    scheduler->schedulePerFrame(
        [&](float) {
            calls.push_back('r');
            scheduler->unscheduleUpdate(&victim);
        },
        &remover, -1, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back('v'); }, &victim, 0, false);
    scheduler->schedulePerFrame(
        [&](float) {
            calls.push_back('R');
            if (revived++ == 0) {
                // Same target, other callback and priority: the entry is revived with the new
                // callback at its old priority, where the walk has passed it.
                scheduler->unscheduleUpdate(&remover);
                scheduler->schedulePerFrame([&](float) { calls.push_back('x'); }, &victim, 5,
                                            false);
            }
        },
        &reviver, 1, false);
    testing::internal::CaptureStdout();
    tick(0.016f);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("a priority change asked for during a tick is ignored"), std::string::npos)
        << out;
    EXPECT_EQ(calls, (std::vector<char>{'r', 'R'}));
    calls.clear();
    tick(0.016f);
    EXPECT_EQ(calls, (std::vector<char>{'x', 'R'}));
}

// Three per-frame updates, "a" and "b" at priority 0 (in that order) and "c" at priority 1. Each
// logs its name and, on its first call, runs its hook (if the case gave one) and then logs
// "<name> done", reading its captures after the hook as a state machine's update goes on after
// it swapped itself out.
struct ReplaceStage {
    explicit ReplaceStage(Scheduler* scheduler) : scheduler(scheduler) {}

    void scheduleAll() {
        const std::pair<const char*, int> updates[] = {{"a", 0}, {"b", 0}, {"c", 1}};
        for (int i = 0; i < 3; ++i) {
            const std::string name = updates[i].first;
            scheduler->schedulePerFrame(
                [this, name, hook = &hooks[i]](float) {
                    calls.push_back(name);
                    if (*hook) {
                        const std::function<void()> run = std::move(*hook);
                        *hook = nullptr;
                        run();
                        calls.push_back(name + " done");
                    }
                },
                &keys[i], updates[i].second, false);
        }
    }
    // A replacement that only logs name.
    void replace(int key, const std::string& name, int priority, bool paused = false) {
        scheduler->schedulePerFrame([this, name](float) { calls.push_back(name); }, &keys[key],
                                    priority, paused);
    }

    Scheduler* scheduler;
    std::vector<std::string> calls;
    int keys[3] = {};
    std::function<void()> hooks[3];
};

struct ReplaceCase {
    const char* name;
    std::function<void(ReplaceStage&)> arrange;
    std::vector<std::string> firstTick;
    std::vector<std::string> secondTick;
    // The log line of a refused priority change.
    bool refused;
};

TEST_F(SchedulerTest, TheLastScheduleOfATargetsPerFrameUpdateWins) {
    constexpr int a = 0, b = 1, c = 2;
    const std::vector<ReplaceCase> cases = {
        {"outside a tick, in its place",
         [](ReplaceStage& s) { s.replace(a, "A", 0); },
         {"A", "b", "c"},
         {"A", "b", "c"},
         false},
        {"outside a tick, paused as asked",
         [](ReplaceStage& s) { s.replace(a, "A", 0, true); },
         {"b", "c"},
         {"b", "c"},
         false},
        {"by itself after an unschedule, inside its tick",
         [](ReplaceStage& s) {
             s.hooks[a] = [&s] {
                 s.scheduler->unscheduleUpdate(&s.keys[a]);
                 s.replace(a, "A", 0);
             };
         },
         {"a", "a done", "b", "c"},
         {"A", "b", "c"},
         false},
        {"by itself without an unschedule, inside its tick",
         [](ReplaceStage& s) { s.hooks[c] = [&s] { s.replace(c, "C", 1); }; },
         {"a", "b", "c", "c done"},
         {"a", "b", "C"},
         false},
        {"by an earlier update, which the walk reaches later in the tick",
         [](ReplaceStage& s) { s.hooks[a] = [&s] { s.replace(b, "B", 0); }; },
         {"a", "a done", "B", "c"},
         {"a", "B", "c"},
         false},
        {"after an unschedule by an earlier update",
         [](ReplaceStage& s) {
             s.hooks[a] = [&s] {
                 s.scheduler->unscheduleUpdate(&s.keys[c]);
                 s.replace(c, "C", 1);
             };
         },
         {"a", "a done", "b", "C"},
         {"a", "b", "C"},
         false},
        {"by a later update, which the walk has passed",
         [](ReplaceStage& s) { s.hooks[c] = [&s] { s.replace(a, "A", 0); }; },
         {"a", "b", "c", "c done"},
         {"A", "b", "c"},
         false},
        {"with another priority inside a tick, which keeps the old one",
         [](ReplaceStage& s) { s.hooks[a] = [&s] { s.replace(a, "A", 5); }; },
         {"a", "a done", "b", "c"},
         {"A", "b", "c"},
         true},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceStage s(scheduler);
        s.scheduleAll();
        c.arrange(s);

        testing::internal::CaptureStdout();
        tick(0.016f);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(s.calls, c.firstTick);
        EXPECT_EQ(
            out.find("a priority change asked for during a tick is ignored") != std::string::npos,
            c.refused)
            << out;
        s.calls.clear();
        tick(0.016f);
        EXPECT_EQ(s.calls, c.secondTick);

        // Every entry, replaced ones included, goes with the targets.
        scheduler->unscheduleAll();
        s.calls.clear();
        tick(0.016f);
        EXPECT_TRUE(s.calls.empty());
    }
}

TEST_F(SchedulerTest, RemovedPerFrameUpdateStopsForTheRestOfTheTick) {
    std::vector<char> calls;
    int first = 0;
    int second = 0;
    scheduler->schedulePerFrame(
        [&](float) {
            calls.push_back('1');
            scheduler->unscheduleUpdate(&first);
            scheduler->unscheduleUpdate(&second);
        },
        &first, 0, false);
    scheduler->schedulePerFrame([&](float) { calls.push_back('2'); }, &second, 0, false);
    tick(0.016f, 3);
    EXPECT_EQ(calls, (std::vector<char>{'1'}));
}

TEST_F(SchedulerTest, UnscheduleAllWithMinPriorityZeroKeepsNegativeUpdates) {
    std::vector<int> calls;
    int targets[4];
    const int priorities[] = {INT_MIN, -1, 0, 2};
    for (int i = 0; i < 4; ++i) {
        const int priority = priorities[i];
        scheduler->schedulePerFrame([&calls, priority](float) { calls.push_back(priority); },
                                    &targets[i], priority, false);
    }
    Probe probe;
    scheduler->scheduleRepeatForever(kTick, &probe, 0.0f, false);

    scheduler->unscheduleAllWithMinPriority(0);
    tick(0.1f, 2);
    EXPECT_EQ(calls, (std::vector<int>{INT_MIN, -1, INT_MIN, -1}));
    EXPECT_TRUE(probe.ticks.empty());

    calls.clear();
    scheduler->unscheduleAll();
    tick(0.1f);
    EXPECT_TRUE(calls.empty());
}

// Removing a per-frame update lets go of its callback's captures, whose end may unschedule the
// next update in the list (a node held only by a callback unschedules its own update as it
// goes): every update is still removed, and none runs again.
TEST_F(SchedulerTest, UnscheduleAllWhenACallbacksEndUnschedulesTheNextUpdate) {
    std::vector<int> calls;
    int targets[3];
    auto endOfFirst = std::make_shared<OnEnd>();
    Scheduler* const s = scheduler;
    endOfFirst->end = [s, &targets] { s->unscheduleUpdate(&targets[1]); };
    scheduler->schedulePerFrame([endOfFirst, &calls](float) { calls.push_back(0); }, &targets[0], 0,
                                false);
    endOfFirst.reset();
    for (int i : {1, 2}) {
        scheduler->schedulePerFrame([&calls, i](float) { calls.push_back(i); }, &targets[i], 0,
                                    false);
    }
    tick(0.1f);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));

    calls.clear();
    scheduler->unscheduleAll();
    tick(0.1f);
    EXPECT_TRUE(calls.empty());
}

// Removing a target's per-frame update lets go of its callback's captures, whose end may
// unschedule another target (a node held only by a callback unschedules itself as it goes), the
// one whose timers come next among them: every timer of every target still goes.
TEST_F(SchedulerTest, RemovingAllWhenACallbacksEndUnschedulesTheTargetWhoseTimersComeNext) {
    struct Case {
        const char* name;
        std::function<void(Scheduler*&)> removeAll;
    };
    const Case cases[] = {
        {"unscheduleAll", [](Scheduler*& s) { s->unscheduleAll(); }},
        {"unscheduleAllWithMinPriority", [](Scheduler*& s) { s->unscheduleAllWithMinPriority(0); }},
        {"the scheduler's end",
         [](Scheduler*& s) {
             s->release();
             s = new Scheduler();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe first;
        Probe second;
        bool ended = false;
        scheduler->scheduleRepeatForever(kTick, &first, 0.0f, false);
        scheduler->scheduleRepeatForever(kTick, &second, 0.0f, false);
        auto onEnd = std::make_shared<OnEnd>();
        Scheduler* const s = scheduler;
        onEnd->end = [s, &second, &ended] {
            s->unscheduleAllForTarget(&second);
            ended = true;
        };
        scheduler->schedulePerFrame([onEnd](float) {}, &first, 0, false);
        onEnd.reset();

        c.removeAll(scheduler);
        EXPECT_TRUE(ended);
        tick(0.1f, 2);
        EXPECT_TRUE(first.ticks.empty());
        EXPECT_TRUE(second.ticks.empty());
    }
}

// Replacing a per-frame update with one at another priority lets go of the old callback's
// captures, whose end may schedule the same target again: that request comes last and wins, and
// the target keeps one update.
TEST_F(SchedulerTest, AReplacedUpdateWhoseEndSchedulesItsTargetAgainLeavesOneUpdate) {
    std::vector<std::string> calls;
    int key = 0;
    auto onEnd = std::make_shared<OnEnd>();
    onEnd->end = [this, &calls, &key] {
        scheduler->schedulePerFrame([&calls](float) { calls.push_back("scheduled by the end"); },
                                    &key, 2, false);
    };
    scheduler->schedulePerFrame([onEnd](float) {}, &key, 0, false);
    onEnd.reset();
    scheduler->schedulePerFrame([&calls](float) { calls.push_back("replacement"); }, &key, 1,
                                false);
    tick(0.1f);
    EXPECT_EQ(calls, std::vector<std::string>{"scheduled by the end"});

    calls.clear();
    scheduler->unscheduleUpdate(&key);
    tick(0.1f);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SchedulerTest, PausedTargetKeepsItsElapsedTime) {
    Probe probe;
    Updatable perFrame;
    scheduler->scheduleRepeatForever(kTick, &probe, 1.0f, false);
    scheduler->scheduleUpdate(&perFrame, 0, false);
    tick(0.4f, 3);  // armed, then 0.8
    scheduler->pauseTarget(&probe);
    scheduler->pauseTarget(&perFrame);
    tick(0.4f, 5);
    EXPECT_TRUE(probe.ticks.empty());
    EXPECT_EQ(perFrame.steps.size(), 3u);

    scheduler->resumeTarget(&probe);
    scheduler->resumeTarget(&perFrame);
    tick(0.4f);
    ASSERT_EQ(probe.ticks.size(), 1u);
    EXPECT_NEAR(probe.ticks[0], 1.2f, 1e-5f);
    EXPECT_EQ(perFrame.steps.size(), 4u);
}

TEST_F(SchedulerTest, TimersScheduledPausedWaitForResume) {
    Probe probe;
    scheduler->scheduleRepeatForever(kTick, &probe, 0.0f, true);
    // An existing entry keeps its state; the paused argument is then ignored.
    scheduler->scheduleRepeatForever(kOther, &probe, 0.0f, false);
    tick(0.1f, 3);
    EXPECT_TRUE(probe.ticks.empty());
    EXPECT_TRUE(probe.others.empty());
    scheduler->resumeTarget(&probe);
    tick(0.1f, 2);
    EXPECT_EQ(probe.ticks.size(), 1u);
    EXPECT_EQ(probe.others.size(), 1u);
}

TEST_F(SchedulerTest, NullAndUnknownTargetsAreIgnored) {
    Probe probe;
    Probe stranger;
    scheduler->scheduleRepeatForever(kTick, &probe, 0.0f, false);
    scheduler->unschedule(kTick, nullptr);
    scheduler->unschedule(nullptr, &probe);
    scheduler->unschedule(kOther, &probe);
    scheduler->unschedule(kTick, &stranger);
    scheduler->unscheduleUpdate(nullptr);
    scheduler->unscheduleAllForTarget(nullptr);
    scheduler->pauseTarget(&stranger);
    scheduler->resumeTarget(nullptr);
    scheduler->schedulePerFrame(nullptr, &stranger, 0, false);
    scheduler->runOnMainThread(nullptr);
    tick(0.1f, 2);
    EXPECT_EQ(probe.ticks.size(), 1u);
}

TEST_F(SchedulerTest, PostedFunctionsRunOnceOnTheMainThreadInPostingOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 50;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::vector<std::vector<int>> seen(kThreads);
    int offThread = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                scheduler->runOnMainThread([&, t, i] {
                    seen[t].push_back(i);
                    if (std::this_thread::get_id() != mainThread) {
                        ++offThread;
                    }
                });
            }
        });
    }
    // Ticks run while the posters are busy; what misses one tick lands in the next.
    const bool allRan = waitUntil([&] {
        tick(0.016f);
        bool done = true;
        for (const auto& list : seen) {
            done = done && list.size() == kPerThread;
        }
        return done;
    });
    for (auto& poster : posters) {
        poster.join();
    }
    EXPECT_TRUE(allRan);
    tick(0.016f);
    std::vector<int> expected;
    for (int i = 0; i < kPerThread; ++i) {
        expected.push_back(i);
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(seen[t], expected) << "thread " << t;
    }
    EXPECT_EQ(offThread, 0);
}

TEST_F(SchedulerTest, FunctionPostedByAPostedFunctionWaitsForTheNextTick) {
    std::vector<int> calls;
    scheduler->runOnMainThread([&] {
        calls.push_back(1);
        scheduler->runOnMainThread([&] { calls.push_back(2); });
    });
    tick(0.016f);
    EXPECT_EQ(calls, (std::vector<int>{1}));
    tick(0.016f);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(SchedulerTest, PostedFunctionsAfterOneThatThrowsRunInTheNextTickAheadOfLaterOnes) {
    std::vector<int> calls;
    scheduler->runOnMainThread([&] { calls.push_back(1); });
    scheduler->runOnMainThread([&] {
        calls.push_back(2);
        throw std::runtime_error("posted work failed");
    });
    scheduler->runOnMainThread([&] { calls.push_back(3); });
    scheduler->runOnMainThread([&] { calls.push_back(4); });
    EXPECT_THROW(tick(0.016f), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    scheduler->runOnMainThread([&] { calls.push_back(5); });
    tick(0.016f);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4, 5}));
    tick(0.016f);
    EXPECT_EQ(calls.size(), 5u);
}

}  // namespace
}  // namespace engine
