/*
 * Packs test data two ways: zlibPack turns bytes into a bare zlib stream at the strongest level,
 * and base64Encode turns bytes into padded Base64 text, three bytes to four characters.
 */
#include "tests/support/PackedText.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

namespace engine {
namespace test {

Bytes zlibPack(const Bytes& data) {
    // compressBound is the most compress2 can need, so the buffer starts that large and is cut to
    // the length compress2 reports.
    uLongf packedLength = compressBound(data.size());
    Bytes packed(packedLength);
    compress2(packed.data(), &packedLength, data.data(), data.size(), Z_BEST_COMPRESSION);
    packed.resize(packedLength);
    return packed;
}

std::string base64Encode(const Bytes& data) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t count = std::min<size_t>(3, data.size() - i);
        uint32_t group = static_cast<uint32_t>(data[i]) << 16;
        if (count > 1) {
            group |= static_cast<uint32_t>(data[i + 1]) << 8;
        }
        if (count > 2) {
            group |= data[i + 2];
        }
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // A lone last byte 0x4D gives group 0x4D0000, the characters "TQ", then two "=" signs.
        text += count > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += count > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

}  // namespace test
}  // namespace engine
