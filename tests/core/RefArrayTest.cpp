/*
 * Tests the RefArray functions: an array retains what it appends, removes with or without
 * releasing, finds items by pointer, grows when needed and releases everything when freed. The
 * fixture makes three Items, each with a reference count of 1 owned by the test, and a fresh
 * array. TearDown frees the array and then releases each item. So a test that releases an item's
 * own reference must also remove it from items.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/RefArray.h"

namespace engine {
namespace {

// Records its destruction so a test can see which release was the last.
class Item : public Ref {
public:
    // deaths is a fixture member, so it is still alive when TearDown's releases run these
    // destructors.
    Item(std::vector<std::string>* deaths, std::string name)
        : _deaths(deaths), _name(std::move(name)) {}
    ~Item() override { _deaths->push_back(_name); }

private:
    std::vector<std::string>* _deaths;
    std::string _name;
};

class RefArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a", "b", "c"}) {
            items.push_back(new Item(&deaths, name));
        }
        // Asking for 0 gives the default capacity of 7 checked below.
        array = refArrayNew(0);
        ASSERT_NE(array, nullptr);
    }
    void TearDown() override {
        // Freeing first drops the array's references, so each item's release below brings it to
        // zero.
        refArrayFree(&array);
        for (Item* item : items) {
            item->release();
        }
    }
    void appendAll() {
        for (Item* item : items) {
            refArrayAppend(array, item);
        }
    }
    std::vector<Ref*> contents() const {
        // Copies just the num used slots, not the whole capacity.
        return std::vector<Ref*>(array->arr, array->arr + array->num);
    }

    std::vector<std::string> deaths;
    std::vector<Item*> items;
    RefArray* array = nullptr;
};

TEST_F(RefArrayTest, NewArrayHasDefaultCapacityAndGrowsByDoubling) {
    EXPECT_EQ(array->max, 7);
    EXPECT_EQ(array->num, 0);
    // Room for 8 more with num 0 and max 7 doubles the capacity once: 7 to 14.
    ASSERT_TRUE(refArrayEnsureExtraCapacity(array, 8));
    EXPECT_EQ(array->max, 14);
    for (int i = 0; i < 8; ++i) {
        refArrayAppend(array, items[0]);
    }
    EXPECT_EQ(array->num, 8);
    EXPECT_EQ(array->max, 14);
    // The test's own reference plus eight appends makes 9.
    EXPECT_EQ(items[0]->getReferenceCount(), 9u);
    EXPECT_EQ(array->arr[13], nullptr);  // grown slots start empty
}

TEST_F(RefArrayTest, AppendRetainsAndRemoveAtKeepsOrder) {
    appendAll();
    EXPECT_EQ(items[1]->getReferenceCount(), 2u);
    EXPECT_EQ(refArrayIndexOf(array, items[2]), 2);

    // With release true, items[0] goes from 2 back to 1.
    refArrayRemoveAt(array, 0, true);
    EXPECT_EQ(contents(), (std::vector<Ref*>{items[1], items[2]}));
    EXPECT_EQ(items[0]->getReferenceCount(), 1u);
    EXPECT_FALSE(refArrayContains(array, items[0]));

    refArrayRemoveAt(array, 1, false);  // the caller keeps the array's reference
    EXPECT_EQ(contents(), (std::vector<Ref*>{items[1]}));
    EXPECT_EQ(items[2]->getReferenceCount(), 2u);
    items[2]->release();
}

TEST_F(RefArrayTest, BadIndicesAndNullArraysAreRefused) {
    appendAll();
    // Index 3 equals num, and -1 is negative; both are out of range, and neither changes anything.
    refArrayRemoveAt(array, 3, true);
    refArrayRemoveAt(array, -1, true);
    EXPECT_EQ(array->num, 3);
    EXPECT_EQ(refArrayIndexOf(nullptr, items[0]), -1);
    refArrayAppend(nullptr, items[0]);
    RefArray* none = nullptr;
    refArrayFree(&none);
    // Still the test's reference plus the array's; the null append retained nothing.
    EXPECT_EQ(items[0]->getReferenceCount(), 2u);
}

TEST_F(RefArrayTest, AppendingToAFullArrayGrowsIt) {
    RefArray* small = refArrayNew(1);
    refArrayAppend(small, items[0]);
    // The array is full at capacity 1, so this append grows it to 2.
    refArrayAppend(small, items[1]);
    EXPECT_EQ(small->num, 2);
    EXPECT_EQ(small->max, 2);
    refArrayFree(&small);
    EXPECT_EQ(small, nullptr);
    // Free released small's reference, so the count drops from 2 to 1.
    EXPECT_EQ(items[1]->getReferenceCount(), 1u);
}

TEST_F(RefArrayTest, RemoveAllReleasesLastToFirstAndKeepsCapacity) {
    appendAll();
    for (Item* item : items) {
        item->release();  // the array holds the only references now
    }
    refArrayRemoveAll(array);
    // Cleared so that TearDown does not release the items that just died.
    items.clear();
    EXPECT_EQ(deaths, (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(array->num, 0);
    EXPECT_EQ(array->max, 7);
    // On an emptied array, even searching for a null slot finds nothing.
    EXPECT_EQ(refArrayIndexOf(array, nullptr), -1);
}

TEST_F(RefArrayTest, FreeReleasesItemsAndClearsThePointer) {
    appendAll();
    refArrayFree(&array);
    EXPECT_EQ(array, nullptr);
    for (Item* item : items) {
        EXPECT_EQ(item->getReferenceCount(), 1u);
    }
}

}  // namespace
}  // namespace engine
