/*
 * Exercises the engine's decompression helpers. Gzip and zlib streams go through inflateMemory,
 * and the CCZ container with its 16-byte header, plain or scrambled, goes through
 * inflateCCZBuffer. Inputs are made here with zlib's deflate, and local helpers build CCZ headers
 * and reproduce the scrambling independently of the engine. Failure cases check that a failed call
 * returns 0 or -1 and sets the output pointer to null; the tests preset that pointer to a non-null
 * value to see the reset. Buffers returned on success are released with free, either directly or
 * through Unpacked. Because the scrambling key is process-wide, the keyless check runs in a child
 * process.
 */
#include <gtest/gtest.h>
#include <malloc.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/io/ZipUtils.h"

namespace engine {
namespace {

using Bytes = std::vector<unsigned char>;

// Bytes that compress a little, like image rows: runs of a few values.
Bytes sampleData(size_t length, uint32_t seed) {
    // Only the values 0 to 6 occur, so deflate finds repeats. The fixed seed makes each case
    // reproducible.
    std::mt19937 random(seed);
    Bytes data(length);
    for (size_t i = 0; i < length; ++i) {
        data[i] = static_cast<unsigned char>(random() % 7);
    }
    return data;
}

// The full byte range from a seeded generator, which barely compresses.
Bytes randomData(size_t length, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes data(length);
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(random());
    }
    return data;
}

// windowBits 15 + 16 writes a gzip header, 15 alone a zlib header.
Bytes deflateStream(const Bytes& data, int windowBits) {
    // Zero-initialised, so zalloc, zfree and opaque are null and zlib uses its default allocator.
    z_stream stream{};
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions returning
    // void.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound is an upper bound for the whole input, so one Z_FINISH call must end the
    // stream. The result is then trimmed to total_out.
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Bytes gzip(const Bytes& data) {
    return deflateStream(data, 15 + 16);
}
Bytes zlibStream(const Bytes& data) {
    return deflateStream(data, 15);
}

// Owns the buffer inflateMemory returns and frees it on scope exit. Freeing the initial nullptr
// does nothing.
struct Unpacked {
    size_t length;
    unsigned char* bytes;
    ~Unpacked() { free(bytes); }
};

TEST(ZipUtils, RecognisesGzipAndCCZBySignatureAndMinimumLength) {
    // Two bytes of gzip magic are enough for isGZipBuffer; one byte is not, and neither is a null
    // buffer of length 0.
    const unsigned char gzipMagic[] = {0x1F, 0x8B};
    EXPECT_FALSE(ZipUtils::isGZipBuffer(gzipMagic, 1));
    EXPECT_TRUE(ZipUtils::isGZipBuffer(gzipMagic, 2));
    EXPECT_FALSE(ZipUtils::isGZipBuffer(nullptr, 0));

    // Sixteen bytes make a full CCZ header for the check. Only the first four, the signature,
    // vary; 15 bytes are refused.
    std::string header(16, '\0');
    for (const char* signature : {"CCZ!", "CCZp"}) {
        header.replace(0, 4, signature);
        const auto* bytes = reinterpret_cast<const unsigned char*>(header.data());
        EXPECT_TRUE(ZipUtils::isCCZBuffer(bytes, 16)) << signature;
        EXPECT_FALSE(ZipUtils::isCCZBuffer(bytes, 15)) << signature;
    }
    header.replace(0, 4, "CCZx");
    EXPECT_FALSE(ZipUtils::isCCZBuffer(reinterpret_cast<const unsigned char*>(header.data()), 16));
}

TEST(ZipUtils, InflatesGzipAndZlibStreamsOfAnySize) {
    struct Case {
        const char* name;
        Bytes data;
        bool gzipHeader;
    };
    const Case cases[] = {
        {"gzip 100 B", sampleData(100, 1), true},
        {"gzip 600 KiB", sampleData(600 * 1024, 2), true},
        {"zlib 70 KiB", sampleData(70 * 1024, 3), false},
    };
    for (const Case& c : cases) {
        const Bytes packed = c.gzipHeader ? gzip(c.data) : zlibStream(c.data);
        Unpacked out{0, nullptr};
        out.length = ZipUtils::inflateMemory(packed.data(), packed.size(), &out.bytes);
        ASSERT_EQ(out.length, c.data.size()) << c.name;
        ASSERT_NE(out.bytes, nullptr) << c.name;
        EXPECT_EQ(Bytes(out.bytes, out.bytes + out.length), c.data) << c.name;
    }
}

TEST(ZipUtils, InflateDoublesTheFirstBufferUntilTheDataFits) {
    const Bytes data = sampleData(600 * 1024, 4);
    const Bytes packed = gzip(data);
    Unpacked out{0, nullptr};
    out.length = ZipUtils::inflateMemory(packed.data(), packed.size(), &out.bytes);
    ASSERT_EQ(out.length, data.size());
    // 256 KiB, 512 KiB, then 1 MiB: room for 600 KiB without a further doubling.
    const size_t capacity = malloc_usable_size(out.bytes);
    EXPECT_GE(capacity, size_t(1) << 20);
    EXPECT_LT(capacity, size_t(2) << 20);
}

TEST(ZipUtils, BrokenOrTruncatedStreamsFailWithANullBuffer) {
    const Bytes small = gzip(sampleData(100, 5));
    const Bytes large = gzip(sampleData(600 * 1024, 6));
    const Bytes zlib = zlibStream(sampleData(70 * 1024, 7));
    std::vector<std::pair<std::string, Bytes>> inputs = {
        {"empty", {}},
        {"magic only", {0x1F, 0x8B}},
        {"garbage", randomData(1000, 8)},
    };
    for (const auto& [name, stream] : {std::pair<std::string, const Bytes&>{"gzip 100 B", small},
                                       {"gzip 600 KiB", large},
                                       {"zlib", zlib}}) {
        // Half of each stream, and all of it but the last byte.
        for (size_t keep : {stream.size() / 2, stream.size() - 1}) {
            inputs.push_back({name + " cut to " + std::to_string(keep),
                              Bytes(stream.begin(), stream.begin() + keep)});
        }
    }
    for (const auto& [name, input] : inputs) {
        // A non-null dummy that is never dereferenced, so the test sees whether the call resets it
        // to nullptr on failure.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::inflateMemory(input.data(), input.size(), &out), 0u) << name;
        EXPECT_EQ(out, nullptr) << name;
    }
}

TEST(ZipUtils, InflateRefusesDataThatUnpacksBeyond256MiB) {
    // Streamed in 1 MiB slices so the test itself never holds the unpacked data.
    const Bytes zeros(1 << 20, 0);
    z_stream stream{};
    // Z_RLE compresses the zero runs to almost nothing, so 257 MiB of input fits in the 1 MiB
    // output buffer. If it did not fit, Z_FINISH would not return Z_STREAM_END and the assert
    // below stops the test.
    ASSERT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_RLE), Z_OK);
    Bytes packed(1 << 20);
    stream.next_out = packed.data();
    stream.avail_out = static_cast<uInt>(packed.size());
    // Slices 0 to 256 inclusive, 257 MiB in all: one MiB past the limit. Only the last slice
    // finishes the stream.
    for (int slice = 0; slice <= 256; ++slice) {
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = static_cast<uInt>(zeros.size());
        ASSERT_EQ(deflate(&stream, slice == 256 ? Z_FINISH : Z_NO_FLUSH),
                  slice == 256 ? Z_STREAM_END : Z_OK);
    }
    packed.resize(stream.total_out);
    deflateEnd(&stream);

    // A first buffer of the whole limit spares the test the doublings on the way there.
    unsigned char* out = nullptr;
    EXPECT_EQ(
        ZipUtils::inflateMemoryWithHint(packed.data(), packed.size(), &out, size_t(256) << 20), 0u);
    EXPECT_EQ(out, nullptr);
}

// A CCZ container: signature, then big-endian type, version, reserved and unpacked length.
Bytes makeCCZ(const char* signature, uint16_t type, uint16_t version, uint32_t unpackedLength,
              const Bytes& zlibData) {
    // Layout: 4 signature bytes, 2 type, 2 version, 4 reserved zeros and 4 length bytes, 16 in all
    // before the zlib stream. A length of 5000 ends the header with 00 00 13 88.
    Bytes container(signature, signature + 4);
    auto put16 = [&container](uint16_t v) {
        container.push_back(static_cast<unsigned char>(v >> 8));
        container.push_back(static_cast<unsigned char>(v));
    };
    put16(type);
    put16(version);
    container.insert(container.end(), 4, 0);
    for (int shift = 24; shift >= 0; shift -= 8) {
        container.push_back(static_cast<unsigned char>(unpackedLength >> shift));
    }
    container.insert(container.end(), zlibData.begin(), zlibData.end());
    return container;
}

TEST(ZipUtils, UnpacksPlainCCZAndRefusesBadHeadersAndStreams) {
    const Bytes data = sampleData(5000, 9);
    const Bytes packed = zlibStream(data);
    const auto length = static_cast<uint32_t>(data.size());
    struct Case {
        const char* name;
        Bytes container;
        bool unpacks;
    };
    // Cut to 15 bytes, one short of the header.
    Bytes tooShort = makeCCZ("CCZ!", 0, 0, length, packed);
    tooShort.resize(15);
    const Case cases[] = {
        {"version 0", makeCCZ("CCZ!", 0, 0, length, packed), true},
        {"version 2", makeCCZ("CCZ!", 0, 2, length, packed), true},
        {"version 3", makeCCZ("CCZ!", 0, 3, length, packed), false},
        {"type 1", makeCCZ("CCZ!", 1, 0, length, packed), false},
        {"15 bytes", tooShort, false},
        {"short stream",
         makeCCZ("CCZ!", 0, 0, length, Bytes(packed.begin(), packed.end() - packed.size() / 3)),
         false},
        {"length too large", makeCCZ("CCZ!", 0, 0, length + 1, packed), false},
        {"length too small", makeCCZ("CCZ!", 0, 0, length - 1, packed), false},
        {"length beyond 256 MiB", makeCCZ("CCZ!", 0, 0, (256u << 20) + 1, packed), false},
        {"scrambled version 1", makeCCZ("CCZp", 0, 1, length, packed), false},
        {"other signature", makeCCZ("CCZx", 0, 0, length, packed), false},
    };
    for (const Case& c : cases) {
        // A writable copy for each case, since the call is given a non-const pointer.
        Bytes container = c.container;
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        const int result = ZipUtils::inflateCCZBuffer(container.data(), container.size(), &out);
        if (c.unpacks) {
            ASSERT_EQ(result, static_cast<int>(data.size())) << c.name;
            EXPECT_EQ(Bytes(out, out + result), data) << c.name;
            free(out);
        } else {
            EXPECT_EQ(result, -1) << c.name;
            EXPECT_EQ(out, nullptr) << c.name;
        }
    }
}

TEST(ZipUtils, EveryTruncationOrCorruptionOfAContainerFailsCleanly) {
    const Bytes data = sampleData(3000, 11);
    const Bytes container =
        makeCCZ("CCZ!", 0, 0, static_cast<uint32_t>(data.size()), zlibStream(data));
    // Every prefix, from 0 bytes up to one byte short of the whole container, must fail.
    for (size_t keep = 0; keep < container.size(); ++keep) {
        // An exact-size copy, so that any read past the end is caught.
        Bytes cut(container.begin(), container.begin() + keep);
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        EXPECT_EQ(ZipUtils::inflateCCZBuffer(cut.data(), cut.size(), &out), -1) << keep;
        EXPECT_EQ(out, nullptr) << keep;
    }
    std::mt19937 random(12);
    for (int round = 0; round < 200; ++round) {
        Bytes corrupt = container;
        // Only bytes after the 16-byte header change, and XOR with 1 to 255 always alters the
        // chosen byte. A changed stream may still decode, so the test only demands that -1 comes
        // with a null pointer and success with a buffer.
        corrupt[16 + random() % (corrupt.size() - 16)] ^=
            static_cast<unsigned char>(1 + random() % 255);
        unsigned char* out = nullptr;
        const int result = ZipUtils::inflateCCZBuffer(corrupt.data(), corrupt.size(), &out);
        EXPECT_EQ(result == -1, out == nullptr);
        free(out);
    }
}

// The published corrected block TEA, kept apart from the engine's own copy on purpose.
void xxteaEncrypt(uint32_t* v, uint32_t n, const uint32_t key[4]) {
    const uint32_t delta = 0x9E3779B9u;
    // For the 1024-word key stream, 52 / 1024 is 0, so six rounds run.
    uint32_t rounds = 6 + 52 / n;
    uint32_t sum = 0;
    // z starts as the last word and y is the next word, wrapping at n, so each word is mixed with
    // both neighbours.
    uint32_t z = v[n - 1];
    uint32_t y;
    while (rounds-- > 0) {
        sum += delta;
        const uint32_t e = (sum >> 2) & 3;
        uint32_t p;
        for (p = 0; p < n; ++p) {
            y = v[(p + 1) % n];
            z = v[p] +=
                (((z >> 5 ^ y << 2) + (y >> 3 ^ z << 4)) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z)));
        }
    }
}

Bytes scramble(Bytes container, const uint32_t key[4]) {
    // Encrypting 1024 zero words with the key yields the key stream that is XORed into the
    // container.
    std::vector<uint32_t> keyStream(1024, 0);
    xxteaEncrypt(keyStream.data(), 1024, key);
    // Whole 32-bit words counted from byte 12, where the length field starts. A trailing partial
    // word is never touched.
    const size_t words = (container.size() - 12) / 4;
    std::vector<size_t> scrambled;
    for (size_t i = 0; i < words && i < 512; ++i) {
        scrambled.push_back(i);
    }
    // After the first 512 words, only every 64th word is scrambled.
    for (size_t i = 512; i < words; i += 64) {
        scrambled.push_back(i);
    }
    for (size_t k = 0; k < scrambled.size(); ++k) {
        unsigned char* word = container.data() + 12 + 4 * scrambled[k];
        // k wraps at 1024, so the key stream repeats on long containers, which the test below
        // reaches.
        const uint32_t keyWord = keyStream[k % 1024];
        for (int b = 0; b < 4; ++b) {
            // Byte b takes bits 8b to 8b+7 of the key word, a little-endian order. Because this is
            // XOR, running it again undoes it.
            word[b] ^= static_cast<unsigned char>(keyWord >> (8 * b));
        }
    }
    return container;
}

TEST(ZipUtils, ScrambledCCZNeedsTheKeyThenUnpacksPastTheKeyStreamWrap) {
    // Incompressible data keeps the stream long enough that the key stream index wraps
    // (512 + 512 * 64 words = 133,120 bytes).
    const Bytes data = randomData(200 * 1024, 10);
    const Bytes packed = zlibStream(data);
    // 133,120 bytes is (512 + 512 × 64) words × 4. Beyond it, more than 1024 words are scrambled,
    // so the key stream index wraps.
    ASSERT_GT(packed.size() + 16, 133120u);
    const uint32_t key[4] = {0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu, 0x4B5A6978u};
    const Bytes container =
        scramble(makeCCZ("CCZp", 0, 0, static_cast<uint32_t>(data.size()), packed), key);

    // A key once set stays for the rest of the process, so the refusal without one is seen in a
    // fresh run of this test program, which stops here before any key is set.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style re-runs the test program for the death statement, so the child starts
    // with no key. The saved style is restored afterwards.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Bytes withoutKey = container;
            unsigned char* refused = reinterpret_cast<unsigned char*>(1);
            const int length =
                ZipUtils::inflateCCZBuffer(withoutKey.data(), withoutKey.size(), &refused);
            std::fprintf(stderr, "without a key: %d, %s\n", length, refused ? "bytes" : "null");
            std::_Exit(length == -1 && refused == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "without a key: -1, null");
    GTEST_FLAG_SET(death_test_style, style);

    // From here on the key applies to every later call in this process.
    ZipUtils::setScramblingKey(key[0], key[1], key[2], key[3]);
    Bytes withKey = container;
    unsigned char* out = nullptr;
    const int result = ZipUtils::inflateCCZBuffer(withKey.data(), withKey.size(), &out);
    ASSERT_EQ(result, static_cast<int>(data.size()));
    EXPECT_EQ(Bytes(out, out + result), data);
    free(out);
}

}  // namespace
}  // namespace engine
