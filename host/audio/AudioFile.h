#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

/// What a sound file holds, as its reader sees it.
struct AudioStreamDescription {
    double sampleRate = 0.0;
    int channels = 0;
    /// Integer or floating-point PCM, as opposed to a compressed encoding.
    bool linearPCM = false;
    bool floatingPoint = false;
    bool signedInteger = false;
    /// The stored sample bytes are big-endian (meaningful above 8 bits).
    bool bigEndian = false;
    /// Bits per sample of one channel; 0 for compressed encodings.
    int bitsPerChannel = 0;
};

/// A sound file read as it is stored: its format, the byte count of its sample data, and raw
/// sample bytes from any frame-aligned offset. For uncompressed files.
class AudioFile {
public:
    /// Null, with the reason in error when given, for anything that is not a readable sound file
    /// (missing, a folder, empty, unknown or broken header).
    static std::unique_ptr<AudioFile> open(const std::string& path, std::string* error);
    ~AudioFile();

    const AudioStreamDescription& dataFormat() const { return _format; }
    /// The sample data's size in bytes, as the header gives it (0 for compressed data): a cut-off
    /// file claims more than it holds.
    std::int64_t audioDataByteCount() const { return _byteCount; }
    /// Copies up to count raw bytes from offset (a multiple of the frame size) into out; answers
    /// the bytes copied, 0 at the end of the data, -1 when the data cannot be read.
    std::int64_t readBytes(std::int64_t offset, std::int64_t count, void* out);

private:
    AudioFile() = default;

    void* _file = nullptr;
    AudioStreamDescription _format;
    std::int64_t _byteCount = 0;
    int _frameBytes = 0;
};

/// A sound file of any kind the host can decode, read as 16-bit signed interleaved PCM at the
/// file's rate and channel count.
class ExtAudioFile {
public:
    /// Null, with the reason in error when given, for a file that cannot be decoded.
    static std::unique_ptr<ExtAudioFile> open(const std::string& path, std::string* error);
    ~ExtAudioFile();

    const AudioStreamDescription& fileDataFormat() const { return _format; }
    double sampleRate() const { return _format.sampleRate; }
    int channels() const { return _format.channels; }
    /// The length in frames as the file announces it: an estimate for compressed files, and
    /// possibly far from the truth for a damaged one.
    std::int64_t lengthFrames() const { return _frames; }

    /// Decodes up to frames frames into out (channels() shorts a frame); answers the frames
    /// decoded, 0 at the end, -1 when decoding fails.
    std::int64_t readFrames(std::int64_t frames, std::int16_t* out);
    /// Moves the read position to a frame; false when the file cannot seek there.
    bool seekFrame(std::int64_t frame);

private:
    ExtAudioFile() = default;

    void* _file = nullptr;
    AudioStreamDescription _format;
    std::int64_t _frames = 0;
};

}  // namespace host
