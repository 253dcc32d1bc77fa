#pragma once

#include <string>
#include <vector>

namespace assetgen {

/// Interleaved float samples at 44.1 kHz.
struct Audio {
    int channels = 1;
    std::vector<float> samples;

    size_t frames() const { return samples.size() / size_t(channels); }
};

constexpr int kSampleRate = 44100;

Audio clickSound();
Audio yumSound();
Audio gameOverSound();
Audio tickTackSound();
Audio menuMusic();
Audio gameMusic();
Audio resultMusic();

/// Writes an MP3 (MPEG layer III, constant bit rate) through libsndfile; false with a reason.
bool writeMp3(const std::string& path, const Audio& audio, std::string* error);

}  // namespace assetgen
