/*
 * Checks the reference-counted string object. Equality compares every byte, including an embedded
 * NUL, and is false for null or for a ref of another type. A formatted string clones into a
 * separate autoreleased object, and that object hands itself to a visitor. The fixture clears the
 * current autorelease pool after each test, so created objects do not outlive it.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/DataVisitor.h"
#include "engine/core/Ref.h"
#include "engine/core/__String.h"

namespace engine {
namespace {

class StringObjectTest : public ::testing::Test {
protected:
    void TearDown() override { ReleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

class OtherRef : public Ref {};

class RecordingVisitor : public DataVisitor {
public:
    void visit(const __String* value) override { visited = value; }
    const __String* visited = nullptr;
};

TEST_F(StringObjectTest, ComparesTextByteForByteAndOnlyWithStrings) {
    // The explicit length 4 keeps the embedded NUL, so this text differs from the plain "ab"
    // compared two lines below.
    __String* text = __String::create(std::string("ab\0c", 4));
    EXPECT_TRUE(text->isEqual(__String::create(std::string("ab\0c", 4))));
    EXPECT_FALSE(text->isEqual(__String::create("ab")));
    EXPECT_FALSE(text->isEqual(nullptr));
    OtherRef other;
    EXPECT_FALSE(text->isEqual(&other));
}

TEST_F(StringObjectTest, FormatsClonesAndVisits) {
    __String* text = __String::createWithFormat("%s-%03d", "level", 7);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->getCString(), "level-007");

    __String* copy = text->clone();
    ASSERT_NE(copy, text);
    EXPECT_TRUE(copy->isEqual(text));
    // Handed out autoreleased, like every created object.
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    // After this retain the count is 2, so clearing the pool drops only the pool's reference and
    // leaves the test's 1.
    copy->retain();
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_STREQ(copy->getCString(), "level-007");

    RecordingVisitor visitor;
    copy->acceptVisitor(visitor);
    EXPECT_EQ(visitor.visited, copy);
    copy->release();
}

}  // namespace
}  // namespace engine
