#include "engine/core/HeldFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/HeldCallback.h"
#include "engine/core/RefPtr.h"
#include "tests/support/CallbackKeeper.h"

namespace engine {
namespace {

using Keeper = test::CallbackKeeper;
using Slot = Keeper::Slot;

// Whether the slot holds its callback in a HeldFunction, as it does from its first held call.
bool holds(const Slot& slot) {
    return slot.target<HeldFunction<int(int)>>() != nullptr;
}

// A copy of a slot, taken before or after the slot's first held call, is a copy of the callback
// with state of its own; and a held slot is still the std::function it was.
TEST(HeldFunctionTest, ACopyOfAHeldSlotIsACallbackWithAClosureOfItsOwn) {
    RefPtr<Keeper> keeper = Keeper::make();
    keeper->slot = [calls = 0](int x) mutable { return ++calls + x; };
    Slot before = keeper->slot;
    EXPECT_FALSE(holds(keeper->slot));
    EXPECT_EQ(keeper->callHeldOnce(), 1);
    EXPECT_TRUE(holds(keeper->slot));

    Slot after = keeper->slot;
    EXPECT_EQ(after(0), 2);
    EXPECT_EQ(after(0), 3);
    EXPECT_EQ(keeper->callHeldOnce(), 2);
    EXPECT_EQ(keeper->slot(0), 3);
    EXPECT_EQ(before(0), 1);

    // A held slot copied into another is held there too, and called held without a new block.
    RefPtr<Keeper> other = Keeper::make();
    other->slot = keeper->slot;
    EXPECT_TRUE(holds(other->slot));
    EXPECT_EQ(other->callHeldOnce(), 4);
    EXPECT_EQ(keeper->callHeldOnce(), 4);
}

// The closure goes exactly once: with its holder when no call is under way, else when the last
// call under way returns, whatever went during the call. The closure's capture counts the live
// closures: the test's own reference, plus one for each.
TEST(HeldFunctionTest, AClosureGoesWithItsHolderOrAfterTheLastCallUnderWay) {
    struct Case {
        const char* name;
        // Runs inside the first (outer) held call; may return a copy to keep after the call.
        std::function<Slot(RefPtr<Keeper>& keeper)> during;
        // Closures alive inside the call after `during`, and after the call.
        long insideAfter;
        long afterCall;
    };
    const std::vector<Case> cases = {
        {"leaves the slot alone", [](RefPtr<Keeper>&) { return Slot(); }, 1, 1},
        {"clears the slot",
         [](RefPtr<Keeper>& keeper) {
             keeper->slot = nullptr;
             return Slot();
         },
         1, 0},
        {"lets go of the slot's owner",
         [](RefPtr<Keeper>& keeper) {
             keeper = nullptr;
             return Slot();
         },
         1, 0},
        {"calls itself held, and the inner call clears the slot",
         [](RefPtr<Keeper>& keeper) {
             keeper->callHeldOnce();
             return Slot();
         },
         1, 0},
        {"copies the slot away, then clears it",
         [](RefPtr<Keeper>& keeper) {
             Slot copy = keeper->slot;
             keeper->slot = nullptr;
             return copy;
         },
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto token = std::make_shared<int>(0);
        RefPtr<Keeper> keeper = Keeper::make();
        Slot kept;
        long inside = -1;
        keeper->slot = [&c, &keeper, &kept, &inside, token](int) {
            if (*token == 0) {
                *token = 1;
                kept = c.during(keeper);
                inside = token.use_count() - 1;
            } else if (keeper) {
                // The inner call of a call that calls itself held.
                keeper->slot = nullptr;
            }
            return 0;
        };
        keeper->callHeldOnce();
        EXPECT_EQ(inside, c.insideAfter);
        EXPECT_EQ(token.use_count() - 1, c.afterCall);
        keeper = nullptr;
        kept = nullptr;
        EXPECT_EQ(token.use_count(), 1);
    }
}

// A std::function may keep its target inline, in a block its allocator makes, or in one made by
// the target's class, and frees it accordingly. So a HeldFunction, wherever it is kept, leaves its
// closure to the call under way when it goes during that call: the closure reads its captures
// after, and goes exactly once, when the call returns.
TEST(HeldFunctionTest,
     AHeldFunctionThatGoesDuringItsCallLeavesTheClosureToTheCallWhereverItIsKept) {
    using Held = HeldFunction<int(int)>;
    // A callable that keeps a HeldFunction as its member, as a closure would.
    struct Wrapper {
        Held held;
        int operator()(int x) const { return held(x); }
    };
    struct Case {
        const char* name;
        // Keeps a HeldFunction of `closure` in its place, points `letGo` at what ends it, and
        // calls it once.
        std::function<int(Slot closure, std::function<void()>& letGo)> keepAndCall;
    };
    const std::vector<Case> cases = {
        {"in a std::function",
         [](Slot closure, std::function<void()>& letGo) {
             auto slot = std::make_unique<Slot>(Held(std::move(closure)));
             letGo = [&slot] { slot = nullptr; };
             return Held::heldBy(*slot)(0);
         }},
        {"in a callable in a std::function",
         [](Slot closure, std::function<void()>& letGo) {
             auto slot = std::make_unique<Slot>(Wrapper{Held(std::move(closure))});
             letGo = [&slot] { slot = nullptr; };
             return slot->target<Wrapper>()->held(0);
         }},
        {"in place, in an optional",
         [](Slot closure, std::function<void()>& letGo) {
             std::optional<Held> held(std::in_place, std::move(closure));
             letGo = [&held] { held.reset(); };
             return (*held)(0);
         }},
        {"in a vector's storage",
         [](Slot closure, std::function<void()>& letGo) {
             std::vector<Held> held;
             held.emplace_back(std::move(closure));
             letGo = [&held] { held.clear(); };
             return held.front()(0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto token = std::make_shared<int>(0);
        std::function<void()> letGo;
        long aliveAfterLetGo = -1;
        const std::string words = "the closure still reads what it captured";
        std::string heard;
        Slot closure = [&letGo, &aliveAfterLetGo, &heard, token, words](int x) {
            letGo();
            aliveAfterLetGo = token.use_count() - 1;
            heard = words;
            return x + 1;
        };
        EXPECT_EQ(c.keepAndCall(std::move(closure), letGo), 1);
        EXPECT_EQ(aliveAfterLetGo, 1);
        EXPECT_EQ(heard, words);
        EXPECT_EQ(token.use_count(), 1);
    }
}

// A moved-from HeldFunction is empty: called, it throws as an empty std::function does, and the
// callback goes on in the one it moved to.
TEST(HeldFunctionTest, AMovedFromHeldFunctionThrowsWhenCalled) {
    using Held = HeldFunction<int(int)>;
    Held from{Slot([calls = 0](int x) mutable { return ++calls + x; })};
    EXPECT_EQ(from(0), 1);
    Held to(std::move(from));
    EXPECT_THROW(from(0), std::bad_function_call);
    EXPECT_EQ(to(0), 2);
    Slot slot = std::move(from);
    EXPECT_THROW(Held::heldBy(slot)(0), std::bad_function_call);
}

}  // namespace
}  // namespace engine
