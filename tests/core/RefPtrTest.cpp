#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"

namespace engine {
namespace {

// Records its death, and may hold a handle of its own (an owner whose member points back at
// what keeps it alive).
class Owned : public Ref {
public:
    Owned(std::vector<std::string>* deaths, std::string name)
        : _deaths(deaths), _name(std::move(name)) {}
    ~Owned() override { _deaths->push_back(_name); }

    RefPtr<Owned> held;

private:
    std::vector<std::string>* _deaths;
    std::string _name;
};

struct World {
    std::vector<std::string> deaths;
    Owned* make(const std::string& name) { return new Owned(&deaths, name); }
};

struct HandleCase {
    const char* name;
    // Arranges objects and handles, acts, and checks counts; the deaths are compared after.
    std::function<void(World&)> run;
    std::vector<std::string> deaths;
};

class RefPtrCases : public ::testing::TestWithParam<HandleCase> {};

TEST_P(RefPtrCases, KeepsCountsAndFreesAtTheRightTime) {
    World world;
    GetParam().run(world);
    EXPECT_EQ(world.deaths, GetParam().deaths);
}

const HandleCase kCases[] = {
    {"AssignRetainsAndDestructionReleases",
     [](World& w) {
         Owned* a = w.make("a");
         {
             RefPtr<Owned> handle;
             handle = a;
             EXPECT_EQ(a->getReferenceCount(), 2u);
             EXPECT_EQ(handle.get(), a);
             EXPECT_TRUE(handle);
         }
         EXPECT_EQ(a->getReferenceCount(), 1u);
         a->release();
     },
     {"a"}},
    {"ReplacingReleasesTheOldOneOnly",
     [](World& w) {
         RefPtr<Owned> handle = RefPtr<Owned>::adopt(w.make("a"));
         Owned* b = w.make("b");
         handle = b;
         EXPECT_EQ(w.deaths, std::vector<std::string>{"a"});
         EXPECT_EQ(b->getReferenceCount(), 2u);
         b->release();
     },
     {"a", "b"}},
    {"SelfAssignmentKeepsTheObject",
     [](World& w) {
         RefPtr<Owned> handle = RefPtr<Owned>::adopt(w.make("a"));
         handle = handle.get();
         const RefPtr<Owned>& same = handle;
         handle = same;
         handle = std::move(handle);
         ASSERT_TRUE(handle);
         EXPECT_EQ(handle->getReferenceCount(), 1u);
         EXPECT_TRUE(w.deaths.empty());
     },
     {"a"}},
    {"CopyRetainsMoveTakesOver",
     [](World& w) {
         RefPtr<Owned> first = RefPtr<Owned>::adopt(w.make("a"));
         RefPtr<Owned> copy = first;
         EXPECT_EQ(first->getReferenceCount(), 2u);
         RefPtr<Owned> moved = std::move(copy);
         EXPECT_FALSE(copy);
         EXPECT_EQ(moved->getReferenceCount(), 2u);
         RefPtr<Owned> assigned;
         assigned = std::move(moved);
         EXPECT_EQ(assigned->getReferenceCount(), 2u);
         first.reset();
         EXPECT_EQ(assigned->getReferenceCount(), 1u);
     },
     {"a"}},
    {"ResetReleasesAndEmpties",
     [](World& w) {
         RefPtr<Owned> handle = RefPtr<Owned>::adopt(w.make("a"));
         handle.reset();
         EXPECT_FALSE(handle);
         EXPECT_EQ(handle, nullptr);
         EXPECT_EQ(w.deaths, std::vector<std::string>{"a"});
         handle.reset();
     },
     {"a"}},
    {"DetachHandsTheReferenceOverWithoutReleasing",
     [](World& w) {
         RefPtr<Owned> handle = RefPtr<Owned>::adopt(w.make("a"));
         Owned* a = handle.detach();
         EXPECT_FALSE(handle);
         EXPECT_EQ(a->getReferenceCount(), 1u);
         handle.reset();
         EXPECT_TRUE(w.deaths.empty());
         a->release();
     },
     {"a"}},
    // The owner's only reference is held by the object its own handle points at: replacing
    // that object frees the owner, handle included, in the middle of the assignment.
    {"ReplacingTheObjectThatKeepsTheOwnerAlive",
     [](World& w) {
         Owned* owner = w.make("owner");
         Owned* keeper = w.make("keeper");
         keeper->held = RefPtr<Owned>::adopt(owner);
         owner->held = RefPtr<Owned>::adopt(keeper);
         owner->held = nullptr;
     },
     {"keeper", "owner"}},
    // The new object is retained before the old one goes: the old one's death cannot take the
    // new one with it.
    {"NewObjectRetainedBeforeTheOldIsReleased",
     [](World& w) {
         Owned* inner = w.make("inner");
         Owned* outer = w.make("outer");
         outer->held = RefPtr<Owned>::adopt(inner);
         RefPtr<Owned> handle = RefPtr<Owned>::adopt(outer);
         handle = inner;
         EXPECT_EQ(w.deaths, std::vector<std::string>{"outer"});
         EXPECT_EQ(inner->getReferenceCount(), 1u);
     },
     {"outer", "inner"}},
};

INSTANTIATE_TEST_SUITE_P(RefPtr, RefPtrCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine
