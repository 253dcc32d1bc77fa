#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// Outcome of a Unicode conversion; the values are stable codes.
enum class ConversionResult {
    Ok = 0,               // the whole source was converted
    SourceExhausted = 1,  // the source ends inside a character
    TargetExhausted = 2,  // the converted text does not fit the target
    SourceIllegal = 3,    // the source holds an ill-formed sequence
};

/// Strict conversion stops at ill-formed input; lenient conversion replaces what it can.
enum class ConversionMode { Strict, Lenient };

// The converters read [*sourceStart, sourceEnd) and write into [*targetStart, targetEnd). Both
// pointers are advanced past what was converted, so after a failure they mark the character
// that stopped the conversion.

/// Surrogate pairs combine; an unpaired surrogate is illegal (strict) or encoded alone (lenient);
/// a high surrogate that ends the source gives SourceExhausted.
ConversionResult convertUTF16toUTF8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    uint8_t** targetStart, uint8_t* targetEnd, ConversionMode mode);

/// Characters above U+FFFF become surrogate pairs; encoded surrogates and characters above
/// U+10FFFF are illegal (strict) or U+FFFD (lenient).
ConversionResult convertUTF8toUTF16(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd,
                                    ConversionMode mode);

/// Like convertUTF8toUTF16 to 32-bit units, except that a character above U+10FFFF is written as
/// U+FFFD and the result is SourceIllegal in either mode.
ConversionResult convertUTF8toUTF32(const uint8_t** sourceStart, const uint8_t* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd,
                                    ConversionMode mode);

/// Whether `length` (1 to 4) bytes form exactly one well-formed UTF-8 sequence.
bool isLegalUTF8Sequence(const uint8_t* source, int length);

/// Whether the whole byte range is well-formed UTF-8.
bool isLegalUTF8String(const uint8_t* source, const uint8_t* sourceEnd);

/// Strict conversion of UTF-8 text into units of the width of `Unit` (char: the bytes are copied
/// once the whole text is found well-formed; char16_t: UTF-16; char32_t: UTF-32). True only for a
/// complete conversion; `output` is left unchanged otherwise.
template <typename Unit>
bool convertUTF8toWide(const std::string& utf8, std::basic_string<Unit>& output);

/// Strict conversion; empty input clears the output. The result ends at the first zero unit.
/// On failure the output is unchanged and the result is false.
bool utf8ToUtf16(const std::string& utf8, std::u16string& outUtf16);

/// Strict conversion of UTF-16 text that may start with a byte-order mark; a swapped mark (FFFE)
/// makes every unit be read byte-swapped. On failure the output is emptied and the result false.
bool utf16ToUtf8(const std::u16string& utf16, std::string& outUtf8);

/// Blanks and line breaks of the Unicode character set.
bool isUnicodeSpace(char16_t ch);

/// The CJK blocks, where a line may break between any two characters.
bool isCJKUnicode(char16_t ch);

/// Removes the run of Unicode spaces at the end of the text.
void trimUTF16Vector(std::vector<char16_t>& str);

/// Index of the last unit other than `c`, or -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);

/// printf-style formatting; results longer than 102399 characters are cut there.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The formatting behind formatString: false, with `out` unchanged, when the working buffer
/// cannot be allocated.
bool formatStringV(std::string& out, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));

}  // namespace engine
