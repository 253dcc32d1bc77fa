#pragma once

#include <cstddef>

namespace engine {

/// The S3TC variant of a block stream.
enum class S3TCDecodeFlag {
    DXT1 = 1,
    DXT3 = 3,
    DXT5 = 5,
};

/// Bytes of 4 × 4 blocks of `blockBytes` each that cover width × height pixels, partial edge
/// blocks included.
size_t getBlockDataSize(unsigned int width, unsigned int height, size_t blockBytes);

/// Decodes DXT1, DXT3 or DXT5 blocks of a width × height level into RGBA8888 (red first), width
/// × height × 4 bytes. A level narrower or lower than 4 pixels is left all zero. False, with the
/// output untouched, when the blocks hold fewer bytes than the level needs.
bool decodeS3TC(const unsigned char* blocks, size_t blocksLength, unsigned char* rgba,
                unsigned int width, unsigned int height, S3TCDecodeFlag kind);

}  // namespace engine
