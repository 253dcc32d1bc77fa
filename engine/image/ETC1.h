#pragma once

#include <cstddef>

namespace engine {

/// Bytes in a PKM header; the ETC1 blocks follow it.
constexpr size_t kPKMHeaderLength = 16;

/// Whether the 16 bytes are a PKM header this engine reads: "PKM 10", format 0 (ETC1 RGB without
/// mipmaps), and encoded sizes at most 3 pixels above the image sizes.
bool isValidPKMHeader(const unsigned char* header);

/// The image width and height of a PKM header (big-endian 16-bit at bytes 12 and 14).
unsigned int getPKMWidth(const unsigned char* header);
unsigned int getPKMHeight(const unsigned char* header);

/// Bytes of ETC1 blocks that cover width × height pixels: 8 for every 4 × 4 block, partial blocks
/// at the right and bottom edges included.
size_t getETC1DataSize(unsigned int width, unsigned int height);

/// Decodes the ETC1 blocks of a width × height image into rows of `stride` bytes: R, G, B with 3
/// bytes per pixel, 5:6:5 little-endian with 2. Pixels of partial edge blocks that lie outside
/// the image are dropped. 0 on success; −1 for another pixel size or fewer than
/// getETC1DataSize(width, height) bytes of blocks.
int decodeETC1(const unsigned char* blocks, size_t blocksLength, unsigned char* output,
               unsigned int width, unsigned int height, int bytesPerPixel, unsigned int stride);

}  // namespace engine
