/*
 * Converts text between UTF-8, UTF-16 and UTF-32, checks UTF-8 well-formedness, classifies and
 * trims UTF-16 characters, and formats printf-style strings. Every UTF-8 reader walks the input
 * one sequence at a time: claimedLength reads the length from the lead byte, isWellFormed checks
 * the bytes, and decodeSequence builds the code point. convertFromUTF8 holds that loop for both
 * wide targets, and a per-width store lambda decides how the character is written. The
 * string-level helpers size their buffers from the input length so that strict conversion can only
 * fail on ill-formed input.
 */
#include "engine/io/StringUtils.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace engine {
namespace {

// Written in place of a surrogate or an out-of-range character when the conversion is lenient.
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kMaxBmp = 0xFFFF;
constexpr char32_t kMaxUnicode = 0x10FFFF;
constexpr char32_t kHighSurrogateStart = 0xD800;
constexpr char32_t kHighSurrogateEnd = 0xDBFF;
constexpr char32_t kLowSurrogateStart = 0xDC00;
constexpr char32_t kLowSurrogateEnd = 0xDFFF;

// 102400 bytes, and one of them holds the terminating NUL, so formatted results keep at most
// 102399 characters.
constexpr size_t kFormatBufferLength = 100 * 1024;

bool isSurrogate(char32_t ch) {
    return ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd;
}

// The length a sequence claims by the bit pattern of its first byte. Bytes that can never start a
// sequence claim 1, so the legality test refuses them on their own.
int claimedLength(uint8_t lead) {
    // For example, 0xC3 claims 2 and 0xE2 claims 3. A continuation byte such as 0x80 claims 1, and
    // case 1 of isWellFormed then rejects it because it is not below 0x80.
    if (lead >= 0xC0 && lead < 0xE0) {
        return 2;
    }
    if (lead >= 0xE0 && lead < 0xF0) {
        return 3;
    }
    if (lead >= 0xF0 && lead < 0xF8) {
        return 4;
    }
    return 1;
}

// Well-formedness of one sequence. The conversions leave encoded surrogates (ED A0..BF) and
// characters up to U+13FFFF (F4 90..BF) to their own range checks, which know the mode.
bool isWellFormed(const uint8_t* source, int length, bool checkScalarRange) {
    const uint8_t lead = source[0];
    switch (length) {
        case 1:
            return lead < 0x80;
        case 2:
            // Leads C0 and C1 can only encode overlong forms of ASCII. Leads F5 to F7 claim 4
            // bytes but are rejected at the case 4 check, so the largest value a 4-byte sequence
            // can still carry is F4 BF BF BF, which is U+13FFFF.
            if (lead < 0xC2 || lead > 0xDF) {
                return false;
            }
            break;
        case 3:
            if (lead < 0xE0 || lead > 0xEF) {
                return false;
            }
            break;
        case 4:
            if (lead < 0xF0 || lead > 0xF4) {
                return false;
            }
            break;
        default:
            return false;
    }
    for (int i = 1; i < length; ++i) {
        if ((source[i] & 0xC0) != 0x80) {
            return false;
        }
    }
    const uint8_t second = source[1];
    // E0 followed by a byte below A0, and F0 followed by a byte below 90, are overlong encodings
    // of smaller characters.
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90)) {
        return false;
    }
    // ED A0..BF encodes U+D800..DFFF, and F4 90..BF encodes values above U+10FFFF. Only the
    // legality checks pass true here.
    if (checkScalarRange && ((lead == 0xED && second > 0x9F) || (lead == 0xF4 && second > 0x8F))) {
        return false;
    }
    return true;
}

char32_t decodeSequence(const uint8_t* source, int length) {
    static const uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // Example: C3 A9 gives 0xC3 & 0x1F = 3, then (3 << 6) | (0xA9 & 0x3F) = 0xE9, which is U+00E9.
    char32_t ch = source[0] & kLeadMask[length];
    for (int i = 1; i < length; ++i) {
        ch = (ch << 6) | (source[i] & 0x3F);
    }
    return ch;
}

// Shared by the UTF-16 and UTF-32 converters: they differ only in how a character is stored.
// `store` returns false when the target has no room for the character.
template <typename Unit, typename Store>
ConversionResult convertFromUTF8(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                 Unit** targetStart, Unit* targetEnd, ConversionMode mode,
                                 bool replaceBeyondUnicodeInBothModes, Store store) {
    ConversionResult result = ConversionResult::Ok;
    const uint8_t* source = *sourceStart;
    Unit* target = *targetStart;
    while (source < sourceEnd) {
        const int length = claimedLength(*source);
        // A sequence cut off by the end of the source stops the loop with the source still
        // pointing at its lead byte, so the caller can retry once more bytes arrive.
        if (length > sourceEnd - source) {
            result = ConversionResult::SourceExhausted;
            break;
        }
        if (!isWellFormed(source, length, false)) {
            result = ConversionResult::SourceIllegal;
            break;
        }
        char32_t ch = decodeSequence(source, length);
        // Only F4 90..BF reaches this branch. When replacement applies in both modes, the
        // SourceIllegal code is kept but the loop goes on and writes U+FFFD. A later
        // TargetExhausted can still overwrite that code.
        if (ch > kMaxUnicode) {
            if (replaceBeyondUnicodeInBothModes) {
                result = ConversionResult::SourceIllegal;
            } else if (mode == ConversionMode::Strict) {
                result = ConversionResult::SourceIllegal;
                break;
            }
            ch = kReplacementCharacter;
        } else if (isSurrogate(ch)) {
            if (mode == ConversionMode::Strict) {
                result = ConversionResult::SourceIllegal;
                break;
            }
            ch = kReplacementCharacter;
        }
        if (!store(ch, target, targetEnd)) {
            result = ConversionResult::TargetExhausted;
            break;
        }
        // The source advances only after a successful store, so on TargetExhausted it marks the
        // first character that was not written.
        source += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

}  // namespace

ConversionResult convertUTF16toUTF8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    uint8_t** targetStart, uint8_t* targetEnd,
                                    ConversionMode mode) {
    ConversionResult result = ConversionResult::Ok;
    const char16_t* source = *sourceStart;
    uint8_t* target = *targetStart;
    while (source < sourceEnd) {
        const char16_t* characterStart = source;
        char32_t ch = *source++;
        // Example: D83D DE00 gives ((0xD83D - 0xD800) << 10) + 0x200 + 0x10000 = 0x1F600.
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd) {
            // A high surrogate at the very end is left unconsumed, because its low half may come
            // with the next chunk.
            if (source == sourceEnd) {
                source = characterStart;
                result = ConversionResult::SourceExhausted;
                break;
            }
            const char32_t low = *source;
            if (low >= kLowSurrogateStart && low <= kLowSurrogateEnd) {
                ch = ((ch - kHighSurrogateStart) << 10) + (low - kLowSurrogateStart) + 0x10000;
                ++source;
            } else if (mode == ConversionMode::Strict) {
                source = characterStart;
                result = ConversionResult::SourceIllegal;
                break;
            }
        } else if (mode == ConversionMode::Strict && ch >= kLowSurrogateStart &&
                   ch <= kLowSurrogateEnd) {
            source = characterStart;
            result = ConversionResult::SourceIllegal;
            break;
        }

        // These thresholds are the largest values that fit in 7, 11 and 16 payload bits.
        const int length = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
        // The room check comes before any byte is written, so a character that does not fit leaves
        // the target untouched and the source rewound to it.
        if (targetEnd - target < length) {
            source = characterStart;
            result = ConversionResult::TargetExhausted;
            break;
        }
        static const uint8_t kFirstByteMark[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
        // Continuation bytes are filled from the last one backward, six bits each. Example: 0xE9
        // gives 0xA9 in the second byte, 3 is left over, and 3 | 0xC0 = 0xC3 in the first byte.
        for (int i = length - 1; i > 0; --i) {
            target[i] = static_cast<uint8_t>((ch & 0x3F) | 0x80);
            ch >>= 6;
        }
        target[0] = static_cast<uint8_t>(ch | kFirstByteMark[length]);
        target += length;
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd,
                                    ConversionMode mode) {
    auto store = [](char32_t ch, char16_t*& target, char16_t* targetEnd) {
        // Example: U+1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give D83D and its low
        // ten bits, 0x200, give DE00.
        if (ch <= kMaxBmp) {
            if (target >= targetEnd) {
                return false;
            }
            *target++ = static_cast<char16_t>(ch);
            return true;
        }
        // Both halves of a pair need room at once, so a pair is never split across a full target.
        if (targetEnd - target < 2) {
            return false;
        }
        ch -= 0x10000;
        *target++ = static_cast<char16_t>((ch >> 10) + kHighSurrogateStart);
        *target++ = static_cast<char16_t>((ch & 0x3FF) + kLowSurrogateStart);
        return true;
    };
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, mode, false, store);
}

ConversionResult convertUTF8toUTF32(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd,
                                    ConversionMode mode) {
    auto store = [](char32_t ch, char32_t*& target, char32_t* targetEnd) {
        if (target >= targetEnd) {
            return false;
        }
        *target++ = ch;
        return true;
    };
    // Passing true makes the UTF-32 path write U+FFFD for values above U+10FFFF in either mode,
    // and it still reports SourceIllegal.
    return convertFromUTF8(sourceStart, sourceEnd, targetStart, targetEnd, mode, true, store);
}

bool isLegalUTF8Sequence(const uint8_t* source, int length) {
    // The claimed length must equal the given one, so a valid 2-byte sequence passed with length 3
    // is still refused.
    return source != nullptr && length >= 1 && length <= 4 && claimedLength(*source) == length &&
           isWellFormed(source, length, true);
}

bool isLegalUTF8String(const uint8_t* source, const uint8_t* sourceEnd) {
    while (source < sourceEnd) {
        const int length = claimedLength(*source);
        // Any sequence cut off by the end of the range fails, so a string ending mid-character is
        // not legal.
        if (length > sourceEnd - source || !isWellFormed(source, length, true)) {
            return false;
        }
        source += length;
    }
    return true;
}

template <typename Unit>
bool convertUTF8toWide(const std::string& utf8, std::basic_string<Unit>& output) {
    static_assert(sizeof(Unit) == 1 || sizeof(Unit) == 2 || sizeof(Unit) == 4,
                  "UTF-8 converts to units of 1, 2 or 4 bytes");
    const auto* source = reinterpret_cast<const uint8_t*>(utf8.data());
    const uint8_t* sourceEnd = source + utf8.size();
    if constexpr (sizeof(Unit) == 1) {
        if (!isLegalUTF8String(source, sourceEnd)) {
            return false;
        }
        output.assign(utf8.begin(), utf8.end());
        return true;
    } else {
        // Every character takes at least as many bytes in UTF-8 as it takes units here.
        std::basic_string<Unit> converted(utf8.size(), Unit(0));
        Unit* target = &converted[0];
        ConversionResult result;
        if constexpr (sizeof(Unit) == 2) {
            result = convertUTF8toUTF16(&source, sourceEnd, &target, target + converted.size(),
                                        ConversionMode::Strict);
        } else {
            result = convertUTF8toUTF32(&source, sourceEnd, &target, target + converted.size(),
                                        ConversionMode::Strict);
        }
        if (result != ConversionResult::Ok) {
            return false;
        }
        // The unused tail is trimmed, and output is swapped in only on success.
        converted.resize(static_cast<size_t>(target - converted.data()));
        output.swap(converted);
        return true;
    }
}

template bool convertUTF8toWide<char>(const std::string&, std::string&);
template bool convertUTF8toWide<char16_t>(const std::string&, std::u16string&);
template bool convertUTF8toWide<char32_t>(const std::string&, std::u32string&);

bool utf8ToUtf16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    // One unit per byte is always enough; the extra zero ends the text.
    std::vector<char16_t> buffer(utf8.size() + 1, 0);
    const auto* source = reinterpret_cast<const uint8_t*>(utf8.data());
    char16_t* target = buffer.data();
    if (convertUTF8toUTF16(&source, source + utf8.size(), &target, buffer.data() + utf8.size(),
                           ConversionMode::Strict) != ConversionResult::Ok) {
        return false;
    }
    // Assigning from a pointer stops at the first zero unit, so text with an embedded U+0000 is
    // cut there.
    outUtf16.assign(buffer.data());
    return true;
}

bool utf16ToUtf8(const std::u16string& utf16, std::string& outUtf8) {
    if (utf16.empty()) {
        outUtf8.clear();
        return true;
    }
    std::u16string swapped;
    const char16_t* source = utf16.data();
    const char16_t* sourceEnd = source + utf16.size();
    // Only a leading FFFE triggers the swap, and then every unit is byte-swapped, which turns the
    // mark into FEFF so the next step skips it.
    if (utf16[0] == 0xFFFE) {
        swapped = utf16;
        for (char16_t& unit : swapped) {
            unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
        }
        source = swapped.data();
        sourceEnd = source + swapped.size();
    }
    if (*source == 0xFEFF) {
        ++source;
    }
    // Each unit yields at most 3 bytes, and a pair of units yields 4, so four bytes per unit
    // always fit.
    outUtf8.assign(utf16.size() * 4 + 1, '\0');
    auto* target = reinterpret_cast<uint8_t*>(&outUtf8[0]);
    const uint8_t* targetStart = target;
    if (convertUTF16toUTF8(&source, sourceEnd, &target, target + outUtf8.size(),
                           ConversionMode::Strict) != ConversionResult::Ok) {
        outUtf8.clear();
        return false;
    }
    outUtf8.resize(static_cast<size_t>(target - targetStart));
    return true;
}

bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 ||
           ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
           ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x2E80 && ch <= 0x2FDF)      // radicals, Kangxi radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)   // description, punctuation, kana
           || (ch >= 0x3100 && ch <= 0x31BF)   // bopomofo, Hangul compatibility jamo, kanbun
           || (ch >= 0x31C0 && ch <= 0x4DFF)   // strokes up to extension A
           || (ch >= 0x4E00 && ch <= 0x9FBF)   // unified ideographs
           || (ch >= 0xAC00 && ch <= 0xD7AF)   // Hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)   // compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F);  // compatibility forms
}

void trimUTF16Vector(std::vector<char16_t>& str) {
    size_t end = str.size();
    // Only trailing spaces are removed, and a vector made only of spaces becomes empty.
    while (end > 0 && isUnicodeSpace(str[end - 1])) {
        --end;
    }
    str.resize(end);
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c) {
    // The scan runs from the back, so with c = ' ' the result for {'a', ' ', ' '} is 0.
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i) {
        if (str[static_cast<size_t>(i)] != c) {
            return i;
        }
    }
    return -1;
}

bool formatStringV(std::string& out, const char* format, va_list args) {
    // One buffer of fixed size instead of measuring first; longer results are cut.
    std::unique_ptr<char, decltype(&free)> buffer(static_cast<char*>(malloc(kFormatBufferLength)),
                                                  &free);
    if (!buffer) {
        return false;
    }
    // The buffer is set to an empty string first, so a format that writes nothing gives an empty
    // result.
    buffer.get()[0] = '\0';
    vsnprintf(buffer.get(), kFormatBufferLength, format, args);
    out = buffer.get();
    return true;
}

std::string formatString(const char* format, ...) {
    std::string result;
    va_list args;
    va_start(args, format);
    // The result of formatStringV is ignored, so a failed allocation returns an empty string.
    formatStringV(result, format, args);
    va_end(args);
    return result;
}

}  // namespace engine
