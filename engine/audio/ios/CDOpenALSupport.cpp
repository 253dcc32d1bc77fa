/*
 * Turns a sound file into one malloc'd PCM block for an OpenAL buffer, choosing a reader by
 * extension. The uncompressed reader checks that the stored format is one OpenAL takes as is; the
 * converting reader asks the host decoder for 16-bit frames. Both pass a read callback to
 * readGrowing, which doubles the block up to kCDMaxDecodedBytes and frees it on any failure.
 * Callers therefore either own a filled block or get null with the reason already logged.
 */
#include "engine/audio/ios/CDOpenALSupport.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "host/audio/AudioFile.h"
#include "host/audio/OpenAL.h"

namespace audio {

namespace {

// The first block never exceeds 1 MiB, whatever the header claims, so an inflated header costs at
// most this much before the data proves it.
constexpr std::int64_t kFirstBlockBytes = 1024 * 1024;

void logFailure(const std::string& path, const std::string& reason) {
    engine::logMessage("CDOpenALSupport: cannot load sound \"%s\": %s", path.c_str(),
                       reason.c_str());
}

/// Reads a sound's data into a block that grows as the data comes, from the size the header
/// claims (which a damaged file may inflate) up to the cap. read(offset, count, out) answers the
/// bytes copied, 0 at the end, -1 on an error. Capacities stay multiples of unit.
template <class Read>
void* readGrowing(const std::string& path, std::int64_t claimed, int unit, Read read,
                  std::int64_t* outSize) {
    // The capacity starts at the claimed size, at least one unit and at most 1 MiB, then rounds
    // down to whole units. For example, a claim of 300001 with 4-byte frames gives 300000, and a
    // claim of 2 gives 4.
    std::int64_t capacity = std::min<std::int64_t>(std::max<std::int64_t>(claimed, unit),
                                                   std::min(kFirstBlockBytes, kCDMaxDecodedBytes));
    capacity -= capacity % unit;
    auto* block = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(capacity)));
    if (!block) {
        logFailure(path, "no memory for its data");
        return nullptr;
    }
    std::int64_t filled = 0;
    for (;;) {
        if (filled == capacity) {
            // At the cap, one more unit is read into a small probe. If nothing comes, the data
            // fits exactly and is kept; anything else fails the load.
            if (capacity >= kCDMaxDecodedBytes) {
                unsigned char probe[16];
                const std::int64_t more = read(filled, unit, probe);
                if (more == 0) {
                    break;
                }
                std::free(block);
                logFailure(path,
                           more < 0 ? "its data cannot be read" : "its data is larger than 64 MiB");
                return nullptr;
            }
            // Doubling from 1 MiB reaches the 64 MiB cap after six growths.
            std::int64_t grown = std::min(capacity * 2, kCDMaxDecodedBytes);
            grown -= grown % unit;
            auto* larger =
                static_cast<unsigned char*>(std::realloc(block, static_cast<std::size_t>(grown)));
            if (!larger) {
                std::free(block);
                logFailure(path, "no memory for its data");
                return nullptr;
            }
            block = larger;
            capacity = grown;
        }
        // Reads into whatever room is left. A short read is accepted, and the loop asks again
        // until a read answers 0.
        const std::int64_t got = read(filled, capacity - filled, block + filled);
        if (got < 0) {
            std::free(block);
            logFailure(path, "its data cannot be read");
            return nullptr;
        }
        if (got == 0) {
            break;
        }
        filled += got;
    }
    // An empty file fails here rather than yielding a buffer of size zero.
    if (filled == 0) {
        std::free(block);
        logFailure(path, "it holds no sound");
        return nullptr;
    }
    *outSize = filled;
    return block;
}

}  // namespace

void* loadOpenALAudioData(const std::string& path, int* outDataSize, int* outDataFormat,
                          int* outSampleRate) {
    // The extension of the last path component, without its dot.
    const std::size_t slash = path.find_last_of('/');
    // Only the last path component counts, so a dot in a directory name is ignored. For example,
    // sounds.v2/beep has no extension and goes to the uncompressed reader, while a/b.CAF goes to
    // the converting one.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (!extension.empty() && strcasecmp(extension.c_str(), "wav") != 0) {
        return loadExtAudioFileData(path, outDataSize, outDataFormat, outSampleRate);
    }
    return loadAudioFileData(path, outDataSize, outDataFormat, outSampleRate);
}

void* loadAudioFileData(const std::string& path, int* outDataSize, int* outDataFormat,
                        int* outSampleRate) {
    std::string reason;
    std::unique_ptr<host::AudioFile> file = host::AudioFile::open(path, &reason);
    if (!file) {
        logFailure(path, reason);
        return nullptr;
    }
    const host::AudioStreamDescription& format = file->dataFormat();
    if (format.channels > 2) {
        logFailure(path, "more than two channels");
        return nullptr;
    }
    // OpenAL's 8-bit formats are unsigned, its 16-bit ones signed, both in native order.
    if (!format.linearPCM || format.floatingPoint || format.bigEndian ||
        !(format.bitsPerChannel == 16 || (format.bitsPerChannel == 8 && !format.signedInteger))) {
        logFailure(path, "not 8-bit unsigned or 16-bit little-endian linear PCM");
        return nullptr;
    }
    // Bytes per frame: 1 for mono 8-bit, 2 for stereo 8-bit or mono 16-bit, and 4 for stereo
    // 16-bit.
    const int frameBytes = format.channels * format.bitsPerChannel / 8;
    const std::int64_t claimed = file->audioDataByteCount();
    std::int64_t size = 0;
    void* data = readGrowing(
        path, claimed, frameBytes,
        [&](std::int64_t offset, std::int64_t count, void* out) {
            return file->readBytes(offset, count, out);
        },
        &size);
    if (!data) {
        return nullptr;
    }
    // Less data than the header announces: the file was cut off (or its header lies).
    if (size < claimed - claimed % frameBytes) {
        // Reached only when size is short of the whole frames claimed, so a trailing partial frame
        // is forgiven. For example, a claim of 1001 bytes with 4-byte frames needs only 1000.
        std::free(data);
        logFailure(path, "cut off: its header announces " + std::to_string(claimed) +
                             " bytes of sound, " + std::to_string(size) + " are there");
        return nullptr;
    }
    // The size is at most 64 MiB, so it fits in the int.
    if (outDataSize) {
        *outDataSize = static_cast<int>(size);
    }
    // The four formats are consecutive: mono 8-bit, plus 2 for stereo, plus 1 for 16-bit. For
    // example, stereo 16-bit is 0x1100 + 3 = 0x1103.
    if (outDataFormat) {
        *outDataFormat = host::al::kFormatMono8 + (format.channels == 2 ? 2 : 0) +
                         (format.bitsPerChannel == 16 ? 1 : 0);
    }
    if (outSampleRate) {
        *outSampleRate = static_cast<int>(format.sampleRate);
    }
    return data;
}

void* loadExtAudioFileData(const std::string& path, int* outDataSize, int* outDataFormat,
                           int* outSampleRate) {
    std::string reason;
    std::unique_ptr<host::ExtAudioFile> file = host::ExtAudioFile::open(path, &reason);
    if (!file) {
        logFailure(path, reason);
        return nullptr;
    }
    const int channels = file->channels();
    if (channels > 2) {
        logFailure(path, "more than two channels");
        return nullptr;
    }
    // The converting reader always yields 16-bit signed samples, so a frame is two bytes per
    // channel.
    const int frameBytes = 2 * channels;
    const std::int64_t frames = file->lengthFrames();
    // The count is clamped before multiplying so a huge frame count cannot overflow. For example,
    // a stereo file over 16777216 frames claims the 64 MiB cap.
    const std::int64_t claimed =
        frames > kCDMaxDecodedBytes / frameBytes ? kCDMaxDecodedBytes : frames * frameBytes;
    std::int64_t size = 0;
    void* data = readGrowing(
        path, claimed, frameBytes,
        [&](std::int64_t offset, std::int64_t count, void* out) -> std::int64_t {
            // The reader decodes in order; offsets only ever continue where the last read ended.
            const std::int64_t got =
                file->readFrames(count / frameBytes, static_cast<std::int16_t*>(out));
            // Decoded frame counts are turned back into bytes, and any negative count becomes
            // readGrowing's -1.
            return got < 0 ? -1 : got * frameBytes;
        },
        &size);
    if (!data) {
        return nullptr;
    }
    if (outDataSize) {
        *outDataSize = static_cast<int>(size);
    }
    if (outDataFormat) {
        *outDataFormat = channels == 2 ? host::al::kFormatStereo16 : host::al::kFormatMono16;
    }
    if (outSampleRate) {
        *outSampleRate = static_cast<int>(file->sampleRate());
    }
    return data;
}

void setOpenALMixerOutputRate(float sampleRate) {
    using MixerOutputRate = void (*)(double);
    // The hook is looked up once, on the first call. A null answer means the extension is absent,
    // and every later call then does nothing.
    static const auto hook =
        reinterpret_cast<MixerOutputRate>(host::al::getProcAddress("alcMacOSXMixerOutputRate"));
    if (hook) {
        hook(sampleRate);
    }
}

}  // namespace audio
