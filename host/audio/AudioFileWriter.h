#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

/// Kinds of sound file the host can write (for tests and tools that need sound files).
enum class SoundFileKind {
    Wav8,       // WAV, unsigned 8-bit
    Wav16,      // WAV, 16-bit little-endian
    Wav24,      // WAV, 24-bit
    WavFloat,   // WAV, 32-bit float
    Aiff16,     // AIFF, 16-bit big-endian
    Mp3,        // MPEG layer III
    OggVorbis,  // Ogg Vorbis
};

/// Writes interleaved 16-bit samples (channels per frame) as a sound file of the kind; false,
/// with nothing left behind, when it cannot.
bool writeSoundFile(const std::string& path, SoundFileKind kind, int sampleRate, int channels,
                    const std::vector<std::int16_t>& samples);

}  // namespace host
