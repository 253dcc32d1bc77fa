// GPU texture containers from memory (PVR, PKM, DDS, KTX, bare or packed in gzip or CCZ) and the
// software decoders on their own. The first byte says what the GPU takes, so that both the
// decoding and the keeping paths are reached: bit 0 PVRTC, 1 S3TC, 2 ATC, 3 BGRA8888, 4 sides
// other than powers of two. The rest is the file; the decoders read it as blocks of a level
// whose width and height come from its first two bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Configuration.h"
#include "engine/image/ATITC.h"
#include "engine/image/ETC1.h"
#include "engine/image/Image.h"
#include "engine/image/PVRTC.h"
#include "engine/image/S3TC.h"

namespace {

// Reading the decoded bytes into a value kept outside keeps the reads from being optimised away.
volatile unsigned int sink;

void storeGpuFacts(uint8_t flags) {
    std::string extensions;
    if (flags & 1) {
        extensions += "GL_IMG_texture_compression_pvrtc ";
    }
    if (flags & 2) {
        extensions += "GL_EXT_texture_compression_s3tc ";
    }
    if (flags & 4) {
        extensions += "GL_AMD_compressed_ATC_texture ";
    }
    if (flags & 8) {
        extensions += "GL_IMG_texture_format_BGRA8888 ";
    }
    engine::Configuration::GpuFacts facts;
    facts.extensions = extensions.c_str();
    facts.maxTextureSize = 16384;
    facts.supportsNPOT = (flags & 16) != 0;
    engine::Configuration::getInstance()->storeGpuInfo(facts);
}

// Touches every byte the image claims, so that a level shorter than it says shows.
void readLevels(const engine::Image& image) {
    unsigned int sum = 0;
    for (int i = 0; i < image.getNumberOfMipmaps(); ++i) {
        const engine::MipmapInfo& level = image.getMipmaps()[i];
        for (int j = 0; j < level.len; j += 1024) {
            sum += level.address[j];
        }
        if (level.len > 0) {
            sum += level.address[level.len - 1];
        }
    }
    if (image.getDataLen() > 0) {
        sum += image.getData()[image.getDataLen() - 1];
    }
    sink = sum;
}

void decodeAlone(const uint8_t* data, size_t size) {
    if (size < 2) {
        return;
    }
    const unsigned int width = 1u + data[0] % 64;
    const unsigned int height = 1u + data[1] % 64;
    const uint8_t* blocks = data + 2;
    const size_t length = size - 2;
    // Room for the largest level of every decoder below.
    std::vector<unsigned char> pixels(64 * 64 * 4);
    engine::decodeETC1(blocks, length, pixels.data(), width, height, 3, width * 3);
    engine::decodeETC1(blocks, length, pixels.data(), width, height, 2, width * 2);
    engine::decodeS3TC(blocks, length, pixels.data(), width, height,
                       static_cast<engine::S3TCDecodeFlag>(1 + 2 * (data[0] % 3)));
    engine::decodeATITC(blocks, length, pixels.data(), width, height,
                        static_cast<engine::ATITCDecodeFlag>(1 + 2 * (data[1] % 3)));
    // PVRTC takes powers of two only: 1 to 64.
    engine::decodePVRTC(blocks, length, 1u << (data[0] % 7), 1u << (data[1] % 7), pixels.data(),
                        (data[0] & 0x80) != 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    storeGpuFacts(data[0]);
    auto* image = new engine::Image();
    if (image->initWithImageData(data + 1, static_cast<ssize_t>(size - 1))) {
        readLevels(*image);
    }
    image->release();
    decodeAlone(data + 1, size - 1);
    return 0;
}
