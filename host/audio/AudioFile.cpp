#include "host/audio/AudioFile.h"

#include <sndfile.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace host {

namespace {

void setError(std::string* error, const std::string& reason) {
    if (error) {
        *error = reason;
    }
}

/// Opens a regular, non-empty file for reading; null with the reason otherwise.
SNDFILE* openSoundFile(const std::string& path, SF_INFO* info, std::string* error) {
    if (path.empty()) {
        setError(error, "no file name");
        return nullptr;
    }
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        setError(error, std::string("cannot be opened: ") + std::strerror(errno));
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        setError(error, "not a regular file");
        return nullptr;
    }
    if (status.st_size == 0) {
        setError(error, "empty file");
        return nullptr;
    }
    std::memset(info, 0, sizeof *info);
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, info);
    if (!file) {
        // The file was found, regular and not empty: unless it cannot be opened at all (no
        // permission to read it), its contents are at fault. The library's own message is not
        // passed on: it is process-wide (another thread's open may have set it), and for some
        // contents, junk named .mp3 among them, it speaks of a missing file.
        FILE* readable = std::fopen(path.c_str(), "rb");
        if (!readable) {
            setError(error, std::string("cannot be opened: ") + std::strerror(errno));
            return nullptr;
        }
        std::fclose(readable);
        setError(error, "not a sound file the reader knows");
        return nullptr;
    }
    if (info->channels <= 0 || info->samplerate <= 0 || info->frames < 0) {
        sf_close(file);
        setError(error, "no channels or no sample rate");
        return nullptr;
    }
    return file;
}

std::uint32_t littleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) |
           (static_cast<std::uint32_t>(bytes[3]) << 24);
}

/// The byte count a RIFF WAVE header gives its "data" chunk; -1 when the file is no such file,
/// the chunk is not found near the start, or the count is the "unknown" marker. The reader
/// trims a count larger than the file to what is there; the header's own claim tells a cut-off
/// file from a whole one.
std::int64_t wavDataChunkSize(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return -1;
    }
    unsigned char header[12];
    std::int64_t result = -1;
    if (std::fread(header, 1, sizeof header, file) == sizeof header &&
        std::memcmp(header, "RIFF", 4) == 0 && std::memcmp(header + 8, "WAVE", 4) == 0) {
        // A few chunks at most come before the data in the files that exist.
        for (int chunk = 0; chunk < 64; ++chunk) {
            unsigned char chunkHeader[8];
            if (std::fread(chunkHeader, 1, sizeof chunkHeader, file) != sizeof chunkHeader) {
                break;
            }
            const std::uint32_t size = littleEndian32(chunkHeader + 4);
            if (std::memcmp(chunkHeader, "data", 4) == 0) {
                result = size == 0xFFFFFFFFu ? -1 : static_cast<std::int64_t>(size);
                break;
            }
            // Chunks are padded to an even size.
            if (std::fseek(file, static_cast<long>(size) + (size & 1), SEEK_CUR) != 0) {
                break;
            }
        }
    }
    std::fclose(file);
    return result;
}

AudioStreamDescription describe(SNDFILE* file, const SF_INFO& info) {
    AudioStreamDescription format;
    format.sampleRate = info.samplerate;
    format.channels = info.channels;
    switch (info.format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_PCM_S8:
            format.bitsPerChannel = 8;
            format.signedInteger = true;
            break;
        case SF_FORMAT_PCM_U8:
            format.bitsPerChannel = 8;
            break;
        case SF_FORMAT_PCM_16:
            format.bitsPerChannel = 16;
            format.signedInteger = true;
            break;
        case SF_FORMAT_PCM_24:
            format.bitsPerChannel = 24;
            format.signedInteger = true;
            break;
        case SF_FORMAT_PCM_32:
            format.bitsPerChannel = 32;
            format.signedInteger = true;
            break;
        case SF_FORMAT_FLOAT:
            format.bitsPerChannel = 32;
            format.floatingPoint = true;
            break;
        case SF_FORMAT_DOUBLE:
            format.bitsPerChannel = 64;
            format.floatingPoint = true;
            break;
        default:
            return format;
    }
    format.linearPCM = true;
    // Stored bytes that this (little-endian) machine would have to swap are big-endian.
    format.bigEndian =
        format.bitsPerChannel > 8 && sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) != 0;
    return format;
}

}  // namespace

std::unique_ptr<AudioFile> AudioFile::open(const std::string& path, std::string* error) {
    SF_INFO info;
    SNDFILE* file = openSoundFile(path, &info, error);
    if (!file) {
        return nullptr;
    }
    std::unique_ptr<AudioFile> result(new AudioFile());
    result->_file = file;
    result->_format = describe(file, info);
    if (result->_format.linearPCM) {
        result->_frameBytes = info.channels * (result->_format.bitsPerChannel / 8);
        // A length the reader cannot know comes as the largest count; the product saturates.
        std::int64_t frames = info.frames;
        if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAV) {
            const std::int64_t claimed = wavDataChunkSize(path);
            if (claimed >= 0) {
                frames = claimed / result->_frameBytes;
            }
        }
        result->_byteCount =
            frames > INT64_MAX / result->_frameBytes ? INT64_MAX : frames * result->_frameBytes;
    }
    return result;
}

AudioFile::~AudioFile() {
    sf_close(static_cast<SNDFILE*>(_file));
}

std::int64_t AudioFile::readBytes(std::int64_t offset, std::int64_t count, void* out) {
    if (_frameBytes <= 0 || offset < 0 || count < 0 || offset % _frameBytes != 0 || !out) {
        return -1;
    }
    auto* file = static_cast<SNDFILE*>(_file);
    if (sf_seek(file, offset / _frameBytes, SEEK_SET) < 0) {
        return offset >= _byteCount ? 0 : -1;
    }
    const std::int64_t whole = count - count % _frameBytes;
    if (whole == 0) {
        return 0;
    }
    const sf_count_t read = sf_read_raw(file, out, whole);
    if (read < 0 || (read == 0 && sf_error(file) != SF_ERR_NO_ERROR)) {
        return -1;
    }
    // A cut-off last frame is dropped, so the next offset stays on a frame.
    return read - read % _frameBytes;
}

std::unique_ptr<ExtAudioFile> ExtAudioFile::open(const std::string& path, std::string* error) {
    SF_INFO info;
    SNDFILE* file = openSoundFile(path, &info, error);
    if (!file) {
        return nullptr;
    }
    std::unique_ptr<ExtAudioFile> result(new ExtAudioFile());
    result->_file = file;
    result->_format = describe(file, info);
    result->_format.sampleRate = info.samplerate;
    result->_format.channels = info.channels;
    result->_frames = info.frames;
    // Floating-point data decodes to full-scale integers, clipped rather than wrapped.
    sf_command(file, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return result;
}

ExtAudioFile::~ExtAudioFile() {
    sf_close(static_cast<SNDFILE*>(_file));
}

std::int64_t ExtAudioFile::readFrames(std::int64_t frames, std::int16_t* out) {
    if (frames < 0 || !out) {
        return -1;
    }
    if (frames == 0) {
        return 0;
    }
    auto* file = static_cast<SNDFILE*>(_file);
    const sf_count_t read = sf_readf_short(file, out, frames);
    if (read < 0 || (read == 0 && sf_error(file) != SF_ERR_NO_ERROR)) {
        return -1;
    }
    return read;
}

bool ExtAudioFile::seekFrame(std::int64_t frame) {
    return frame >= 0 && sf_seek(static_cast<SNDFILE*>(_file), frame, SEEK_SET) == frame;
}

}  // namespace host
