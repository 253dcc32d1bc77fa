#pragma once

#include <cstddef>

namespace engine {

/// Bytes of a PVRTC level of width × height pixels: 8 for every block (8 × 4 pixels at 2 bits a
/// pixel, 4 × 4 at 4 bits), at least 2 × 2 blocks.
size_t getPVRTCDataSize(unsigned int width, unsigned int height, bool is2bpp);

/// Decodes a PVRTC (version 1) level of width × height pixels, both powers of two, into RGBA8888
/// (red first), width × height × 4 bytes. Levels smaller than 2 × 2 blocks are decoded at that
/// size and their corner kept. False, with the output untouched, for sizes that are 0 or not
/// powers of two and for blocks shorter than getPVRTCDataSize.
bool decodePVRTC(const unsigned char* blocks, size_t blocksLength, unsigned int width,
                 unsigned int height, unsigned char* rgba, bool is2bpp);

}  // namespace engine
