#include "engine/image/TGAlib.h"

#include <cstdlib>
#include <cstring>

#include "engine/image/Image.h"

namespace engine {

namespace {

constexpr size_t kHeaderLength = 18;

uint16_t readLE16(const unsigned char* bytes) {
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// TGA stores colours as B, G, R; the engine wants R, G, B.
void swapRedAndBlue(unsigned char* pixels, size_t pixelCount, size_t bytesPerPixel) {
    for (size_t i = 0; i < pixelCount; ++i) {
        unsigned char* pixel = pixels + i * bytesPerPixel;
        const unsigned char first = pixel[0];
        pixel[0] = pixel[2];
        pixel[2] = first;
    }
}

// Expands run-length packets into `pixels`. Every pixel written and every byte read is checked
// against its end, so a run that announces more than is left cannot write past the image. False
// when the input ends before the image is complete.
bool decodeRunLength(const unsigned char* in, size_t inLength, unsigned char* pixels,
                     size_t pixelCount, size_t bytesPerPixel) {
    size_t read = 0;
    size_t written = 0;
    while (written < pixelCount) {
        if (read >= inLength) {
            return false;
        }
        const unsigned char packet = in[read++];
        const size_t count = static_cast<size_t>(packet & 0x7F) + 1;
        const bool repeated = (packet & 0x80) != 0;
        for (size_t i = 0; i < count && written < pixelCount; ++i) {
            if (!repeated || i == 0) {
                if (inLength - read < bytesPerPixel) {
                    return false;
                }
                memcpy(pixels + written * bytesPerPixel, in + read, bytesPerPixel);
                read += bytesPerPixel;
            } else {
                memcpy(pixels + written * bytesPerPixel, pixels + (written - 1) * bytesPerPixel,
                       bytesPerPixel);
            }
            ++written;
        }
    }
    return true;
}

bool reverseRows(unsigned char* pixels, size_t rowBytes, size_t rows) {
    auto* temporary = static_cast<unsigned char*>(malloc(rowBytes));
    if (!temporary) {
        return false;
    }
    for (size_t i = 0; i < rows / 2; ++i) {
        unsigned char* top = pixels + i * rowBytes;
        unsigned char* bottom = pixels + (rows - 1 - i) * rowBytes;
        memcpy(temporary, top, rowBytes);
        memcpy(top, bottom, rowBytes);
        memcpy(bottom, temporary, rowBytes);
    }
    free(temporary);
    return true;
}

}  // namespace

TGARecord::~TGARecord() {
    free(imageData);
}

std::unique_ptr<TGARecord> loadTGA(const unsigned char* buffer, size_t length) {
    if (!buffer) {
        return nullptr;
    }
    auto record = std::make_unique<TGARecord>();
    // Whatever stops the load, no pixels are left behind in a record that did not load.
    auto fail = [&record](int status) {
        record->status = status;
        free(record->imageData);
        record->imageData = nullptr;
        return std::move(record);
    };

    if (length < kHeaderLength) {
        return fail(TGARecord::kBadHeaderOrMemory);
    }
    record->type = buffer[2];
    record->width = readLE16(buffer + 12);
    record->height = readLE16(buffer + 14);
    record->pixelDepth = buffer[16];
    record->flipped = (buffer[17] & 0x20) != 0;

    if (record->type == 1) {
        return fail(TGARecord::kColorMapped);
    }
    if (record->type != 2 && record->type != 3 && record->type != 10) {
        return fail(TGARecord::kUnsupportedType);
    }

    // Only whole-byte depths of one to four bytes are pixels; anything else is refused before
    // its size is trusted.
    const unsigned char depth = record->pixelDepth;
    if (depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        return fail(TGARecord::kBadHeaderOrMemory);
    }
    const size_t bytesPerPixel = depth / 8;
    const size_t width = record->width;
    const size_t height = record->height;
    if (width == 0 || height == 0 || width > Image::kMaxSide || height > Image::kMaxSide) {
        return fail(TGARecord::kBadHeaderOrMemory);
    }
    const size_t pixelCount = width * height;
    const size_t imageBytes = pixelCount * bytesPerPixel;
    const unsigned char* pixelBytes = buffer + kHeaderLength;
    const size_t available = length - kHeaderLength;

    if (record->type != 10 && available < imageBytes) {
        return fail(TGARecord::kShortData);
    }
    // A run-length packet of 1 + bytesPerPixel bytes gives at most 128 pixels: data too short to
    // give every pixel is refused before the image is allocated.
    if (record->type == 10 && available / (1 + bytesPerPixel) * 128 < pixelCount) {
        return fail(TGARecord::kShortData);
    }
    record->imageData = static_cast<unsigned char*>(malloc(imageBytes));
    if (!record->imageData) {
        return fail(TGARecord::kBadHeaderOrMemory);
    }
    if (record->type == 10) {
        if (!decodeRunLength(pixelBytes, available, record->imageData, pixelCount, bytesPerPixel)) {
            return fail(TGARecord::kShortData);
        }
    } else {
        memcpy(record->imageData, pixelBytes, imageBytes);
    }
    if (bytesPerPixel >= 3) {
        swapRedAndBlue(record->imageData, pixelCount, bytesPerPixel);
    }

    record->status = TGARecord::kLoaded;
    if (record->flipped) {
        if (!reverseRows(record->imageData, width * bytesPerPixel, height)) {
            return fail(TGARecord::kBadHeaderOrMemory);
        }
        record->flipped = false;
    }
    return record;
}

}  // namespace engine
