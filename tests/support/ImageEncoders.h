#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TempBundle;

namespace engine {
namespace test {

using Bytes = std::vector<unsigned char>;

/// What a PNG is made of: the IHDR facts, packed rows as libpng writes them, and an optional
/// palette (RGB triples) and transparency chunk.
struct PngContents {
    unsigned int width = 1;
    unsigned int height = 1;
    int bitDepth = 8;
    int colorType = 0;
    bool interlaced = false;
    Bytes rows;
    Bytes palette;
    Bytes transparency;
};

Bytes encodePng(const PngContents& contents);
/// Writes an opaque white 8-bit RGBA PNG of the size to a bundle-relative file.
void writeWhitePng(const TempBundle& bundle, const std::string& name, unsigned int width,
                   unsigned int height);
/// 8-bit grey (1 component) or RGB (3 components) at high quality, baseline or progressive.
Bytes encodeJpeg(unsigned int width, unsigned int height, int components, const Bytes& pixels,
                 bool progressive = false);
/// 8-bit RGBA with unassociated alpha, or RGB when `samples` is 3; one strip unless a number of
/// rows per strip is given, or square tiles of a side; uncompressed unless a compression scheme
/// (a TIFF COMPRESSION_ value) is given.
Bytes encodeTiff(unsigned int width, unsigned int height, int samples, const Bytes& pixels,
                 unsigned int rowsPerStrip = 0, uint16_t compression = 1,
                 unsigned int tileSide = 0);
/// One bit a pixel, 0 for white, rows packed to whole bytes, in one strip.
Bytes encodeBilevelTiff(unsigned int width, unsigned int height, const Bytes& packedRows,
                        uint16_t compression);
Bytes encodeLosslessWebp(unsigned int width, unsigned int height, const Bytes& rgba);
/// Opaque lossy WebP from 8-bit RGB, at quality 90.
Bytes encodeLossyWebp(unsigned int width, unsigned int height, const Bytes& rgb);

Bytes gzipPack(const Bytes& data);
/// An unscrambled CCZ container ("CCZ!") around a zlib stream of the data.
Bytes cczPack(const Bytes& data);

/// A TGA file: an 18-byte header (no image ID, no colour map) and the payload as given.
Bytes makeTga(unsigned char type, uint16_t width, uint16_t height, unsigned char depth,
              unsigned char descriptor, const Bytes& payload);

// ---- Texture containers and the blocks inside them ----

/// Writes a little-endian 32-bit word at the offset.
void putLE32(Bytes* bytes, size_t offset, uint32_t value);
/// The block `times` times over.
Bytes repeatBlock(const Bytes& block, size_t times);
/// The blocks one after the other.
Bytes joinBlocks(const std::vector<Bytes>& blocks);

/// An ETC1 block in individual mode: two 4-bit base colours, two modifier tables, the flip bit
/// and the 2-bit modifier index of each pixel, row by row.
Bytes etc1IndividualBlock(const int base1[3], const int base2[3], int table1, int table2, bool flip,
                          const int indices[16]);
/// An ETC1 block in differential mode: a 5-bit base colour and a 3-bit signed difference (−4 to
/// 3) for the second half.
Bytes etc1DifferentialBlock(const int base[3], const int delta[3], int table1, int table2,
                            bool flip, const int indices[16]);
/// An 8-byte colour block of S3TC or ATC: two 16-bit colours and 2-bit indices, pixel 0 lowest.
Bytes colourBlock(uint16_t colour0, uint16_t colour1, uint32_t indices);
/// One 8-byte PVRTC word: the modulation word, then the colour word.
Bytes pvrtcWord(uint32_t modulation, uint32_t colours);

/// A PVR version 2 file: width, height, the pixel type as the flags' low byte and a data length
/// (the level bytes' own length unless given), then the level bytes.
Bytes makePvr2(uint32_t width, uint32_t height, uint32_t pixelType, const Bytes& levels,
               int64_t dataLength = -1);
/// A PVR version 3 file: the 64-bit pixel format, flags, level count, metadata, then the levels.
Bytes makePvr3(uint32_t width, uint32_t height, uint64_t pixelFormat, uint32_t levelCount,
               uint32_t flags, const Bytes& levels, const Bytes& metadata = {});
/// A PKM file; the encoded sizes are the sizes rounded up to 4 unless given.
Bytes makePkm(uint16_t width, uint16_t height, const Bytes& blocks, int encodedWidth = -1,
              int encodedHeight = -1);
/// A DDS file: the 128-byte header with sizes, mipmap count and four-character code, then the
/// levels.
Bytes makeDds(uint32_t width, uint32_t height, uint32_t mipmapCount, const char* fourCC,
              const Bytes& levels);
/// A KTX file: the 64-byte header, the key/value data, then each level after its 4-byte size.
Bytes makeKtx(uint32_t internalFormat, uint32_t width, uint32_t height, uint32_t levelCount,
              const std::vector<Bytes>& levels, const Bytes& keyValue = {});

/// Rewrites the width and height of a PNG's header chunk and its checksum.
void patchPngSize(Bytes* png, uint32_t width, uint32_t height);
/// Rewrites the sizes in the first start-of-frame marker of a JPEG.
void patchJpegSize(Bytes* jpeg, uint16_t width, uint16_t height);
/// Rewrites the sizes in the header of a WebP of one lossy or lossless image chunk.
void patchWebpSize(Bytes* webp, uint32_t width, uint32_t height);
/// Rewrites one value of a tag (such as the width, 256, or the strip offsets, 273) in the first
/// directory of a little-endian TIFF.
void patchTiffTag(Bytes* tiff, uint16_t tag, uint32_t index, uint32_t value);

}  // namespace test
}  // namespace engine
