#pragma once

#include <cstdint>
#include <string>

namespace audio {

/// The largest decoded sound accepted: far above any effect, and below the sizes OpenAL takes.
inline constexpr std::int64_t kCDMaxDecodedBytes = std::int64_t{64} * 1024 * 1024;

/// Decodes a whole sound file into a PCM block for an OpenAL buffer: interleaved, native byte
/// order, mono or stereo. A file whose extension is "wav" (in any case) or that has none is read
/// as stored (8- or 16-bit little-endian linear PCM; 8-bit data stays unsigned); any other file
/// is converted to 16-bit signed. On success answers the block (the caller frees it) and writes
/// its size in bytes, its OpenAL format (0x1100 MONO8, 0x1101 MONO16, 0x1102 STEREO8,
/// 0x1103 STEREO16) and its sample rate (truncated to whole hertz). On failure answers null,
/// writes nothing and logs the file and the reason.
void* loadOpenALAudioData(const std::string& path, int* outDataSize, int* outDataFormat,
                          int* outSampleRate);
/// The uncompressed reader.
void* loadAudioFileData(const std::string& path, int* outDataSize, int* outDataFormat,
                        int* outSampleRate);
/// The converting reader.
void* loadExtAudioFileData(const std::string& path, int* outDataSize, int* outDataFormat,
                           int* outSampleRate);

/// Asks the output mixer for a sample rate through the optional OpenAL extension
/// "alcMacOSXMixerOutputRate"; nothing happens when it is not offered.
void setOpenALMixerOutputRate(float sampleRate);

}  // namespace audio
