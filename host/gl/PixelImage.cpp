/*
 * Moves top-row-first RGBA pixels, 4 bytes each, between GL, memory and PNG files.
 * readFramebufferPixels reads the bound framebuffer and flips its rows; writePng checks the byte
 * count and hands the bytes to libpng's simplified writer; readPng checks the stated size before
 * allocating any pixels.
 */
#include "host/gl/PixelImage.h"

#include <GLES2/gl2.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "host/app/PlatformLog.h"

namespace host {

void readFramebufferPixels(int width, int height, PixelImage* image) {
    // Width × 4 is a multiple of 4, so pack alignment 4 puts no padding between rows; the caller's
    // alignment is restored afterwards.
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    image->width = width;
    image->height = height;
    image->rgba.resize(rowBytes * height);
    GLint savedAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &savedAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image->rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, savedAlignment);
    // GL's rows run from the bottom up; pictures are kept top row first.
    std::vector<std::uint8_t> row(rowBytes);
    // Swaps rows from both ends; an odd middle row stays, e.g. height 5 swaps 0↔4 and 1↔3.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = image->rgba.data() + top * rowBytes;
        std::uint8_t* b = image->rgba.data() + bottom * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

bool writePng(const PixelImage& image, const std::string& path) {
    // Bytes must be exactly width × height × 4: 2×3 needs 24.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        platformLog("PNG %s: the picture is empty or malformed", path.c_str());
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        platformLog("PNG %s cannot be written: %s", path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    return true;
}

bool readPng(const std::string& path, PixelImage* image) {
    if (image == nullptr) {
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        platformLog("PNG %s cannot be read: %s", path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    // A few bytes of header may claim a vast picture: refuse it before allocating.
    if (png.width == 0 || png.height == 0 || png.width > kMaxReadPngSide ||
        png.height > kMaxReadPngSide) {
        platformLog("PNG %s: %ux%u pixels is not a picture this reader takes", path.c_str(),
                    png.width, png.height);
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    // The size uses the RGBA format set just above; 4096 per side caps the buffer at 64 MiB.
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        platformLog("PNG %s cannot be decoded: %s", path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    image->width = static_cast<int>(png.width);
    image->height = static_cast<int>(png.height);
    // image is only written after a full decode, so every failure leaves it as it was.
    image->rgba = std::move(pixels);
    return true;
}

}  // namespace host
