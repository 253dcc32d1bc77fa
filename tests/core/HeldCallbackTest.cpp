#include "engine/core/HeldCallback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using Log = std::vector<std::string>;
using Slot = std::function<int(int)>;

// A stored callback called through callHeld, while its call does something to its own slot. The
// callback counts its calls in its own state and reads a capture large enough to live outside
// the std::function object after whatever it did.
TEST(HeldCallbackTest, TheSlotEndsAsTheCallLeftItAndTheClosureSurvivesItsCall) {
    struct Case {
        const char* name;
        // Runs inside the first call; `stray` may receive something to call later.
        std::function<void(Slot& slot, Slot& stray)> during;
        // What two calls through callHeld, then one through the slot, answer (-1: the slot
        // was empty at the third).
        std::vector<int> answers;
    };
    const std::vector<Case> cases = {
        {"leaves the slot alone: the state carries over", [](Slot&, Slot&) {}, {1, 2, 3}},
        {"clears the slot", [](Slot& slot, Slot&) { slot = nullptr; }, {1, -1, -1}},
        {"replaces the slot",
         [](Slot& slot, Slot&) { slot = [](int x) { return 100 + x; }; },
         {1, 100, 100}},
        {"copies the slot away", [](Slot& slot, Slot& stray) { stray = slot; }, {1, 2, 3}},
        {"calls itself through the slot",
         [](Slot& slot, Slot&) { EXPECT_EQ(slot(0), 2); },
         {1, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slot slot;
        Slot stray;
        Log heard;
        const std::string words = "the closure still reads what it captured";
        slot = [&c, &slot, &stray, &heard, words, calls = 0](int x) mutable {
            const int answer = ++calls + x;
            if (calls == 1) {
                c.during(slot, stray);
                heard.push_back(words);
            }
            return answer;
        };
        std::vector<int> answers;
        answers.push_back(callHeld(slot, 0));
        answers.push_back(slot ? callHeld(slot, 0) : -1);
        answers.push_back(slot ? slot(0) : -1);
        EXPECT_EQ(answers, c.answers);
        EXPECT_EQ(heard, Log{words});
        if (stray) {
            // The copy taken during the call still reaches a live closure.
            EXPECT_GT(stray(0), 0);
        }
    }
}

}  // namespace
}  // namespace engine
