#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

/// Recognises and unpacks packed data in memory: gzip or zlib streams, and CCZ containers
/// (a 16-byte header in front of a zlib stream, "CCZp" ones scrambled with the application's key).
/// Every unpacked block is allocated with malloc and belongs to the caller, who frees it.
namespace ZipUtils {

/// Deflate spends at least one bit on a length code and one on a distance code for the longest
/// copy (258 bytes), so a byte of deflate data inflates to at most 1032 bytes.
constexpr size_t kMaxInflatedBytesPerByte = 1032;

/// At least 2 bytes starting 1F 8B.
bool isGZipBuffer(const unsigned char* buffer, size_t length);

/// At least 16 bytes starting "CCZ!" or "CCZp".
bool isCCZBuffer(const unsigned char* buffer, size_t length);

/// Inflates a zlib or gzip stream into a buffer that starts at `outLengthHint` bytes and doubles
/// while the data needs more room. Returns the unpacked length with `*out` owning the bytes, or 0
/// with `*out` null when the stream is broken, truncated or unpacks to more than 256 MiB.
size_t inflateMemoryWithHint(const unsigned char* in, size_t inLength, unsigned char** out,
                             size_t outLengthHint);

/// inflateMemoryWithHint with a first buffer of 256 KiB.
size_t inflateMemory(const unsigned char* in, size_t inLength, unsigned char** out);

/// Unpacks a CCZ container. A "CCZp" container is unscrambled in place, so `buffer` must be
/// bytes the caller owns and no longer needs packed. Returns the unpacked length with `*out`
/// owning the bytes, or -1 with `*out` null (at once, before allocating, when the header claims
/// more than the packed bytes can inflate to).
int inflateCCZBuffer(unsigned char* buffer, size_t length, unsigned char** out);

/// Sets the 128-bit key of "CCZp" containers; until it is set they are refused. The key stream
/// is built once per process from the key in force when the first scrambled container is read,
/// so the key is set once, at start-up.
void setScramblingKey(uint32_t part1, uint32_t part2, uint32_t part3, uint32_t part4);

}  // namespace ZipUtils
}  // namespace engine
