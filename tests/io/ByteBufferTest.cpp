/*
 * Tests ByteBuffer, which owns a block of bytes and its size. copyFrom copies bytes in, and
 * takeBytes adopts a block the caller allocated with malloc. Copies duplicate the block, while
 * moves hand it over and leave the source null. A buffer with no bytes, including the shared
 * ByteBuffer::Null, reports isNull with a null pointer and size zero.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/io/ByteBuffer.h"

namespace engine {
namespace {

// Copies the text without its terminating NUL.
ByteBuffer bufferOf(const char* text) {
    ByteBuffer buffer;
    buffer.copyFrom(reinterpret_cast<const unsigned char*>(text),
                    static_cast<ssize_t>(std::strlen(text)));
    return buffer;
}

std::string contents(const ByteBuffer& buffer) {
    return std::string(reinterpret_cast<const char*>(buffer.getBytes()),
                       static_cast<size_t>(buffer.getSize()));
}

TEST(ByteBuffer, NewAndSharedBuffersAreNull) {
    ByteBuffer empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_EQ(empty.getBytes(), nullptr);
    EXPECT_EQ(empty.getSize(), 0);
    EXPECT_TRUE(ByteBuffer::Null.isNull());
}

TEST(ByteBuffer, CopyFromCopiesAndEmptiesOnNothingToCopy) {
    ByteBuffer buffer = bufferOf("hello");
    EXPECT_FALSE(buffer.isNull());
    EXPECT_EQ(contents(buffer), "hello");

    const unsigned char bytes[] = {1, 2, 3};
    // A zero or negative size, or a null source, leaves the buffer null rather than still holding
    // its old bytes.
    buffer.copyFrom(bytes, 0);
    EXPECT_TRUE(buffer.isNull());
    EXPECT_EQ(buffer.getBytes(), nullptr);

    buffer = bufferOf("again");
    buffer.copyFrom(bytes, -4);
    EXPECT_TRUE(buffer.isNull());
    buffer = bufferOf("again");
    buffer.copyFrom(nullptr, 10);
    EXPECT_TRUE(buffer.isNull());
}

TEST(ByteBuffer, CopyFromItsOwnBytesKeepsThem) {
    ByteBuffer buffer = bufferOf("abcdef");
    // The source lies inside the buffer's own block. The result "cde" (offset 2, three bytes of
    // "abcdef") shows the bytes are read before that block is given up.
    buffer.copyFrom(buffer.getBytes() + 2, 3);
    EXPECT_EQ(contents(buffer), "cde");
}

TEST(ByteBuffer, CopiesAreDeepAndMovesTransferOwnership) {
    ByteBuffer original = bufferOf("data");
    ByteBuffer copy(original);
    EXPECT_NE(copy.getBytes(), original.getBytes());
    EXPECT_EQ(contents(copy), "data");

    ByteBuffer assigned = bufferOf("old");
    assigned = original;
    EXPECT_NE(assigned.getBytes(), original.getBytes());
    EXPECT_EQ(contents(assigned), "data");
    const ByteBuffer& same = assigned;
    assigned = same;  // self-assignment keeps the bytes
    EXPECT_EQ(contents(assigned), "data");

    // The raw pointer is kept to show that moving hands over the same block instead of copying it.
    unsigned char* bytes = original.getBytes();
    ByteBuffer moved(std::move(original));
    EXPECT_EQ(moved.getBytes(), bytes);
    EXPECT_TRUE(original.isNull());

    ByteBuffer target = bufferOf("replaced");
    target = std::move(moved);
    EXPECT_EQ(target.getBytes(), bytes);
    EXPECT_TRUE(moved.isNull());

    ByteBuffer& alias = target;
    target = std::move(alias);  // moving into itself does nothing
    EXPECT_EQ(contents(target), "data");
}

TEST(ByteBuffer, TakeBytesAdoptsTheBlockAndFreesTheOld) {
    ByteBuffer buffer = bufferOf("old");
    auto* block = static_cast<unsigned char*>(std::malloc(4));
    std::memcpy(block, "new!", 4);
    // From here on the buffer owns block, so the test must not free it; the earlier "old" block is
    // given up by takeBytes.
    buffer.takeBytes(block, 4);
    EXPECT_EQ(buffer.getBytes(), block);
    EXPECT_EQ(contents(buffer), "new!");

    // Adopting the block it already holds must keep the bytes; only the size changes, so the first
    // two bytes remain.
    buffer.takeBytes(buffer.getBytes(), 2);  // the same block, a shorter size
    EXPECT_EQ(contents(buffer), "ne");

    // A size of zero leaves the buffer null even though a block was passed in.
    buffer.takeBytes(static_cast<unsigned char*>(std::malloc(8)), 0);
    EXPECT_TRUE(buffer.isNull());
}

}  // namespace
}  // namespace engine
