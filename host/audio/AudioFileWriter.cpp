/*
 * Writes interleaved 16-bit samples to disk through libsndfile, picking the container and encoding
 * from the kind. A write or close that fails deletes the file, so a caller never finds a partial
 * one.
 */
#include "host/audio/AudioFileWriter.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>

namespace host {

bool writeSoundFile(const std::string& path, SoundFileKind kind, int sampleRate, int channels,
                    const std::vector<std::int16_t>& samples) {
    // A sample count that is not a whole number of frames is refused: for example, 5 samples at 2
    // channels.
    if (channels <= 0 || sampleRate <= 0 || samples.size() % static_cast<std::size_t>(channels)) {
        return false;
    }
    SF_INFO info;
    // Zeroed so the fields that are left unset carry no stray values into sf_open.
    std::memset(&info, 0, sizeof info);
    info.samplerate = sampleRate;
    info.channels = channels;
    switch (kind) {
        case SoundFileKind::Wav8:
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
            break;
        case SoundFileKind::Wav16:
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            break;
        case SoundFileKind::Wav24:
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
            break;
        case SoundFileKind::WavFloat:
            info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
            break;
        case SoundFileKind::Aiff16:
            info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
            break;
        case SoundFileKind::Mp3:
            info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
            break;
        case SoundFileKind::OggVorbis:
            info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
            break;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        return false;
    }
    // For example, 8 samples at 2 channels give 4 frames; a short write counts as failure.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    // Close runs even after a failed write, so the handle is always released before the file is
    // removed.
    const bool closed = sf_close(file) == 0;
    if (!written || !closed) {
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace host
