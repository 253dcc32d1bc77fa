#include "host/app/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HangGuard.h"

namespace {

host::Notification named(const std::string& name) {
    return host::Notification{name, nullptr, {}};
}

/// Posts "probe" until a post goes unheard: the observer counting probes has been taken out.
void postProbesUntilUnheard(host::NotificationCenter& center, const int& probes) {
    int before;
    do {
        before = probes;
        center.postNotification(named("probe"));
        std::this_thread::yield();
    } while (probes != before);
}

/// Gives a removal that should be waiting a while to come back wrongly; true when it did.
bool cameBackMeanwhile(const std::atomic<bool>& removeReturned) {
    for (int i = 0; i < 50 && !removeReturned.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return removeReturned.load();
}

TEST(NotificationCenter, DeliversByNameInOrderAndAllowsRemovalWhilePosting) {
    host::NotificationCenter center;
    std::vector<std::string> heard;
    int a = 0, b = 0;
    center.addObserver(&a, "ping", [&](const host::Notification&) {
        heard.push_back("a");
        center.removeObserver(&b);
    });
    center.addObserver(&b, "ping", [&](const host::Notification&) { heard.push_back("b"); });
    center.addObserver(&b, "other", [&](const host::Notification&) { heard.push_back("other"); });
    center.postNotification(named("ping"));
    center.postNotification(named("other"));
    EXPECT_EQ(heard, (std::vector<std::string>{"a"}));
}

TEST(NotificationCenter, HandlersPostAddAndRemoveOnTheirOwnThread) {
    host::NotificationCenter center;
    std::vector<std::string> heard;
    int self = 0, added = 0, outer = 0, inner = 0;

    // Removing itself inside its own call returns at once, and a post it makes then misses it.
    center.addObserver(&self, "self", [&](const host::Notification&) {
        heard.push_back("self");
        center.removeObserver(&self);
        center.postNotification(named("self"));
    });
    // An observer added inside a call hears the next post, not the running one.
    center.addObserver(&added, "add", [&](const host::Notification&) {
        heard.push_back("adder");
        center.addObserver(&added, "add",
                           [&](const host::Notification&) { heard.push_back("added"); });
    });
    // A nested post's handler removes the observer whose call is still running up the stack.
    center.addObserver(&outer, "outer", [&](const host::Notification&) {
        heard.push_back("outer");
        center.postNotification(named("inner"));
        heard.push_back("outer ends");
    });
    center.addObserver(&inner, "inner", [&](const host::Notification&) {
        heard.push_back("inner");
        center.removeObserver(&outer);
    });

    for (const char* name : {"self", "self", "add", "add", "outer", "outer"}) {
        center.postNotification(named(name));
    }
    center.removeObserver(&added);
    center.postNotification(named("add"));
    EXPECT_EQ(heard, (std::vector<std::string>{"self", "adder", "adder", "added", "outer", "inner",
                                               "outer ends"}));
}

TEST(NotificationCenter, AHandlerIsKeptWhileItRunsAndReleasedWhenRemoved) {
    host::NotificationCenter center;
    int observer = 0;
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    int seenAfterRemoval = 0;
    bool releasedAfterPost = false;

    // Removing itself must not destroy the handler that is running.
    center.addObserver(&observer, "go", [&, held](const host::Notification&) {
        center.removeObserver(&observer);
        seenAfterRemoval = *held;
    });
    held.reset();
    center.postNotification(named("go"));
    releasedAfterPost = watch.expired();
    EXPECT_EQ(seenAfterRemoval, 7);
    EXPECT_TRUE(releasedAfterPost);

    // Removed outside any call, what the handler holds goes when removeObserver returns.
    held = std::make_shared<int>(8);
    watch = held;
    center.addObserver(&observer, "go", [held](const host::Notification&) {});
    held.reset();
    EXPECT_FALSE(watch.expired());
    center.removeObserver(&observer);
    EXPECT_TRUE(watch.expired());
}

TEST(NotificationCenter, RemovalWaitsForTheObserversCallOnAnotherThread) {
    host::NotificationCenter center;
    int observer = 0;
    std::promise<void> entered;
    std::atomic<bool> removeReturned{false};
    std::atomic<bool> callEnded{false};
    bool removeReturnedDuringCall = false;
    int probes = 0;

    center.addObserver(&observer, "probe", [&](const host::Notification&) { ++probes; });
    center.addObserver(&observer, "slow", [&](const host::Notification&) {
        entered.set_value();
        // Once a probe goes unheard, the main thread is inside removeObserver; it must not come
        // back while this call runs, however long the call takes from here.
        postProbesUntilUnheard(center, probes);
        removeReturnedDuringCall = cameBackMeanwhile(removeReturned);
        callEnded.store(true);
    });

    std::thread poster([&] { center.postNotification(named("slow")); });
    entered.get_future().wait();
    center.removeObserver(&observer);
    const bool callEndedFirst = callEnded.load();
    removeReturned.store(true);
    poster.join();

    EXPECT_TRUE(callEndedFirst);
    EXPECT_FALSE(removeReturnedDuringCall);
}

TEST(NotificationCenter, ACenterAndWhatAHandlerHoldsMayGoOnceTheLastObserversRemovalReturns) {
    // Another thread's post runs the only observer's call while this thread, inside no handler,
    // removes the observer, then at once reads what the handler held and frees the center: the
    // call's end must have let go of both by the time the removal returns.
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto* center = new host::NotificationCenter();
        int observer = 0;
        int probes = 0;
        std::promise<void> entered;
        // Written when the handler is let go, and read with no lock: a plain flag, so that a
        // handler let go on the posting thread after the removal returned is a race.
        bool handlerGone = false;
        struct Held {
            explicit Held(bool* gone) : gone(gone) {}
            ~Held() { *gone = true; }
            bool* gone;
        };
        auto held = std::make_shared<Held>(&handlerGone);
        center->addObserver(&observer, "probe", [&](const host::Notification&) { ++probes; });
        center->addObserver(&observer, "go", [&, center, held](const host::Notification&) {
            entered.set_value();
            // Once a probe goes unheard, the removal has begun and waits for this call.
            postProbesUntilUnheard(*center, probes);
        });
        held.reset();
        std::thread poster([center] { center->postNotification(named("go")); });
        entered.get_future().wait();
        center->removeObserver(&observer);
        const bool goneAtReturn = handlerGone;
        delete center;
        poster.join();
        EXPECT_TRUE(goneAtReturn);
    }
}

TEST(NotificationCenter, ARemovedObserverIsNeverCalledAgainByPostsOnOtherThreads) {
    host::NotificationCenter center;
    constexpr int kPosters = 4;
    constexpr int kRounds = 200;
    constexpr int kObservers = 16;

    struct Observer {
        std::atomic<int> running{0};
        std::atomic<bool> removed{false};
        std::atomic<int> callsAfterRemoval{0};
    };
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int i = 0; i < kPosters; ++i) {
        posters.emplace_back([&] {
            while (!stop.load()) {
                center.postNotification(named("tick"));
            }
        });
    }

    int runningAtRemoval = 0;
    int callsAfterRemoval = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::unique_ptr<Observer>> observers;
        for (int i = 0; i < kObservers; ++i) {
            observers.push_back(std::make_unique<Observer>());
            Observer* observer = observers.back().get();
            center.addObserver(observer, "tick", [observer](const host::Notification&) {
                ++observer->running;
                if (observer->removed.load()) {
                    ++observer->callsAfterRemoval;
                }
                std::this_thread::yield();
                --observer->running;
            });
        }
        for (auto& observer : observers) {
            center.removeObserver(observer.get());
            runningAtRemoval += observer->running.load();
            observer->removed.store(true);
        }
        // The observers are destroyed here; a late call would touch freed memory.
        for (auto& observer : observers) {
            callsAfterRemoval += observer->callsAfterRemoval.load();
        }
    }
    stop.store(true);
    for (std::thread& poster : posters) {
        poster.join();
    }
    EXPECT_EQ(runningAtRemoval, 0);
    EXPECT_EQ(callsAfterRemoval, 0);
}

TEST(NotificationCenter, ARemovalWaitsForCallsOfRegistrationsAlreadyTakenOut) {
    runUnderHangGuard([] {
        // A one-shot observer removes itself in its call; a removal on another thread takes the
        // registration out and waits. Either way a later removal of the same observer must wait for
        // the call too, as its caller frees the observer when it returns.
        for (const bool takenOutByAnotherRemoval : {false, true}) {
            SCOPED_TRACE(takenOutByAnotherRemoval ? "taken out by a removal that still waits"
                                                  : "taken out by its own handler");
            host::NotificationCenter center;
            auto* observer = new int(0);
            std::promise<void> entered;
            std::promise<void> takenOut;
            std::atomic<bool> removeReturned{false};
            bool removeReturnedDuringCall = false;
            int probes = 0;

            center.addObserver(observer, "probe", [&](const host::Notification&) { ++probes; });
            center.addObserver(observer, "go", [&, observer](const host::Notification&) {
                entered.set_value();
                if (!takenOutByAnotherRemoval) {
                    center.removeObserver(observer);
                }
                // Once a probe goes unheard, the observer's registrations are out.
                postProbesUntilUnheard(center, probes);
                takenOut.set_value();
                removeReturnedDuringCall = cameBackMeanwhile(removeReturned);
                ++*observer;
            });

            std::thread poster([&] { center.postNotification(named("go")); });
            std::thread otherRemoval;
            if (takenOutByAnotherRemoval) {
                // Only once the call runs: a removal before the post would leave nothing to wait
                // for.
                otherRemoval = std::thread([&] {
                    entered.get_future().wait();
                    center.removeObserver(observer);
                });
            }
            takenOut.get_future().wait();
            center.removeObserver(observer);
            removeReturned.store(true);
            delete observer;
            poster.join();
            if (otherRemoval.joinable()) {
                otherRemoval.join();
            }
            EXPECT_FALSE(removeReturnedDuringCall);
        }
    });
}

TEST(NotificationCenter, HandlersOnSeveralThreadsRemovingEachOthersObserverAllReturn) {
    runUnderHangGuard([] {
        // A ring: the handler of observer i, running on thread i, removes observer i + 1 once
        // every handler of the ring is inside its call, so each removal waits for the next.
        // Observer i is on center i % centers: the removals wait for each other just as well
        // when they are on different centers.
        struct Ring {
            int size;
            int centers;
        };
        for (const Ring ring : {Ring{2, 1}, Ring{3, 1}, Ring{2, 2}, Ring{3, 3}, Ring{3, 2}}) {
            SCOPED_TRACE(std::to_string(ring.size) + " observers on " +
                         std::to_string(ring.centers) + " centers");
            std::vector<host::NotificationCenter> centers(static_cast<std::size_t>(ring.centers));
            const auto centerOf = [&](int i) -> host::NotificationCenter& {
                return centers[static_cast<std::size_t>(i % ring.centers)];
            };
            std::vector<int> observers(static_cast<std::size_t>(ring.size));
            std::atomic<int> inside{0};
            std::atomic<int> calls{0};
            std::atomic<int> keptAlive{0};
            for (int i = 0; i < ring.size; ++i) {
                const int next = (i + 1) % ring.size;
                const void* nextObserver = &observers[static_cast<std::size_t>(next)];
                host::NotificationCenter* nextCenter = &centerOf(next);
                auto held = std::make_shared<int>(i);
                centerOf(i).addObserver(
                    &observers[static_cast<std::size_t>(i)], std::to_string(i),
                    [&, nextObserver, nextCenter, held, i](const host::Notification&) {
                        ++calls;
                        ++inside;
                        while (inside.load() < ring.size) {
                            std::this_thread::yield();
                        }
                        nextCenter->removeObserver(nextObserver);
                        // The handler is still whole after its removal.
                        keptAlive += *held == i ? 1 : 0;
                    });
            }
            std::vector<std::thread> posters;
            for (int i = 0; i < ring.size; ++i) {
                posters.emplace_back(
                    [&, i] { centerOf(i).postNotification(named(std::to_string(i))); });
            }
            for (std::thread& poster : posters) {
                poster.join();
            }
            for (int i = 0; i < ring.size; ++i) {
                centerOf(i).postNotification(named(std::to_string(i)));
            }
            EXPECT_EQ(calls.load(), ring.size);
            EXPECT_EQ(keptAlive.load(), ring.size);
        }
    });
}

TEST(NotificationCenter, AHandlerThatThrowsEndsItsCallAndItsObserverCanBeRemoved) {
    runUnderHangGuard([] {
        host::NotificationCenter center;
        int thrower = 0, after = 0;
        auto held = std::make_shared<int>(1);
        std::weak_ptr<int> watch = held;
        int heardAfter = 0;
        center.addObserver(&thrower, "go", [held](const host::Notification&) {
            throw std::runtime_error("handler fails");
        });
        center.addObserver(&after, "go", [&](const host::Notification&) { ++heardAfter; });
        held.reset();

        // The exception reaches the poster, on a thread that then ends; its call must not be
        // left counted, or the removal below would wait for it for ever.
        bool caught = false;
        std::thread poster([&] {
            try {
                center.postNotification(named("go"));
            } catch (const std::runtime_error&) {
                caught = true;
            }
        });
        poster.join();
        EXPECT_TRUE(caught);
        EXPECT_EQ(heardAfter, 0);

        center.removeObserver(&thrower);
        EXPECT_TRUE(watch.expired());
        center.postNotification(named("go"));
        EXPECT_EQ(heardAfter, 1);
    });
}

TEST(NotificationCenter, OneShotAndCrossRemovalsUnderConcurrentPostsNeitherHangNorOutliveRemoval) {
    runUnderHangGuard([] {
        // Posters on several threads run handlers that remove their own observer (one-shots)
        // and others' observers, while this thread removes and frees observers. Every observer
        // is freed right after a removal made outside any call; a call still running on it then
        // touches freed memory, which the sanitizers report.
        constexpr int kThreads = 4;
        constexpr int kObservers = 12;
        constexpr int kRounds = 40;
        host::NotificationCenter center;
        std::atomic<bool> stop{false};
        std::vector<std::thread> posters;
        for (int t = 0; t < kThreads; ++t) {
            posters.emplace_back([&, t] {
                int n = t;
                while (!stop.load()) {
                    center.postNotification(named(std::to_string(n++ % kObservers)));
                }
            });
        }
        struct Observer {
            std::atomic<int> uses{0};
        };
        std::mt19937 random(7);
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::unique_ptr<Observer>> observers;
            for (int i = 0; i < kObservers; ++i) {
                observers.push_back(std::make_unique<Observer>());
            }
            for (int i = 0; i < kObservers; ++i) {
                Observer* self = observers[static_cast<std::size_t>(i)].get();
                Observer* other = observers[static_cast<std::size_t>(random() % kObservers)].get();
                const bool oneShot = i % 2 == 0;
                center.addObserver(self, std::to_string(i),
                                   [&center, self, other, oneShot](const host::Notification&) {
                                       ++self->uses;
                                       center.removeObserver(oneShot ? self : other);
                                       std::this_thread::yield();
                                       ++self->uses;
                                   });
            }
            for (auto& observer : observers) {
                center.removeObserver(observer.get());
                observer.reset();
            }
        }
        stop.store(true);
        for (std::thread& poster : posters) {
            poster.join();
        }
    });
}

}  // namespace
