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

}  // namespace engine
