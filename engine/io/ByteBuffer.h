#pragma once

#include <sys/types.h>

namespace engine {

/// An owned block of bytes (allocated with malloc, released with free) and its size. A buffer
/// with no bytes or a size of 0 is null.
class ByteBuffer {
public:
    /// The shared empty buffer, handed out by reference where an empty result is needed.
    static const ByteBuffer Null;

    constexpr ByteBuffer() : _bytes(nullptr), _size(0) {}
    /// A copy of the other's bytes.
    ByteBuffer(const ByteBuffer& other);
    /// Takes the other's bytes; the other becomes empty.
    ByteBuffer(ByteBuffer&& other) noexcept;
    ~ByteBuffer();

    /// A copy of the other's bytes; the old block is freed.
    ByteBuffer& operator=(const ByteBuffer& other);
    /// Takes the other's bytes; the other becomes empty. Moving into itself does nothing.
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    /// Replaces the contents by a copy of size bytes, which may lie inside this buffer. Null
    /// bytes, a size below 1 or a failed allocation leave the buffer empty.
    void copyFrom(const unsigned char* bytes, ssize_t size);
    /// Adopts a block allocated with malloc, without copying; the old block is freed. With null
    /// bytes or a size below 1 the buffer ends up empty (and owns nothing).
    void takeBytes(unsigned char* bytes, ssize_t size);

    bool isNull() const { return _bytes == nullptr || _size == 0; }
    unsigned char* getBytes() const { return _bytes; }
    ssize_t getSize() const { return _size; }

private:
    void clear();

    unsigned char* _bytes;
    ssize_t _size;
};

}  // namespace engine
