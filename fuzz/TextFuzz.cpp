// The text conversions (UTF-8, UTF-16, UTF-32, both ways, strict and lenient) and Base64.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/io/Base64.h"
#include "engine/io/StringUtils.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace engine;
    const std::string utf8(reinterpret_cast<const char*>(data), size);

    for (ConversionMode mode : {ConversionMode::Strict, ConversionMode::Lenient}) {
        std::vector<char16_t> units(size + 1);
        const uint8_t* source = data;
        char16_t* target = units.data();
        convertUTF8toUTF16(&source, data + size, &target, units.data() + units.size(), mode);
        std::vector<char32_t> points(size + 1);
        source = data;
        char32_t* point = points.data();
        convertUTF8toUTF32(&source, data + size, &point, points.data() + points.size(), mode);

        // The bytes as UTF-16 units, into UTF-8 of at most three bytes a unit.
        std::vector<char16_t> wide(size / 2);
        if (!wide.empty()) {
            std::memcpy(wide.data(), data, wide.size() * 2);
        }
        std::vector<uint8_t> bytes(wide.size() * 3 + 1);
        const char16_t* wideSource = wide.data();
        uint8_t* byte = bytes.data();
        convertUTF16toUTF8(&wideSource, wide.data() + wide.size(), &byte,
                           bytes.data() + bytes.size(), mode);
    }

    const bool legal = isLegalUTF8String(data, data + size);
    std::u16string utf16;
    if (utf8ToUtf16(utf8, utf16) != legal) {
        fuzz::fail("utf8ToUtf16 and isLegalUTF8String disagree");
    }
    std::string back;
    if (legal && utf8.find('\0') == std::string::npos) {
        const bool converted = utf16ToUtf8(utf16, back);
        if (!utf16.empty() && utf16[0] == 0xFFFE) {
            // A swapped mark: the units after it are read byte-swapped, which strict conversion
            // may refuse (a swapped unit can be a lone surrogate). What it gives must be the
            // swapped units again.
            std::u16string again;
            if (converted) {
                utf8ToUtf16(back, again);
                for (char16_t& unit : again) {
                    unit = static_cast<char16_t>((unit << 8) | (unit >> 8));
                }
                if (again != utf16.substr(1)) {
                    fuzz::fail("UTF-16 behind a swapped mark did not read byte-swapped");
                }
            }
        } else {
            // Legal UTF-16 converts; a leading mark (U+FEFF, three bytes) is dropped.
            const std::size_t mark = !utf16.empty() && utf16[0] == 0xFEFF ? 3 : 0;
            if (!converted || back != utf8.substr(mark)) {
                fuzz::fail("UTF-8 to UTF-16 and back changed the text");
            }
        }
    }
    std::u32string utf32;
    convertUTF8toWide(utf8, utf32);
    std::string copy;
    convertUTF8toWide(utf8, copy);
    std::u16string swapped(reinterpret_cast<const char16_t*>(data), size / 2);
    utf16ToUtf8(swapped, back);
    std::vector<char16_t> trimmed(utf16.begin(), utf16.end());
    trimUTF16Vector(trimmed);
    getIndexOfLastNotChar16(trimmed, u' ');

    unsigned char* decoded = nullptr;
    base64Decode(data, static_cast<unsigned int>(size), &decoded);
    free(decoded);
    std::vector<unsigned char> block(size * 3 / 4 + 1);
    unsigned int written = 0;
    decodeBase64Block(data, static_cast<unsigned int>(size), block.data(), &written);
    if (written > block.size()) {
        fuzz::fail("a Base64 block wrote past its room");
    }
    return 0;
}
