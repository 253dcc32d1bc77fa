/*
 * Decodes standard base64 text into bytes. A 256-entry table, built at compile time, maps each
 * byte to its 6-bit value or to a marker for bytes outside the alphabet. decodeBase64Block packs
 * the values four at a time into three output bytes and finishes any leftover values at "=".
 * base64Decode allocates the output block, calls it, and turns any error into a freed block and a
 * 0 result.
 */
#include "engine/io/Base64.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {

constexpr unsigned char kNotInAlphabet = 0xFF;

// Every byte first gets the not-in-alphabet marker, then each of the 64 alphabet characters gets
// its index 0..63; being constexpr, the table is fixed before the program runs.
constexpr std::array<unsigned char, 256> makeDecodeTable() {
    std::array<unsigned char, 256> table{};
    for (auto& entry : table) {
        entry = kNotInAlphabet;
    }
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned char value = 0; value < 64; ++value) {
        table[static_cast<unsigned char>(alphabet[value])] = value;
    }
    return table;
}

constexpr std::array<unsigned char, 256> kDecodeTable = makeDecodeTable();

}  // namespace

int decodeBase64Block(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                      unsigned int* outputLength) {
    unsigned int group = 0;
    int pending = 0;
    unsigned int written = 0;
    int errors = 0;
    bool padded = false;
    for (unsigned int i = 0; i < inputLength; ++i) {
        const unsigned char c = input[i];
        if (c == '=') {
            padded = true;
            break;
        }
        const unsigned char value = kDecodeTable[c];
        if (value == kNotInAlphabet) {
            continue;
        }
        // Each value shifts in 6 bits, so four values fill 24 bits, which are written high byte
        // first; e.g. "TWFu" gives 19, 22, 5, 46, so group is 0x4D616E, written as 'M', 'a', 'n'.
        group = (group << 6) | value;
        if (++pending == 4) {
            output[written++] = static_cast<unsigned char>(group >> 16);
            output[written++] = static_cast<unsigned char>(group >> 8);
            output[written++] = static_cast<unsigned char>(group);
            group = 0;
            pending = 0;
        }
    }
    if (padded) {
        // After "=", two held values carry 12 bits, whose top 8 make one byte (>> 4); three values
        // carry 18 bits, making two bytes (>> 10, >> 2); a single value has only 6 bits, too few
        // for a byte, so it counts as an error.
        switch (pending) {
            case 1:
                fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing");
                errors++;
                break;
            case 2:
                output[written++] = static_cast<unsigned char>(group >> 4);
                break;
            case 3:
                output[written++] = static_cast<unsigned char>(group >> 10);
                output[written++] = static_cast<unsigned char>(group >> 2);
                break;
            default:
                break;
        }
    } else if (pending != 0) {
        fprintf(stderr, "base64 encoding incomplete: at least %d bits truncated",
                (4 - pending) * 6);
        errors++;
    }
    *outputLength = written;
    return errors;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    if (in == nullptr && inLength != 0) {
        return 0;
    }
    // Room for 3 bytes per 4 input bytes plus one, e.g. 8 input bytes give 7; skipped bytes only
    // lower the need. An empty input still allocates 1 byte, which is handed back with a result of
    // 0.
    const auto capacity = static_cast<size_t>(inLength * 3.0 / 4.0) + 1;
    auto* buffer = static_cast<unsigned char*>(malloc(capacity));
    if (buffer == nullptr) {
        return 0;
    }
    unsigned int decoded = 0;
    // On any error the block is freed and `*out` stays null, so the caller owns a block only on
    // success.
    if (decodeBase64Block(in, inLength, buffer, &decoded) > 0) {
        printf("Base64Utils: error decoding");
        free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(decoded);
}

}  // namespace engine
