// Unpacking a 4 MiB gzip stream with inflateMemory (which starts at 256 KiB and doubles) against
// zlib's one-call uncompress of the same data into a buffer of the exact size, measured side by
// side in every iteration so that a shared, noisy machine shifts both alike. Reports "ratio"
// (inflateMemory time / uncompress time); the goal is at most 1.5.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/io/ZipUtils.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<unsigned char>;

constexpr size_t kUnpackedLength = 4 << 20;

// Rows of an image with a few colours: compressible, but not trivially.
Bytes sampleImage() {
    std::mt19937 random(42);
    Bytes data(kUnpackedLength);
    for (auto& byte : data) {
        byte = static_cast<unsigned char>(random() % 12);
    }
    return data;
}

// windowBits 15 + 16 writes a gzip header, 15 alone a zlib header.
Bytes deflateStream(const Bytes& data, int windowBits) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, data.size()));
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

void BM_InflateMemoryAgainstExactUncompress(benchmark::State& state) {
    const Bytes data = sampleImage();
    const Bytes gzipStream = deflateStream(data, 15 + 16);
    const Bytes zlibStream = deflateStream(data, 15);

    double baselineSeconds = 0.0;
    double inflateSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto* exact = static_cast<unsigned char*>(malloc(kUnpackedLength));
        uLongf exactLength = kUnpackedLength;
        const int err = uncompress(exact, &exactLength, zlibStream.data(), zlibStream.size());
        benchmark::DoNotOptimize(exact);
        free(exact);
        const auto middle = Clock::now();
        unsigned char* out = nullptr;
        const size_t length =
            engine::ZipUtils::inflateMemory(gzipStream.data(), gzipStream.size(), &out);
        benchmark::DoNotOptimize(out);
        free(out);
        const auto end = Clock::now();
        if (err != Z_OK || exactLength != kUnpackedLength || length != kUnpackedLength) {
            state.SkipWithError("the streams did not unpack to the sample");
            break;
        }
        baselineSeconds += std::chrono::duration<double>(middle - start).count();
        inflateSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    state.counters["ratio"] = baselineSeconds > 0.0 ? inflateSeconds / baselineSeconds : 0.0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kUnpackedLength);
}
BENCHMARK(BM_InflateMemoryAgainstExactUncompress)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
