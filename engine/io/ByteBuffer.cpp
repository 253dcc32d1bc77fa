/*
 * Manages one malloc'd byte block together with its size. Copies go through copyFrom, moves hand
 * the pointer over and leave the source with a null pointer and size 0, and clear frees the block
 * and resets both fields. Every path that ends with no bytes leaves a null pointer and a size of
 * 0.
 */
#include "engine/io/ByteBuffer.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

const ByteBuffer ByteBuffer::Null;

// Delegating to the default constructor first nulls the fields, so the clear inside copyFrom frees
// nothing.
ByteBuffer::ByteBuffer(const ByteBuffer& other) : ByteBuffer() {
    copyFrom(other._bytes, other._size);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    other._bytes = nullptr;
    other._size = 0;
}

ByteBuffer::~ByteBuffer() {
    clear();
}

// Self-assignment needs no check, given the order of steps in copyFrom.
ByteBuffer& ByteBuffer::operator=(const ByteBuffer& other) {
    copyFrom(other._bytes, other._size);
    return *this;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        clear();
        _bytes = other._bytes;
        _size = other._size;
        other._bytes = nullptr;
        other._size = 0;
    }
    return *this;
}

void ByteBuffer::copyFrom(const unsigned char* bytes, ssize_t size) {
    // The copy is made before the old block goes, so copying from inside this buffer is safe.
    unsigned char* copy = nullptr;
    // A failed allocation is only logged; the old contents are still cleared.
    if (bytes != nullptr && size > 0) {
        copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        if (copy == nullptr) {
            logMessage("ByteBuffer: cannot allocate %zd bytes", size);
        } else {
            std::memcpy(copy, bytes, static_cast<size_t>(size));
        }
    }
    clear();
    if (copy != nullptr) {
        _bytes = copy;
        _size = size;
    }
}

void ByteBuffer::takeBytes(unsigned char* bytes, ssize_t size) {
    if (bytes == _bytes) {
        // Adopting the block already held only changes its recorded size.
        _bytes = nullptr;
        _size = 0;
    } else {
        clear();
    }
    // On null bytes or a size below 1 the block is freed, so ownership passes either way; free of
    // null does nothing.
    if (bytes != nullptr && size > 0) {
        _bytes = bytes;
        _size = size;
    } else {
        std::free(bytes);
    }
}

void ByteBuffer::clear() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace engine
