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
/// rows per strip is given.
Bytes encodeTiff(unsigned int width, unsigned int height, int samples, const Bytes& pixels,
                 unsigned int rowsPerStrip = 0);
Bytes encodeLosslessWebp(unsigned int width, unsigned int height, const Bytes& rgba);

Bytes gzipPack(const Bytes& data);
/// An unscrambled CCZ container ("CCZ!") around a zlib stream of the data.
Bytes cczPack(const Bytes& data);

/// A TGA file: an 18-byte header (no image ID, no colour map) and the payload as given.
Bytes makeTga(unsigned char type, uint16_t width, uint16_t height, unsigned char depth,
              unsigned char descriptor, const Bytes& payload);

/// Rewrites the width and height of a PNG's header chunk and its checksum.
void patchPngSize(Bytes* png, uint32_t width, uint32_t height);
/// Rewrites the sizes in the first start-of-frame marker of a JPEG.
void patchJpegSize(Bytes* jpeg, uint16_t width, uint16_t height);
/// Rewrites one value of a tag (such as the width, 256, or the strip offsets, 273) in the first
/// directory of a little-endian TIFF.
void patchTiffTag(Bytes* tiff, uint16_t tag, uint32_t index, uint32_t value);

}  // namespace test
}  // namespace engine
