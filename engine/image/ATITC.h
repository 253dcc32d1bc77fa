#pragma once

#include <cstddef>

namespace engine {

/// The ATC variant of a block stream.
enum class ATITCDecodeFlag {
    /// Colour only, 8 bytes a block.
    ATC_RGB = 1,
    /// 4 bits of alpha a pixel before the colour, 16 bytes a block.
    ATC_EXPLICIT_ALPHA = 3,
    /// Two alpha endpoints and 3-bit indices before the colour, 16 bytes a block.
    ATC_INTERPOLATED_ALPHA = 5,
};

/// Decodes ATC blocks of a width × height level into RGBA8888 (red first), width × height × 4
/// bytes. A level narrower or lower than 4 pixels is left all zero. False, with the output
/// untouched, when the blocks hold fewer bytes than the level needs.
bool decodeATITC(const unsigned char* blocks, size_t blocksLength, unsigned char* rgba,
                 unsigned int width, unsigned int height, ATITCDecodeFlag kind);

}  // namespace engine
