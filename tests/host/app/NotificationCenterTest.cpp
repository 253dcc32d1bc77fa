#include "host/app/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

host::Notification named(const std::string& name) {
    return host::Notification{name, nullptr, {}};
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
        int before;
        do {
            before = probes;
            center.postNotification(named("probe"));
            std::this_thread::yield();
        } while (probes != before);
        for (int i = 0; i < 50 && !removeReturned.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        removeReturnedDuringCall = removeReturned.load();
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

}  // namespace
