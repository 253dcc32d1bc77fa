#include "engine/io/ZipUtils.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace engine {
namespace ZipUtils {
namespace {

// The largest unpacked block accepted: an 8192 x 8192 RGBA image. Beyond it a stream is taken
// for a bomb or a corrupt length rather than exhausting memory.
constexpr size_t kMaxUnpackedLength = size_t(256) << 20;

constexpr size_t kCCZHeaderLength = 16;
constexpr size_t kScrambleOffset = 12;

// Scrambling: the key stream is the key's encryption of zero words; the first words of the data
// are all XORed, after them only every 64th, which hides the zlib header at a small cost.
constexpr size_t kKeyStreamWords = 1024;
constexpr size_t kFullyScrambledWords = 512;
constexpr size_t kScrambleDistance = 64;

std::mutex s_keyMutex;
std::array<uint32_t, 4> s_key{};
std::atomic<bool> s_hasKey{false};
std::once_flag s_keyStreamBuilt;
std::array<uint32_t, kKeyStreamWords> s_keyStream{};

// Corrected block TEA over the zeroed key stream: 6 + 52 / 1024 = 6 cycles.
void buildKeyStream() {
    std::array<uint32_t, 4> key;
    {
        std::lock_guard<std::mutex> lock(s_keyMutex);
        key = s_key;
    }
    constexpr uint32_t kDelta = 0x9E3779B9u;
    uint32_t* v = s_keyStream.data();
    const size_t n = kKeyStreamWords;
    auto mix = [&key](uint32_t y, uint32_t z, uint32_t sum, size_t p, uint32_t e) {
        return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^
               ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
    };
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    for (int cycle = 0; cycle < 6; ++cycle) {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            const uint32_t y = v[p + 1];
            z = v[p] += mix(y, z, sum, p, e);
        }
        const uint32_t y = v[0];
        z = v[n - 1] += mix(y, z, sum, p, e);
    }
}

uint16_t readBigEndian16(const unsigned char* p) {
    return uint16_t((p[0] << 8) | p[1]);
}

uint32_t readBigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void xorLittleEndianWord(unsigned char* p, uint32_t key) {
    for (int i = 0; i < 4; ++i) {
        p[i] ^= static_cast<unsigned char>(key >> (8 * i));
    }
}

void unscramble(unsigned char* data, size_t length) {
    std::call_once(s_keyStreamBuilt, buildKeyStream);
    unsigned char* words = data + kScrambleOffset;
    const size_t count = (length - kScrambleOffset) / 4;
    size_t keyIndex = 0;
    auto xorWord = [&](size_t i) {
        xorLittleEndianWord(words + 4 * i, s_keyStream[keyIndex]);
        keyIndex = (keyIndex + 1) % kKeyStreamWords;
    };
    size_t i = 0;
    for (; i < count && i < kFullyScrambledWords; ++i) {
        xorWord(i);
    }
    for (; i < count; i += kScrambleDistance) {
        xorWord(i);
    }
}

// Frees a half-filled inflate buffer and reports the failure the same way everywhere.
size_t failInflate(z_stream* stream, unsigned char* buffer, unsigned char** out) {
    inflateEnd(stream);
    free(buffer);
    *out = nullptr;
    return 0;
}

}  // namespace

bool isGZipBuffer(const unsigned char* buffer, size_t length) {
    return buffer != nullptr && length >= 2 && buffer[0] == 0x1F && buffer[1] == 0x8B;
}

bool isCCZBuffer(const unsigned char* buffer, size_t length) {
    return buffer != nullptr && length >= kCCZHeaderLength &&
           (memcmp(buffer, "CCZ!", 4) == 0 || memcmp(buffer, "CCZp", 4) == 0);
}

size_t inflateMemoryWithHint(const unsigned char* in, size_t inLength, unsigned char** out,
                             size_t outLengthHint) {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    if ((in == nullptr && inLength != 0) || inLength > UINT_MAX) {
        return 0;
    }
    size_t bufferLength = std::min(std::max<size_t>(outLengthHint, 1), kMaxUnpackedLength);
    auto* buffer = static_cast<unsigned char*>(malloc(bufferLength));
    if (buffer == nullptr) {
        return 0;
    }

    z_stream stream{};
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = buffer;
    stream.avail_out = static_cast<uInt>(bufferLength);
    // 15 window bits plus 32: accept a zlib or a gzip header.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) {
        free(buffer);
        return 0;
    }

    for (;;) {
        const int err = inflate(&stream, Z_NO_FLUSH);
        if (err == Z_STREAM_END) {
            break;
        }
        if (err != Z_OK && err != Z_BUF_ERROR) {
            // Data errors, dictionary requests and out-of-memory all end here.
            return failInflate(&stream, buffer, out);
        }
        if (stream.avail_out != 0) {
            // Room is left, so inflate stopped for want of input: the stream is truncated.
            return failInflate(&stream, buffer, out);
        }
        if (bufferLength >= kMaxUnpackedLength) {
            return failInflate(&stream, buffer, out);
        }
        const size_t produced = bufferLength;
        bufferLength = std::min(bufferLength * 2, kMaxUnpackedLength);
        auto* grown = static_cast<unsigned char*>(realloc(buffer, bufferLength));
        if (grown == nullptr) {
            return failInflate(&stream, buffer, out);
        }
        buffer = grown;
        stream.next_out = buffer + produced;
        stream.avail_out = static_cast<uInt>(bufferLength - produced);
    }

    const size_t unpacked = stream.total_out;
    inflateEnd(&stream);
    *out = buffer;
    return unpacked;
}

size_t inflateMemory(const unsigned char* in, size_t inLength, unsigned char** out) {
    return inflateMemoryWithHint(in, inLength, out, 256 * 1024);
}

int inflateCCZBuffer(unsigned char* buffer, size_t length, unsigned char** out) {
    if (out == nullptr) {
        return -1;
    }
    *out = nullptr;
    if (!isCCZBuffer(buffer, length)) {
        return -1;
    }
    const uint16_t compressionType = readBigEndian16(buffer + 4);
    const uint16_t version = readBigEndian16(buffer + 6);
    if (compressionType != 0) {
        return -1;
    }
    if (buffer[3] == '!') {
        if (version > 2) {
            return -1;
        }
    } else {
        if (version != 0 || !s_hasKey.load()) {
            return -1;
        }
        unscramble(buffer, length);
    }

    const uint32_t unpackedLength = readBigEndian32(buffer + 12);
    if (unpackedLength == 0 || unpackedLength > kMaxUnpackedLength ||
        unpackedLength / kMaxInflatedBytesPerByte > length - kCCZHeaderLength) {
        return -1;
    }
    auto* unpacked = static_cast<unsigned char*>(malloc(unpackedLength));
    if (unpacked == nullptr) {
        return -1;
    }
    uLongf produced = unpackedLength;
    const int err = uncompress(unpacked, &produced, buffer + kCCZHeaderLength,
                               static_cast<uLong>(length - kCCZHeaderLength));
    // Fewer bytes than the header promised would leave uninitialised bytes in the result.
    if (err != Z_OK || produced != unpackedLength) {
        free(unpacked);
        return -1;
    }
    *out = unpacked;
    return static_cast<int>(unpackedLength);
}

void setScramblingKey(uint32_t part1, uint32_t part2, uint32_t part3, uint32_t part4) {
    std::lock_guard<std::mutex> lock(s_keyMutex);
    s_key = {part1, part2, part3, part4};
    s_hasKey.store(true);
}

}  // namespace ZipUtils
}  // namespace engine
