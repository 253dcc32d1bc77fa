#include "engine/core/HeldCallback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/RefPtr.h"
#include "tests/support/CallbackKeeper.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;
using Keeper = test::CallbackKeeper;
using Slot = Keeper::Slot;

// A stored callback called held, while its call does something to its own slot or lets go of
// the slot's owner. The callback counts its calls in its own state and reads a capture large
// enough to live outside the std::function object after whatever it did.
TEST(HeldCallbackTest, TheSlotEndsAsTheCallLeftItAndTheClosureSurvivesItsCall) {
    struct Case {
        const char* name;
        // Runs inside the first call; `keeper` is the only reference to the slot's owner, and
        // `stray` may receive something to call later.
        std::function<void(RefPtr<Keeper>& keeper, Slot& stray)> during;
        // What two held calls, then one through the slot, answer (-1: the slot was empty, or
        // its owner gone, at that call).
        std::vector<int> answers;
    };
    const std::vector<Case> cases = {
        {"leaves the slot alone: the state carries over", [](RefPtr<Keeper>&, Slot&) {}, {1, 2, 3}},
        {"clears the slot",
         [](RefPtr<Keeper>& keeper, Slot&) { keeper->slot = nullptr; },
         {1, -1, -1}},
        {"replaces the slot",
         [](RefPtr<Keeper>& keeper, Slot&) { keeper->slot = [](int x) { return 100 + x; }; },
         {1, 100, 100}},
        {"wraps itself in a new callback",
         [](RefPtr<Keeper>& keeper, Slot&) {
             Slot itself = std::move(keeper->slot);
             keeper->slot = [itself](int x) { return 100 + itself(x); };
         },
         {1, 102, 103}},
        {"copies the slot away",
         [](RefPtr<Keeper>& keeper, Slot& stray) { stray = keeper->slot; },
         {1, 2, 3}},
        {"calls itself through the slot",
         [](RefPtr<Keeper>& keeper, Slot&) { EXPECT_EQ(keeper->slot(0), 2); },
         {1, 3, 4}},
        {"calls itself held",
         [](RefPtr<Keeper>& keeper, Slot&) { EXPECT_EQ(keeper->callHeldOnce(), 2); },
         {1, 3, 4}},
        {"lets go of the slot's owner",
         [](RefPtr<Keeper>& keeper, Slot&) { keeper = nullptr; },
         {1, -1, -1}},
        {"copies the slot away and lets go of its owner",
         [](RefPtr<Keeper>& keeper, Slot& stray) {
             stray = keeper->slot;
             keeper = nullptr;
         },
         {1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slot stray;
        RefPtr<Keeper> keeper = Keeper::make();
        Log heard;
        const std::string words = "the closure still reads what it captured";
        keeper->slot = [&c, &keeper, &stray, &heard, words, calls = 0](int x) mutable {
            const int answer = ++calls + x;
            if (calls == 1) {
                c.during(keeper, stray);
                heard.push_back(words);
            }
            return answer;
        };
        std::vector<int> answers;
        answers.push_back(keeper->callHeldOnce());
        answers.push_back(keeper && keeper->slot ? keeper->callHeldOnce() : -1);
        answers.push_back(keeper && keeper->slot ? keeper->slot(0) : -1);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(heard, Log{words});
        if (stray) {
            // The copy taken during the call still reaches a live closure.
            EXPECT_GT(stray(0), 0);
        }
    }
}

// A slot changed between two held calls, in every way a std::function can be, is called as it
// is now: the second call must not reach what the first found there. "a" answers 100 plus its
// count of calls, "b" 200 plus its own.
TEST(HeldCallbackTest, ASlotChangedBetweenHeldCallsIsCalledAsItIsNow) {
    struct Case {
        const char* name;
        // Runs between the two held calls of `keeper`'s slot; `other` holds "b", called held once.
        std::function<void(Keeper& keeper, Keeper& other, Slot& aside)> between;
        // The second held call of keeper's slot, and a call of what was put aside (-1: none).
        int second;
        int asideAnswer;
    };
    const std::vector<Case> cases = {
        {"left alone", [](Keeper&, Keeper&, Slot&) {}, 102, -1},
        {"moved away, then given another callback",
         [](Keeper& keeper, Keeper&, Slot& aside) {
             aside = std::move(keeper.slot);
             keeper.slot = [](int x) { return 300 + x; };
         },
         300, 102},
        {"moved away and moved back",
         [](Keeper& keeper, Keeper&, Slot& aside) {
             aside = std::move(keeper.slot);
             keeper.slot = std::move(aside);
         },
         102, -1},
        {"swapped with another held slot",
         [](Keeper& keeper, Keeper& other, Slot&) { keeper.slot.swap(other.slot); }, 202, -1},
        {"given a copy of another held slot",
         [](Keeper& keeper, Keeper& other, Slot&) { keeper.slot = other.slot; }, 202, -1},
        {"given another held slot, which is then given back its own callback",
         [](Keeper& keeper, Keeper& other, Slot& aside) {
             aside = std::move(keeper.slot);
             keeper.slot = std::move(other.slot);
             other.slot = std::move(aside);
         },
         202, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RefPtr<Keeper> keeper = Keeper::make();
        RefPtr<Keeper> other = Keeper::make();
        keeper->slot = [calls = 0](int x) mutable { return 100 + ++calls + x; };
        other->slot = [calls = 0](int x) mutable { return 200 + ++calls + x; };
        EXPECT_EQ(keeper->callHeldOnce(), 101);
        EXPECT_EQ(other->callHeldOnce(), 201);
        Slot aside;
        c.between(*keeper, *other, aside);
        EXPECT_EQ(keeper->callHeldOnce(), c.second);
        EXPECT_EQ(aside ? aside(0) : -1, c.asideAnswer);
    }
}

// An empty slot is called as calling it would: it throws, and stays empty; also one cleared
// after a held call.
TEST(HeldCallbackTest, AnEmptySlotThrowsAsAStdFunctionDoesAndStaysEmpty) {
    RefPtr<Keeper> keeper = Keeper::make();
    EXPECT_THROW(keeper->callHeldOnce(), std::bad_function_call);
    EXPECT_FALSE(keeper->slot);
    keeper->slot = [](int x) { return x; };
    EXPECT_EQ(keeper->callHeldOnce(), 0);
    Slot aside = std::move(keeper->slot);
    keeper->slot = nullptr;
    EXPECT_THROW(keeper->callHeldOnce(), std::bad_function_call);
    EXPECT_FALSE(keeper->slot);
}

}  // namespace
}  // namespace engine
