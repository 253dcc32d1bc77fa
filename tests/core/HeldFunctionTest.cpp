#include "engine/core/HeldFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using Callback = HeldFunction<int(int)>;

int twice(int x) {
    return 2 * x;
}

// Listener callbacks used to be std::function members, and code that sets them is written for
// that: whatever a std::function would take, and be empty for, this takes and is empty for.
TEST(HeldFunctionTest, TakesWhatAStdFunctionTakesAndIsEmptyWhereItWouldBe) {
    int (*const noFunction)(int) = nullptr;
    struct Case {
        const char* name;
        Callback callback;
        bool set;
    };
    const std::vector<Case> cases = {
        {"default", Callback(), false},
        {"nullptr", Callback(nullptr), false},
        {"a null function pointer", Callback(noFunction), false},
        {"an empty std::function", Callback(std::function<int(int)>()), false},
        {"a function", Callback(twice), true},
        {"a lambda", Callback([](int x) { return x + 1; }), true},
        {"a std::function", Callback(std::function<int(int)>(twice)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<bool>(c.callback), c.set);
        EXPECT_EQ(c.callback == nullptr, !c.set);
        EXPECT_EQ(nullptr != c.callback, c.set);
        if (c.set) {
            EXPECT_GT(c.callback(3), 3);
            // Handed on where a std::function is asked for, it is still the same callback.
            const std::function<int(int)> handedOn = c.callback;
            EXPECT_EQ(handedOn(3), c.callback(3));
        } else {
            EXPECT_THROW(c.callback(3), std::bad_function_call);
        }
    }
}

// A copy is a copy of the callback, with state of its own; a move hands the callback over.
TEST(HeldFunctionTest, ACopyHasAClosureOfItsOwnAndAMoveHandsTheClosureOver) {
    Callback counter = [calls = 0](int x) mutable { return ++calls + x; };
    EXPECT_EQ(counter(0), 1);
    Callback copy = counter;
    EXPECT_EQ(copy(0), 2);
    EXPECT_EQ(copy(0), 3);
    EXPECT_EQ(counter(0), 2);

    Callback moved = std::move(counter);
    EXPECT_EQ(moved(0), 3);
    counter = moved;
    moved = nullptr;
    EXPECT_FALSE(moved);
    EXPECT_EQ(counter(0), 4);
}

}  // namespace
}  // namespace engine
