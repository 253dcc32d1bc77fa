// Image decoding from memory: every format Image detects (PNG, JPEG, TIFF, WebP, TGA, and the
// texture containers it refuses), bare or packed in gzip or CCZ.

#include <cstddef>
#include <cstdint>

#include "engine/image/Image.h"
#include "engine/image/TGAlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto* image = new engine::Image();
    if (image->initWithImageData(data, static_cast<ssize_t>(size))) {
        // Every pixel byte the image claims is there to be read.
        const unsigned char* pixels = image->getData();
        unsigned int sum = 0;
        for (ssize_t i = 0; i < image->getDataLen(); i += 4096) {
            sum += pixels[i];
        }
        if (image->getDataLen() > 0) {
            sum += pixels[image->getDataLen() - 1];
        }
        (void)sum;
    }
    image->release();
    // The TGA reader also stands alone.
    engine::loadTGA(data, size);
    return 0;
}
