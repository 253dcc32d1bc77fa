/*
 * Tests base64Decode, which takes a byte pointer, a length and an out-pointer, returns the decoded
 * length and hands back a buffer the caller releases with free. One test feeds hand-picked texts
 * with padding, line breaks, NULs and text after padding. Another decodes random bytes of lengths
 * 0 to 49 after encoding them with a local reference encoder. A third checks that an incomplete
 * group gives a zero length, a null buffer and fixed messages on both output streams.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/io/Base64.h"

namespace engine {
namespace {

TEST(Base64, DecodesPaddedTextAndSkipsBytesOutsideTheAlphabet) {
    struct Case {
        std::string text;
        std::string decoded;
    };
    // "TQ=" is short of a full padded group yet still gives one byte. "TWFu=TWFu" shows that text
    // after a padding character is ignored. The line-break and NUL cases show that bytes outside
    // the alphabet are dropped before grouping.
    const Case cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ=", "M"},
        {"TW\nFu\r\n TWE=", "ManMa"},
        {std::string("TW\0Fu", 5), "Man"},
        {"TWFu=TWFu", "Man"},
        {"", ""},
    };
    for (const Case& c : cases) {
        unsigned char* out = nullptr;
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(c.text.data()),
                                        static_cast<unsigned int>(c.text.size()), &out);
        // Even an empty result comes in a buffer the caller frees.
        ASSERT_NE(out, nullptr) << c.text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(length)), c.decoded)
            << c.text;
        free(out);
    }
}

// The standard encoding with padding, to check decoding against.
std::string encode(const std::string& bytes) {
    static const char* kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Each pass takes up to three bytes; for example, a final single byte gives n = 1, so k = 0
    // and k = 1 emit characters and k = 2 and k = 3 emit '='.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        uint32_t group = 0;
        for (size_t k = 0; k < 3; ++k) {
            // Missing bytes shift in as zero, so the 24-bit group always keeps its data in the top
            // bits.
            group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (size_t k = 0; k < 4; ++k) {
            // The test k <= n writes n + 1 characters, taking the six bits at shifts 18, 12, 6 and
            // 0 in turn.
            text += k <= n ? kAlphabet[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return text;
}

TEST(Base64, DecodesWhatTheStandardEncodingWrites) {
    // The fixed seed keeps the random bytes the same on every run.
    std::mt19937 random(3);
    for (size_t length = 0; length < 50; ++length) {
        std::string bytes(length, '\0');
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        // An exact-size copy, so that any read past the end is caught.
        const std::string text = encode(bytes);
        std::vector<unsigned char> input(text.begin(), text.end());
        unsigned char* out = nullptr;
        const int decoded =
            base64Decode(input.data(), static_cast<unsigned int>(input.size()), &out);
        ASSERT_NE(out, nullptr) << text;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(decoded)), bytes)
            << text;
        free(out);
    }
}

TEST(Base64, IncompleteTextFailsWithItsMessages) {
    struct Case {
        std::string text;
        std::string errorMessage;
    };
    const Case cases[] = {
        {"T=", "base64Decode: encoding incomplete: at least 2 bits missing"},
        {"TWF", "base64 encoding incomplete: at least 6 bits truncated"},
        {"TWFuT", "base64 encoding incomplete: at least 18 bits truncated"},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value so that the later check proves the call sets out to null on
        // failure.
        unsigned char* out = reinterpret_cast<unsigned char*>(1);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        const int length = base64Decode(reinterpret_cast<const unsigned char*>(c.text.data()),
                                        static_cast<unsigned int>(c.text.size()), &out);
        const std::string error = ::testing::internal::GetCapturedStderr();
        const std::string output = ::testing::internal::GetCapturedStdout();
        // Failure shows in four places: a zero length, a null buffer, a per-case message on stderr
        // and the same note on stdout.
        EXPECT_EQ(length, 0) << c.text;
        EXPECT_EQ(out, nullptr) << c.text;
        EXPECT_EQ(error, c.errorMessage);
        EXPECT_EQ(output, "Base64Utils: error decoding");
    }
}

}  // namespace
}  // namespace engine
