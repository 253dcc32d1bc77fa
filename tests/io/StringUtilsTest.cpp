/*
 * Tests the conversions between UTF-8, UTF-16 and UTF-32. The pointer-based converters advance
 * their source and target pointers and return a ConversionResult; Strict and Lenient modes differ
 * on surrogates and on characters beyond U+10FFFF. The string-level helpers utf16ToUtf8,
 * utf8ToUtf16 and convertUTF8toWide are checked for byte-order marks and for what they leave in
 * the output on failure. Further tests cover the legality checks, the space and CJK classifiers,
 * trimming of trailing spaces, and formatString's cut of long results.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/StringUtils.h"

namespace engine {
namespace {

using Units16 = std::vector<char16_t>;
using Units32 = std::vector<char32_t>;

// Runs one pointer-based converter over bytes into an eight-unit buffer. It returns the result
// together with the units written, from the start of the buffer up to where the converter left
// target.
template <typename Unit, typename Convert>
std::pair<ConversionResult, std::vector<Unit>> convertFromUTF8(const std::vector<uint8_t>& bytes,
                                                               ConversionMode mode,
                                                               Convert convert) {
    // Eight units give room for every case here, so TargetExhausted never arises through this
    // helper.
    std::vector<Unit> units(8, 0);
    const uint8_t* source = bytes.data();
    Unit* target = units.data();
    const ConversionResult result =
        convert(&source, bytes.data() + bytes.size(), &target, units.data() + units.size(), mode);
    return {result, std::vector<Unit>(units.data(), target)};
}

std::pair<ConversionResult, Units16> toUTF16(const std::vector<uint8_t>& bytes,
                                             ConversionMode mode) {
    return convertFromUTF8<char16_t>(bytes, mode, convertUTF8toUTF16);
}

std::pair<ConversionResult, Units32> toUTF32(const std::vector<uint8_t>& bytes,
                                             ConversionMode mode) {
    return convertFromUTF8<char32_t>(bytes, mode, convertUTF8toUTF32);
}

TEST(StringUtils, ConvertsUTF8InStrictAndLenientMode) {
    constexpr auto kStrict = ConversionMode::Strict;
    constexpr auto kLenient = ConversionMode::Lenient;
    constexpr auto kOk = ConversionResult::Ok;
    constexpr auto kIllegal = ConversionResult::SourceIllegal;
    constexpr auto kExhausted = ConversionResult::SourceExhausted;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        ConversionMode mode;
        ConversionResult result;
        Units16 utf16;
        Units32 utf32;
    };
    // E2 82 AC carries the bits 0010, 000010 and 101100, which join to 0x20AC. The encoded
    // surrogate is refused in strict mode and becomes U+FFFD in lenient mode. Overlong C0 80 and a
    // lead above F4 are illegal in both modes. A truncated sequence stops with SourceExhausted
    // after the 'A', and a stray continuation byte stops with SourceIllegal after the 'A'.
    const Case cases[] = {
        {"ascii and euro", {'A', 0xE2, 0x82, 0xAC}, kStrict, kOk, {u'A', 0x20AC}, {'A', 0x20AC}},
        {"beyond the BMP", {0xF0, 0x9F, 0x98, 0x80}, kStrict, kOk, {0xD83D, 0xDE00}, {0x1F600}},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, kStrict, kIllegal, {}, {}},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, kLenient, kOk, {0xFFFD}, {0xFFFD}},
        {"overlong nul", {0xC0, 0x80}, kStrict, kIllegal, {}, {}},
        {"overlong nul", {0xC0, 0x80}, kLenient, kIllegal, {}, {}},
        {"truncated", {'A', 0xE2, 0x82}, kStrict, kExhausted, {u'A'}, {'A'}},
        {"truncated", {'A', 0xE2, 0x82}, kLenient, kExhausted, {u'A'}, {'A'}},
        {"stray continuation", {'A', 0x80, 'B'}, kLenient, kIllegal, {u'A'}, {'A'}},
        {"lead above F4", {0xF5, 0x80, 0x80, 0x80}, kLenient, kIllegal, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.mode == kStrict ? " strict" : " lenient"));
        EXPECT_EQ(toUTF16(c.bytes, c.mode), std::make_pair(c.result, c.utf16));
        EXPECT_EQ(toUTF32(c.bytes, c.mode), std::make_pair(c.result, c.utf32));
    }
}

TEST(StringUtils, CharacterBeyondU10FFFFIsReplacedOrRefusedByTarget) {
    // The low three bits of F4 (100) followed by 010000, 000000 and 000000 give 0x110000, one
    // above U+10FFFF.
    const std::vector<uint8_t> bytes = {0xF4, 0x90, 0x80, 0x80, 'A'};
    // UTF-16: illegal when strict, replaced when lenient.
    EXPECT_EQ(toUTF16(bytes, ConversionMode::Strict),
              std::make_pair(ConversionResult::SourceIllegal, Units16{}));
    EXPECT_EQ(toUTF16(bytes, ConversionMode::Lenient),
              std::make_pair(ConversionResult::Ok, Units16{0xFFFD, u'A'}));
    // UTF-32: replaced and reported as illegal in both modes, the rest still converted.
    for (ConversionMode mode : {ConversionMode::Strict, ConversionMode::Lenient}) {
        EXPECT_EQ(toUTF32(bytes, mode),
                  std::make_pair(ConversionResult::SourceIllegal, Units32{0xFFFD, 'A'}));
    }
}

TEST(StringUtils, ConvertsUTF16ToUTF8InStrictAndLenientMode) {
    struct Case {
        const char* name;
        Units16 units;
        ConversionMode mode;
        ConversionResult result;
        std::vector<uint8_t> bytes;
    };
    // The pair D83D DE00 stands for U+1F600, written as four bytes. In lenient mode an unpaired
    // high surrogate is written in its own three-byte form (ED A0 BD for 0xD83D). At the end of
    // input it stops with SourceExhausted after the bytes that came before it.
    const Case cases[] = {
        {"pair",
         {u'A', 0xD83D, 0xDE00},
         ConversionMode::Strict,
         ConversionResult::Ok,
         {'A', 0xF0, 0x9F, 0x98, 0x80}},
        {"high surrogate at the end",
         {u'A', 0xD83D},
         ConversionMode::Lenient,
         ConversionResult::SourceExhausted,
         {'A'}},
        {"unpaired high surrogate",
         {0xD83D, u'A'},
         ConversionMode::Strict,
         ConversionResult::SourceIllegal,
         {}},
        {"unpaired high surrogate",
         {0xD83D, u'A'},
         ConversionMode::Lenient,
         ConversionResult::Ok,
         {0xED, 0xA0, 0xBD, 'A'}},
        {"lone low surrogate",
         {0xDE00},
         ConversionMode::Strict,
         ConversionResult::SourceIllegal,
         {}},
        {"does not fit",
         {u'A', 0x20AC},
         ConversionMode::Strict,
         ConversionResult::TargetExhausted,
         {'A'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Room for three bytes only, so a euro sign after one byte cannot fit.
        std::vector<uint8_t> out(c.result == ConversionResult::TargetExhausted ? 3 : 16);
        const char16_t* source = c.units.data();
        uint8_t* target = out.data();
        EXPECT_EQ(convertUTF16toUTF8(&source, c.units.data() + c.units.size(), &target,
                                     out.data() + out.size(), c.mode),
                  c.result);
        // Only the bytes up to where target stopped count, so a partial write before a failure is
        // checked too.
        EXPECT_EQ(std::vector<uint8_t>(out.data(), target), c.bytes);
    }
}

// Random texts made of the bytes and units where the encodings have their edges.
TEST(StringUtils, ArbitraryInputConvertsWithinBoundsAndStrictResultsRoundTrip) {
    // Bytes at the ends of the ranges that the UTF-8 tables treat differently, such as 7F and 80,
    // BF and C0, F4 and F5.
    const uint8_t edgeBytes[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                 0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    // Units at the two-byte/three-byte boundary (7FF, 800), at both ends of each surrogate half
    // (D800, DBFF, DC00, DFFF), and the swapped mark FFFE.
    const char16_t edgeUnits[] = {0x41, 0x7FF, 0x800, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFE};
    // The fixed seed makes the 3000 rounds the same on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes(random() % 9);
        for (auto& byte : bytes) {
            byte = edgeBytes[random() % std::size(edgeBytes)];
        }
        for (ConversionMode mode : {ConversionMode::Strict, ConversionMode::Lenient}) {
            // Exact-size targets of every length up to the worst case, so overruns are caught.
            std::vector<char16_t> units(random() % (bytes.size() + 1));
            const uint8_t* source = bytes.data();
            char16_t* target = units.data();
            const ConversionResult result = convertUTF8toUTF16(
                &source, bytes.data() + bytes.size(), &target, units.data() + units.size(), mode);
            // A UTF-32 target as long as the input, the most units n bytes can give. Its result is
            // ignored; the call is there only to run the converter over the same bytes.
            std::vector<char32_t> wide(bytes.size());
            const uint8_t* source32 = bytes.data();
            char32_t* target32 = wide.data();
            convertUTF8toUTF32(&source32, bytes.data() + bytes.size(), &target32,
                               wide.data() + wide.size(), mode);
            // Only a full strict conversion must read back the same. Its input must then be legal
            // UTF-8, and converting back must give the original bytes.
            if (result != ConversionResult::Ok || mode != ConversionMode::Strict) {
                continue;
            }
            EXPECT_TRUE(isLegalUTF8String(bytes.data(), bytes.data() + bytes.size()));
            // Converting back needs at most the original byte count, since each unit was decoded
            // from at least as many bytes as it encodes to.
            std::vector<uint8_t> back(bytes.size());
            const char16_t* back16 = units.data();
            uint8_t* backTarget = back.data();
            ASSERT_EQ(convertUTF16toUTF8(&back16, target, &backTarget, back.data() + back.size(),
                                         ConversionMode::Strict),
                      ConversionResult::Ok);
            EXPECT_EQ(std::vector<uint8_t>(back.data(), backTarget), bytes);
        }

        std::u16string text(random() % 6, u'\0');
        for (auto& unit : text) {
            unit = edgeUnits[random() % std::size(edgeUnits)];
        }
        std::string utf8;
        // A leading 0xFFFE is taken as a swapped byte-order mark and changes the units after it,
        // so such texts are left out of the round trip.
        if (utf16ToUtf8(text, utf8) && !text.empty() && text[0] != 0xFFFE) {
            std::u16string back;
            ASSERT_TRUE(utf8ToUtf16(utf8, back));
            EXPECT_EQ(back, text);
        }
    }
}

TEST(StringUtils, LegalUTF8SequencesFollowTheWellFormednessTable) {
    struct Case {
        std::vector<uint8_t> bytes;
        bool legal;
    };
    // Each case is one sequence checked against the well-formedness ranges. After E0 the second
    // byte must be A0 to BF, after ED 80 to 9F, after F0 90 to BF, and after F4 80 to 8F. C0, C1
    // and F5 and above never start a sequence.
    const Case cases[] = {
        {{0x41}, true},
        {{0x80}, false},
        {{0xC2, 0xA9}, true},
        {{0xC1, 0xBF}, false},
        {{0xC2}, false},
        {{0xE0, 0xA0, 0x80}, true},
        {{0xE0, 0x9F, 0xBF}, false},
        {{0xED, 0x9F, 0xBF}, true},
        {{0xED, 0xA0, 0x80}, false},
        {{0xF0, 0x90, 0x80, 0x80}, true},
        {{0xF0, 0x8F, 0xBF, 0xBF}, false},
        {{0xF4, 0x8F, 0xBF, 0xBF}, true},
        {{0xF4, 0x90, 0x80, 0x80}, false},
        {{0xF5, 0x80, 0x80, 0x80}, false},
        {{0xE2, 0x28, 0xA1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(isLegalUTF8Sequence(c.bytes.data(), static_cast<int>(c.bytes.size())), c.legal);
    }
    const std::string text = "a\xC3\xA9\xE2\x82\xAC";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_TRUE(isLegalUTF8String(bytes, bytes + text.size()));
    // Dropping the last byte leaves the euro sign's sequence incomplete.
    EXPECT_FALSE(isLegalUTF8String(bytes, bytes + text.size() - 1));
}

TEST(StringUtils, StringConversionsHandleMarksAndFailures) {
    std::string utf8 = "kept";
    // A leading 0xFFFE marks swapped byte order, so 0x4100 is read as 0x0041, an 'A'. A leading
    // 0xFEFF is dropped and the rest is kept.
    EXPECT_TRUE(utf16ToUtf8(std::u16string{0xFFFE, 0x4100}, utf8));
    EXPECT_EQ(utf8, "A");
    EXPECT_TRUE(utf16ToUtf8(std::u16string{0xFEFF, u'h', 0x00E9}, utf8));
    EXPECT_EQ(utf8, "h\xC3\xA9");
    // An unpaired low surrogate fails and clears the output, whereas utf8ToUtf16 below leaves its
    // output as it was on failure.
    EXPECT_FALSE(utf16ToUtf8(std::u16string{u'a', 0xDC00}, utf8));
    EXPECT_EQ(utf8, "");
    EXPECT_TRUE(utf16ToUtf8(std::u16string(), utf8));

    std::u16string utf16 = u"kept";
    EXPECT_FALSE(utf8ToUtf16("a\xC0\x80", utf16));
    EXPECT_EQ(utf16, u"kept");
    EXPECT_TRUE(utf8ToUtf16("h\xC3\xA9\xF0\x9F\x98\x80", utf16));
    EXPECT_EQ(utf16, (std::u16string{u'h', 0x00E9, 0xD83D, 0xDE00}));
    EXPECT_TRUE(utf8ToUtf16("", utf16));
    EXPECT_EQ(utf16, u"");

    std::u32string utf32;
    // convertUTF8toWide accepts a u32string, which receives code points, or a std::string, which
    // receives the UTF-8 unchanged when it is complete. A truncated euro sign fails and leaves
    // "kept".
    EXPECT_TRUE(convertUTF8toWide("\xC3\xA9\xF0\x9F\x98\x80", utf32));
    EXPECT_EQ(utf32, (std::u32string{0x00E9, 0x1F600}));
    std::string copy = "kept";
    EXPECT_FALSE(convertUTF8toWide("ab\xE2\x82", copy));
    EXPECT_EQ(copy, "kept");
    EXPECT_TRUE(convertUTF8toWide("ab\xE2\x82\xAC", copy));
    EXPECT_EQ(copy, "ab\xE2\x82\xAC");
}

TEST(StringUtils, ClassifiesSpacesAndCJKUnits) {
    // Tab through carriage return, NEL, the no-break space and the Unicode space separators count
    // as spaces; the zero-width space 200B and 3001 do not.
    for (char16_t space : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029,
                           0x202F, 0x205F, 0x3000}) {
        EXPECT_TRUE(isUnicodeSpace(space)) << int(space);
    }
    for (char16_t other : {0x08, 0x0E, 0x41, 0x200B, 0x3001}) {
        EXPECT_FALSE(isUnicodeSpace(other)) << int(other);
    }
    // Block edges: 2E80 and 9FBF are inside while 2E7F and 9FC0 are just outside, FE30 to FE4F is
    // inside and FE50 is not, and 2FE0 and D7B0 fall in gaps.
    for (char16_t cjk : {0x2E80, 0x3042, 0x4E00, 0x9FBF, 0xAC00, 0xF900, 0xFE30, 0xFE4F}) {
        EXPECT_TRUE(isCJKUnicode(cjk)) << int(cjk);
    }
    for (char16_t other : {0x2E7F, 0x2FE0, 0x9FC0, 0xD7B0, 0xFE50, 0x41}) {
        EXPECT_FALSE(isCJKUnicode(other)) << int(other);
    }
}

TEST(StringUtils, TrimsTrailingSpacesAndFindsLastOtherUnit) {
    // Only the trailing run of spaces is removed, including the ideographic space 0x3000; the
    // inner space stays.
    std::vector<char16_t> text = {u'a', u' ', u'b', u' ', 0x3000};
    trimUTF16Vector(text);
    EXPECT_EQ(text, (std::vector<char16_t>{u'a', u' ', u'b'}));
    std::vector<char16_t> blanks = {u' ', u'\n', 0x3000};
    trimUTF16Vector(blanks);
    EXPECT_TRUE(blanks.empty());

    // Gives the index of the last unit that differs from the given one, or -1 when there are no
    // units or every unit matches.
    EXPECT_EQ(getIndexOfLastNotChar16({}, u' '), -1);
    EXPECT_EQ(getIndexOfLastNotChar16({u' ', u' '}, u' '), -1);
    EXPECT_EQ(getIndexOfLastNotChar16({u'a', u'b', u'\n', u'\n'}, u'\n'), 1);
}

TEST(StringUtils, FormatsAndCutsLongResults) {
    EXPECT_EQ(formatString("%s=%d %.2f", "x", 42, 1.5), "x=42 1.50");
    const std::string longText(200000, 'y');
    // A 200000-character result is cut to 102399 characters, one short of 102400, which leaves
    // room for a terminating NUL.
    EXPECT_EQ(formatString("%s", longText.c_str()), std::string(102399, 'y'));
}

}  // namespace
}  // namespace engine
