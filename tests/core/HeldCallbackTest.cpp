#include "engine/core/HeldCallback.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/HeldFunction.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {
namespace {

using Log = std::vector<std::string>;

// An engine object that keeps a callback.
template <class Slot>
class Keeper : public Ref {
public:
    static RefPtr<Keeper> make() { return RefPtr<Keeper>::adopt(new Keeper()); }
    Slot slot;
};

// The two ways a callback is held across its call: a std::function slot (whose type is fixed)
// called through callHeld, and a HeldFunction slot, which holds itself, called as it is.
struct StdFunctionSlot {
    using Slot = std::function<int(int)>;
    static int call(Keeper<Slot>* keeper) { return callHeld(keeper, &Keeper<Slot>::slot, 0); }
};
struct HeldFunctionSlot {
    using Slot = HeldFunction<int(int)>;
    static int call(Keeper<Slot>* keeper) { return keeper->slot(0); }
};

template <class Way>
class HeldCallbackTest : public ::testing::Test {};
using Ways = ::testing::Types<StdFunctionSlot, HeldFunctionSlot>;
TYPED_TEST_SUITE(HeldCallbackTest, Ways);

// A stored callback called held, while its call does something to its own slot or
// lets go of the slot's owner. The callback counts its calls in its own state and reads a
// capture large enough to live outside the std::function object after whatever it did.
TYPED_TEST(HeldCallbackTest, TheSlotEndsAsTheCallLeftItAndTheClosureSurvivesItsCall) {
    using Slot = typename TypeParam::Slot;
    using Held = Keeper<Slot>;
    struct Case {
        const char* name;
        // Runs inside the first call; `keeper` is the only reference to the slot's owner, and
        // `stray` may receive something to call later.
        std::function<void(RefPtr<Held>& keeper, Slot& stray)> during;
        // What two held calls, then one through the slot, answer (-1: the slot
        // was empty, or its owner gone, at that call).
        std::vector<int> answers;
    };
    const std::vector<Case> cases = {
        {"leaves the slot alone: the state carries over", [](RefPtr<Held>&, Slot&) {}, {1, 2, 3}},
        {"clears the slot",
         [](RefPtr<Held>& keeper, Slot&) { keeper->slot = nullptr; },
         {1, -1, -1}},
        {"replaces the slot",
         [](RefPtr<Held>& keeper, Slot&) { keeper->slot = [](int x) { return 100 + x; }; },
         {1, 100, 100}},
        {"wraps itself in a new callback",
         [](RefPtr<Held>& keeper, Slot&) {
             Slot itself = std::move(keeper->slot);
             keeper->slot = [itself](int x) { return 100 + itself(x); };
         },
         {1, 102, 103}},
        {"copies the slot away",
         [](RefPtr<Held>& keeper, Slot& stray) { stray = keeper->slot; },
         {1, 2, 3}},
        {"calls itself through the slot",
         [](RefPtr<Held>& keeper, Slot&) { EXPECT_EQ(keeper->slot(0), 2); },
         {1, 3, 4}},
        {"calls itself held",
         [](RefPtr<Held>& keeper, Slot&) { EXPECT_EQ(TypeParam::call(keeper.get()), 2); },
         {1, 3, 4}},
        {"lets go of the slot's owner",
         [](RefPtr<Held>& keeper, Slot&) { keeper = nullptr; },
         {1, -1, -1}},
        {"copies the slot away and lets go of its owner",
         [](RefPtr<Held>& keeper, Slot& stray) {
             stray = keeper->slot;
             keeper = nullptr;
         },
         {1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slot stray;
        RefPtr<Held> keeper = Held::make();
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
        answers.push_back(TypeParam::call(keeper.get()));
        answers.push_back(keeper && keeper->slot ? TypeParam::call(keeper.get()) : -1);
        answers.push_back(keeper && keeper->slot ? keeper->slot(0) : -1);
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
