/*
 * Tests Ref reference counting and the autorelease pool. The tests pin down when an autoreleased
 * object dies and in what order. They also check the references held by Vector and RefMap, and
 * exact counts for an object that any thread may hold. SetUp clears the current pool, so objects
 * left by earlier tests cannot die in the middle of a test and change its deaths log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Ref.h"
#include "engine/core/RefMap.h"
#include "engine/core/Vector.h"

namespace engine {
namespace {

// Records destructions so a test can see exactly when an object dies.
class Tracked : public Ref {
public:
    explicit Tracked(std::vector<std::string>* log, std::string name)
        : _log(log), _name(std::move(name)) {}
    ~Tracked() override { _log->push_back(_name); }

private:
    std::vector<std::string>* _log;
    std::string _name;
};

// Autoreleases a fresh object from its destructor, as a node's cleanup might.
class AutoreleasesOnDeath : public Ref {
public:
    AutoreleasesOnDeath(std::vector<std::string>* log) : _log(log) {}
    // Runs while the pool is clearing, so the new object is autoreleased in the middle of a clear.
    ~AutoreleasesOnDeath() override { (new Tracked(_log, "late"))->autorelease(); }

private:
    std::vector<std::string>* _log;
};

// Any thread may hold one; counts its deaths.
class HeldAnywhere : public Ref {
public:
    // The HeldOnAnyThread tag is what the two-thread test below relies on for exact counts.
    explicit HeldAnywhere(std::atomic<int>* deaths) : Ref(HeldOnAnyThread()), _deaths(deaths) {}
    ~HeldAnywhere() override { ++*_deaths; }

private:
    std::atomic<int>* _deaths;
};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override { pool()->clear(); }
    // After destroyInstance, this call yields a new pool, as the destroy test checks.
    static AutoreleasePool* pool() { return ReleasePoolManager::getInstance()->getCurrentPool(); }
    std::vector<std::string> deaths;
};

TEST_F(RefTest, ObjectIdsIncreaseByOne) {
    Tracked a(&deaths, "a");
    Tracked b(&deaths, "b");
    // Two objects made one after the other get ids one apart, and each starts with a count of 1.
    EXPECT_EQ(b.getObjectId(), a.getObjectId() + 1);
    EXPECT_EQ(a.getReferenceCount(), 1u);
}

TEST_F(RefTest, AutoreleasedObjectDiesAtClearNotBefore) {
    auto* object = new Tracked(&deaths, "a");
    // autorelease returns the same object and leaves its count at 1 until the clear.
    EXPECT_EQ(object->autorelease(), object);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(deaths.empty());
    pool()->clear();
    EXPECT_EQ(deaths, std::vector<std::string>{"a"});
}

TEST_F(RefTest, RetainedAndTwiceAutoreleasedObjectDiesAtClear) {
    auto* object = new Tracked(&deaths, "a");
    object->retain();
    object->autorelease();
    object->autorelease();
    // One reference from new and one from retain make 2. Each of the two autoreleases is paid back
    // by a release in clear, so the count reaches 0 and the object dies there.
    EXPECT_EQ(object->getReferenceCount(), 2u);
    pool()->clear();
    EXPECT_EQ(deaths, std::vector<std::string>{"a"});
}

TEST_F(RefTest, ObjectAutoreleasedDuringClearWaitsForNextClear) {
    (new AutoreleasesOnDeath(&deaths))->autorelease();
    // This clear kills the first object, whose destructor autoreleases "late". That object is not
    // released by the clear already running.
    pool()->clear();
    EXPECT_TRUE(deaths.empty());
    pool()->clear();
    EXPECT_EQ(deaths, std::vector<std::string>{"late"});
}

TEST_F(RefTest, ClearReleasesInInsertionOrder) {
    (new Tracked(&deaths, "first"))->autorelease();
    (new Tracked(&deaths, "second"))->autorelease();
    pool()->clear();
    EXPECT_EQ(deaths, (std::vector<std::string>{"first", "second"}));
}

TEST_F(RefTest, DestroyingManagerReleasesOwedObjectsAndNextUseMakesFreshPool) {
    (new Tracked(&deaths, "a"))->autorelease();
    (new Tracked(&deaths, "b"))->autorelease();
    // Destroying the manager releases both owed objects, in the order they were autoreleased.
    ReleasePoolManager::destroyInstance();
    EXPECT_EQ(deaths, (std::vector<std::string>{"a", "b"}));
    AutoreleasePool* fresh = pool();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getName(), "engine autorelease pool");
}

TEST_F(RefTest, VectorHoldsOneReferencePerElement) {
    auto* a = new Tracked(&deaths, "a");
    auto* b = new Tracked(&deaths, "b");
    auto* c = new Tracked(&deaths, "c");
    {
        Vector<Tracked*> vector(4);
        vector.clear();  // empty clear changes nothing
        vector.pushBack(a);
        vector.pushBack(b);
        vector.pushBack(c);
        EXPECT_EQ(a->getReferenceCount(), 2u);
        // Erasing releases c, taking it from 2 to 1, so the release below kills it.
        vector.erase(2);
        EXPECT_EQ(vector.size(), 2u);
        EXPECT_EQ(vector.at(0), a);
        EXPECT_EQ(vector.at(1), b);
        EXPECT_EQ(c->getReferenceCount(), 1u);
        c->release();
        EXPECT_EQ(deaths, std::vector<std::string>{"c"});
        // a and b stay alive on the vector's references alone and die when it goes out of scope,
        // in element order.
        a->release();
        b->release();
        EXPECT_EQ(deaths.size(), 1u);
    }
    EXPECT_EQ(deaths, (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(RefTest, RefMapReinsertKeepsCountAndEraseOfAbsentKeyIsFalse) {
    auto* a = new Tracked(&deaths, "a");
    auto* b = new Tracked(&deaths, "b");
    RefMap<std::string, Tracked*> map;
    map.insert("k", a);
    // Inserting the same object under the same key again keeps one reference: 1 + 1 = 2.
    map.insert("k", a);
    EXPECT_EQ(a->getReferenceCount(), 2u);
    EXPECT_FALSE(map.erase("missing"));
    EXPECT_EQ(a->getReferenceCount(), 2u);
    // Replacing the value releases a (2 to 1) and retains b.
    map.insert("k", b);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    EXPECT_EQ(map.at("k"), b);
    EXPECT_EQ(map.at("missing"), nullptr);
    a->release();
    b->release();
    // a died on its own release; b lives on the map's reference until the erase below.
    EXPECT_TRUE(deaths == std::vector<std::string>{"a"});
    EXPECT_TRUE(map.erase("k"));
    EXPECT_EQ(deaths, (std::vector<std::string>{"a", "b"}));
}

// Two threads retain and release an object that any thread may hold, at once and many times:
// each count is exact, and the object dies once, with the last release, whichever thread makes it.
TEST_F(RefTest, AnObjectHeldOnAnyThreadCountsExactlyOnTwoThreadsAtOnce) {
    constexpr int kObjects = 50;
    constexpr int kTurns = 2000;
    std::atomic<int> deaths{0};
    for (int made = 1; made <= kObjects; ++made) {
        auto* object = new HeldAnywhere(&deaths);
        // A count of 2 before the thread starts means neither side's turns can reach zero. Each
        // side then drops one reference as it finishes.
        object->retain();
        std::thread other([object] {
            for (int turn = 0; turn < kTurns; ++turn) {
                object->retain();
                object->release();
            }
            object->release();
        });
        for (int turn = 0; turn < kTurns; ++turn) {
            object->retain();
            // This thread holds its own reference plus the one just taken, so the count is at
            // least 2 whatever the other thread does.
            EXPECT_GE(object->getReferenceCount(), 2u);
            object->release();
        }
        object->release();
        other.join();
        // After the join, each object has died exactly once, whichever thread made the last
        // release.
        EXPECT_EQ(deaths.load(), made);
    }
}

}  // namespace
}  // namespace engine
