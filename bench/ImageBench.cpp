// Decoding a 1024 x 1024 RGBA PNG with engine::Image::initWithImageData (detection, decoding and
// premultiplication) against libpng called directly with the same transforms into one buffer,
// measured side by side in every iteration so that a shared, noisy machine shifts both alike.
// Reports "ratio" (Image time / libpng time); the goal is at most 1.2.

#include <benchmark/benchmark.h>
#include <png.h>
#include <setjmp.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/support/SamplePng.h"
#include "engine/image/Image.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// The side passed to samplePng; for an 8-bit RGBA sample each decoded row is 1024 × 4 = 4096
// bytes.
constexpr unsigned int kSide = 1024;

// The read cursor libpng pulls from through readFromSource; offset only grows and never passes
// size.
struct Source {
    const unsigned char* data;
    size_t size;
    size_t offset;
};

void readFromSource(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    // Written as bytes left against length so it cannot wrap. png_error jumps back to the setjmp
    // in decodeDirect, so memcpy never reads past the end.
    if (source->size - source->offset < length) {
        png_error(png, "read past the end");
    }
    memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// Everything after the jump point, so that the frame holding it keeps no changed locals.
unsigned char* readDirect(png_structp png, png_infop info, png_bytep** rows) {
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // These transforms leave one byte per channel: palettes and low-bit gray expand, tRNS becomes
    // alpha, and 16-bit samples are cut to 8.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (bitDepth < 8) {
        png_set_packing(png);
    }
    // Lets png_read_image run every interlace pass into the same rows.
    png_set_interlace_handling(png);
    // Needed before png_get_rowbytes, so that the row size reflects the transforms set above.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    // One buffer for the whole image; row i starts at pixels + i * rowBytes. The caller frees both
    // this and *rows.
    auto* pixels = static_cast<unsigned char*>(malloc(rowBytes * height));
    *rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    for (png_uint_32 i = 0; i < height; ++i) {
        (*rows)[i] = pixels + i * rowBytes;
    }
    png_read_image(png, *rows);
    png_read_end(png, nullptr);
    return pixels;
}

unsigned char* decodeDirect(const Bytes& file, png_bytep** rows) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Source source{file.data(), file.size(), 0};
    unsigned char* pixels = nullptr;
    // setjmp returns 0 on the way in; after a png_error it returns again nonzero, and pixels stays
    // nullptr.
    if (!setjmp(png_jmpbuf(png))) {
        png_set_read_fn(png, &source, readFromSource);
        pixels = readDirect(png, info, rows);
    }
    // Reached on both paths, so the structs are freed after a failed read too.
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

void BM_ImageDecodesPngAgainstLibpngDirectly(benchmark::State& state) {
    const Bytes file = bench::samplePng(kSide);

    double baselineSeconds = 0.0;
    double imageSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        png_bytep* rows = nullptr;
        unsigned char* pixels = decodeDirect(file, &rows);
        benchmark::DoNotOptimize(pixels);
        const bool decoded = pixels != nullptr;
        // Freed before middle, so the baseline pays for its frees as the Image arm pays for
        // release.
        free(rows);
        free(pixels);
        const auto middle = Clock::now();
        auto* image = new engine::Image();
        const bool loaded =
            image->initWithImageData(file.data(), static_cast<ssize_t>(file.size()));
        benchmark::DoNotOptimize(image->getData());
        image->release();
        const auto end = Clock::now();
        // Checked after both arms run, and before the times are added, so a failed iteration adds
        // nothing.
        if (!decoded || !loaded) {
            state.SkipWithError("the sample did not decode");
            break;
        }
        baselineSeconds += std::chrono::duration<double>(middle - start).count();
        imageSeconds += std::chrono::duration<double>(end - middle).count();
        // With UseManualTime, the time reported per iteration is the Image arm alone; libpng only
        // feeds the ratio.
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    // For example, 10 ms of libpng and 11 ms of Image give 1.1; no timed iteration gives 0.
    state.counters["ratio"] = baselineSeconds > 0.0 ? imageSeconds / baselineSeconds : 0.0;
}
BENCHMARK(BM_ImageDecodesPngAgainstLibpngDirectly)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
