#include "engine/core/HeldFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

}  // namespace
}  // namespace engine
