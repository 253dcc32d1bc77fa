// The software texture decoders on a 1024 x 1024 level (engine::decodeETC1, engine::decodeS3TC
// for DXT5, engine::decodeATITC with interpolated alpha, engine::decodePVRTC at 2 and 4 bits a
// pixel) against engine::Image::initWithImageData of a 1024 x 1024 RGBA PNG, measured side by
// side in every iteration so that a shared, noisy machine shifts both alike. Reports "ratio"
// (decoder time / PNG time); the goals are at most 1 for ETC1, S3TC and ATC, at most 2 for PVRTC.

#include <benchmark/benchmark.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "bench/support/SamplePng.h"
#include "engine/image/ATITC.h"
#include "engine/image/ETC1.h"
#include "engine/image/Image.h"
#include "engine/image/PVRTC.h"
#include "engine/image/S3TC.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

// Side of the square level for every arm; the shared output buffer holds kSide × kSide × 4 =
// 4,194,304 bytes.
constexpr unsigned int kSide = 1024;

// The fixed seed gives every run the same block bytes, each taken from the low byte of one mt19937
// draw, so that timings are comparable from run to run.
Bytes randomBlocks(size_t length) {
    std::mt19937 random(24);
    Bytes blocks(length);
    for (auto& byte : blocks) {
        byte = static_cast<unsigned char>(random());
    }
    return blocks;
}

// Runs the decoder and the PNG load one after the other in every iteration.
void compareWithPng(benchmark::State& state, size_t blockBytes,
                    const std::function<bool(const Bytes&, unsigned char*)>& decode) {
    // The PNG, the blocks and the output buffer are built before the loop, so none of that work is
    // timed.
    const Bytes png = bench::samplePng(kSide);
    const Bytes blocks = randomBlocks(blockBytes);
    Bytes rgba(size_t{kSide} * kSide * 4);
    double pngSeconds = 0.0;
    double decoderSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The Image is made and released inside the timed span, so its allocation and teardown
        // count towards the PNG arm.
        auto* image = new engine::Image();
        const bool loaded = image->initWithImageData(png.data(), static_cast<ssize_t>(png.size()));
        benchmark::DoNotOptimize(image->getData());
        image->release();
        const auto middle = Clock::now();
        const bool decoded = decode(blocks, rgba.data());
        benchmark::DoNotOptimize(rgba.data());
        const auto end = Clock::now();
        // Checked only after both clocks are read, and the failing iteration's times are never
        // added, so a failure leaves the ratio built from complete iterations.
        if (!loaded || !decoded) {
            state.SkipWithError("the sample did not decode");
            break;
        }
        pngSeconds += std::chrono::duration<double>(middle - start).count();
        decoderSeconds += std::chrono::duration<double>(end - middle).count();
        // With UseManualTime the reported time per iteration is the decoder's alone; the PNG time
        // is used only in the ratio.
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    // For example, 8 ms of decoding against 10 ms of PNG loading gives 0.8. The ratio is 0 when no
    // iteration completed, such as when the first one skipped.
    state.counters["ratio"] = pngSeconds > 0.0 ? decoderSeconds / pngSeconds : 0.0;
}

void BM_DecodeETC1AgainstPng(benchmark::State& state) {
    compareWithPng(state, engine::getETC1DataSize(kSide, kSide),
                   [](const Bytes& blocks, unsigned char* out) {
                       // This decoder signals success with 0, unlike the others' true; 3 bytes a
                       // pixel and a row stride of 3072 bytes fill only three quarters of the
                       // buffer.
                       return engine::decodeETC1(blocks.data(), blocks.size(), out, kSide, kSide, 3,
                                                 kSide * 3) == 0;
                   });
}
BENCHMARK(BM_DecodeETC1AgainstPng)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DecodeS3TCDxt5AgainstPng(benchmark::State& state) {
    // DXT5 blocks are 16 bytes each.
    compareWithPng(state, engine::getBlockDataSize(kSide, kSide, 16),
                   [](const Bytes& blocks, unsigned char* out) {
                       return engine::decodeS3TC(blocks.data(), blocks.size(), out, kSide, kSide,
                                                 engine::S3TCDecodeFlag::DXT5);
                   });
}
BENCHMARK(BM_DecodeS3TCDxt5AgainstPng)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DecodeATITCInterpolatedAlphaAgainstPng(benchmark::State& state) {
    compareWithPng(state, engine::getBlockDataSize(kSide, kSide, 16),
                   [](const Bytes& blocks, unsigned char* out) {
                       return engine::decodeATITC(blocks.data(), blocks.size(), out, kSide, kSide,
                                                  engine::ATITCDecodeFlag::ATC_INTERPOLATED_ALPHA);
                   });
}
BENCHMARK(BM_DecodeATITCInterpolatedAlphaAgainstPng)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_DecodePVRTCAgainstPng(benchmark::State& state) {
    // The argument comes from Arg(2) or Arg(4); any value other than 2 selects 4 bits a pixel.
    const bool is2bpp = state.range(0) == 2;
    compareWithPng(state, engine::getPVRTCDataSize(kSide, kSide, is2bpp),
                   [is2bpp](const Bytes& blocks, unsigned char* out) {
                       return engine::decodePVRTC(blocks.data(), blocks.size(), kSide, kSide, out,
                                                  is2bpp);
                   });
}
BENCHMARK(BM_DecodePVRTCAgainstPng)
    ->ArgName("bpp")
    ->Arg(2)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
