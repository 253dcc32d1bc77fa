/*
 * Exercises loadOpenALAudioData and CDUtilities' resolution of relative paths against the bundle.
 * loadOpenALAudioData reads a sound file and returns a sample block, which the caller frees with
 * std::free, and passes its byte size, format code and sample rate back through out-parameters.
 * Fixture files are written into a TempBundle, either by writeTone or as raw bytes, and decoded
 * into a Decoded holder. Each result is checked for format, size and rate, or for a null return
 * that leaves the out-parameters untouched. The cases cover which decoder a file name selects,
 * conversion of compressed files, refused files and the log line for an unreadable file.
 */
#include "engine/audio/ios/CDOpenALSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/audio/ios/CDUtilities.h"
#include "host/audio/AudioFile.h"
#include "tests/support/SoundFixtures.h"
#include "tests/support/TempBundle.h"
#include "tests/support/UnreadableFile.h"

namespace audio {
namespace {

using host::SoundFileKind;

// The out-parameters start at −1 so a refused decode can be seen to have written nothing. The
// destructor frees the returned block with std::free, which also accepts the null that a refusal
// returns.
struct Decoded {
    void* data = nullptr;
    int size = -1;
    int format = -1;
    int rate = -1;
    ~Decoded() { std::free(data); }
};

void decode(const std::string& path, Decoded* out) {
    out->data = loadOpenALAudioData(path, &out->size, &out->format, &out->rate);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CDOpenALSupportTest : public ::testing::Test {
protected:
    TempBundle bundle;
};

TEST_F(CDOpenALSupportTest, UncompressedFilesGiveTheirOpenALFormatSizeAndRate) {
    struct Case {
        SoundFileKind kind;
        int channels;
        int rate;
        int format;
        int bytesPerFrame;
    } cases[] = {
        {SoundFileKind::Wav8, 1, 8000, 0x1100, 1},
        {SoundFileKind::Wav16, 1, 22050, 0x1101, 2},
        {SoundFileKind::Wav8, 2, 11025, 0x1102, 2},
        {SoundFileKind::Wav16, 2, 44100, 0x1103, 4},
    };
    for (const Case& c : cases) {
        const std::string path = bundle.path("tone.wav");
        writeTone(path, c.kind, 0.25, c.rate, c.channels);
        Decoded sound;
        decode(path, &sound);
        ASSERT_NE(sound.data, nullptr) << c.format;
        EXPECT_EQ(sound.format, c.format);
        EXPECT_EQ(sound.rate, c.rate);
        // Each tone lasts 0.25 s, so the size is rate / 4 frames times the bytes per frame. For
        // example, 22050 / 4 = 5512 frames (integer division) × 2 = 11024 bytes, and 44100 / 4 × 4
        // = 44100 bytes.
        EXPECT_EQ(sound.size, c.rate / 4 * c.bytesPerFrame);
    }
}

TEST_F(CDOpenALSupportTest, EightBitDataStaysUnsigned) {
    const std::string path = bundle.path("quiet.wav");
    // An amplitude of 0 writes silence, which 8-bit WAV stores as 128. Byte 10 still reading 128
    // shows the samples were passed on unsigned rather than shifted to signed.
    writeTone(path, SoundFileKind::Wav8, 0.1, 8000, 1, 0.0);
    Decoded sound;
    decode(path, &sound);
    ASSERT_NE(sound.data, nullptr);
    EXPECT_EQ(static_cast<unsigned char*>(sound.data)[10], 128);
}

TEST_F(CDOpenALSupportTest, TheExtensionAloneChoosesTheDecoder) {
    // MP3 data is readable only through the converting decoder.
    writeTone(bundle.path("music.mp3"), SoundFileKind::Mp3, 0.5);
    const std::string mp3 = readBytes(bundle.path("music.mp3"));
    writeTone(bundle.path("tone.wav"), SoundFileKind::Wav16, 0.5);
    const std::string wav = readBytes(bundle.path("tone.wav"));
    struct Case {
        const char* name;
        const std::string* bytes;
        // Extension matching ignores case, as .MP3 and .WAV show. MP3 bytes under a .Wav name, or
        // with no extension, fail, so both reach the decoder that cannot read MP3. A dot in a
        // folder name, as in dir.d/a, does not count as an extension.
        bool decodes;
    } cases[] = {
        {"a.mp3", &mp3, true},   {"a.MP3", &mp3, true},       {"a.WAV", &wav, true},
        {"a.Wav", &mp3, false},  {"noextension", &wav, true}, {"noextension2", &mp3, false},
        {"dir.d/a", &wav, true}, {"a.ogg", &wav, true},
    };
    for (const Case& c : cases) {
        bundle.writeFile(c.name, *c.bytes);
        Decoded sound;
        decode(bundle.path(c.name), &sound);
        EXPECT_EQ(sound.data != nullptr, c.decodes) << c.name;
        if (sound.data) {
            EXPECT_TRUE(sound.format == 0x1101) << c.name;
        }
    }
}

TEST_F(CDOpenALSupportTest, MonoMp3DecodesToMono16AtItsRate) {
    const std::string path = bundle.path("effect.mp3");
    writeTone(path, SoundFileKind::Mp3, 1.0, 22050, 1);
    Decoded sound;
    decode(path, &sound);
    ASSERT_NE(sound.data, nullptr);
    EXPECT_EQ(sound.format, 0x1101);
    EXPECT_EQ(sound.rate, 22050);
    std::unique_ptr<host::ExtAudioFile> file = host::ExtAudioFile::open(path, nullptr);
    ASSERT_TRUE(file);
    // Two bytes per mono 16-bit frame, against the frame count host::ExtAudioFile reports. The
    // length, size / 2 / 22050, must fall within 0.1 s of the one second written.
    EXPECT_EQ(sound.size, 2 * file->lengthFrames());
    EXPECT_NEAR(sound.size / 2.0 / 22050.0, 1.0, 0.1);
}

TEST_F(CDOpenALSupportTest, StereoOggConvertsToStereo16) {
    const std::string path = bundle.path("music.ogg");
    writeTone(path, SoundFileKind::OggVorbis, 0.5, 44100, 2);
    Decoded sound;
    decode(path, &sound);
    ASSERT_NE(sound.data, nullptr);
    EXPECT_EQ(sound.format, 0x1103);
    // A 16-bit stereo frame takes 4 bytes, so a whole number of frames gives a size divisible by
    // 4.
    EXPECT_EQ(sound.size % 4, 0);
}

TEST_F(CDOpenALSupportTest, RefusedFilesGiveNullAndWriteNothing) {
    writeTone(bundle.path("deep.wav"), SoundFileKind::Wav24, 0.1);
    writeTone(bundle.path("float.wav"), SoundFileKind::WavFloat, 0.1);
    writeTone(bundle.path("big-endian.aif"), SoundFileKind::Aiff16, 0.1);
    // Big-endian AIFF bytes saved under a .wav name.
    bundle.writeFile("big-endian.wav", readBytes(bundle.path("big-endian.aif")));
    ASSERT_TRUE(host::writeSoundFile(bundle.path("three.wav"), SoundFileKind::Wav16, 8000, 3,
                                     toneSamples(0.1, 8000, 3)));
    ASSERT_TRUE(host::writeSoundFile(bundle.path("three.ogg"), SoundFileKind::OggVorbis, 8000, 3,
                                     toneSamples(0.1, 8000, 3)));
    writeTone(bundle.path("music.mp3"), SoundFileKind::Mp3, 0.5);
    bundle.writeFile("mp3-bytes.wav", readBytes(bundle.path("music.mp3")));
    writeTone(bundle.path("whole.wav"), SoundFileKind::Wav16, 0.5);
    const std::string whole = readBytes(bundle.path("whole.wav"));
    bundle.writeFile("truncated.wav", whole.substr(0, whole.size() / 2));
    bundle.writeFile("header-only.wav", whole.substr(0, 30));
    bundle.writeFile("garbage.mp3", std::string(2000, '\x5a'));
    bundle.writeFile("empty.wav", "");
    bundle.writeFile("empty.mp3", "");
    bundle.makeFolder("folder.wav");
    const char* names[] = {"deep.wav",    "float.wav",     "big-endian.wav", "three.wav",
                           "three.ogg",   "mp3-bytes.wav", "truncated.wav",  "header-only.wav",
                           "garbage.mp3", "empty.wav",     "empty.mp3",      "folder.wav",
                           "missing.wav", "missing.mp3"};
    for (const char* name : names) {
        Decoded sound;
        decode(bundle.path(name), &sound);
        EXPECT_EQ(sound.data, nullptr) << name;
        // A refusal must leave size and format at the −1 the holder set.
        EXPECT_EQ(sound.size, -1) << name;
        EXPECT_EQ(sound.format, -1) << name;
    }
    Decoded unnamed;
    decode("", &unnamed);
    EXPECT_EQ(unnamed.data, nullptr);
}

TEST_F(CDOpenALSupportTest, AFileThatCannotBeReadIsLoggedWithTheReason) {
    for (const auto kind : {SoundFileKind::Wav16, SoundFileKind::Mp3}) {
        const std::string path =
            bundle.path(kind == SoundFileKind::Wav16 ? "denied.wav" : "denied.mp3");
        SCOPED_TRACE(path);
        writeTone(path, kind, 0.1);
        UnreadableFile denied(path);
        testing::internal::CaptureStdout();
        Decoded sound;
        decode(path, &sound);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(sound.data, nullptr);
        // With the file made unreadable, the log must carry the system's reason and not the
        // message for a file that is not sound. This holds on both the WAV path and the MP3 path.
        EXPECT_NE(printed.find("Permission denied"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("not a sound file"), std::string::npos) << printed;
    }
}

TEST_F(CDOpenALSupportTest, AHeaderClaimingGigabytesIsRefusedWithoutAHugeBlock) {
    writeTone(bundle.path("small.wav"), SoundFileKind::Wav16, 0.05);
    std::string bytes = readBytes(bundle.path("small.wav"));
    const std::size_t data = bytes.find("data");
    ASSERT_NE(data, std::string::npos);
    // 2 GiB of sample data claimed, in the RIFF size and the data chunk's size.
    const unsigned char claim[4] = {0x00, 0x00, 0x00, 0x80};
    // The four bytes after the data tag hold that chunk's size, and bytes 4–7 hold the RIFF size.
    // Both get the same claim, while the samples written stay only 0.05 s long.
    bytes.replace(data + 4, 4, reinterpret_cast<const char*>(claim), 4);
    bytes.replace(4, 4, reinterpret_cast<const char*>(claim), 4);
    bundle.writeFile("liar.wav", bytes);
    Decoded sound;
    decode(bundle.path("liar.wav"), &sound);
    EXPECT_EQ(sound.data, nullptr);
}

TEST(CDUtilitiesTest, RelativePathsAskTheBundleAndOthersComeBackAsGiven) {
    TempBundle bundle;
    bundle.writeFile("Sounds/eat.mp3", "x");
    bundle.writeFile("top.wav", "x");
    // Relative names found in the bundle come back as full bundle paths. An absolute path, a
    // relative name with no such file and the empty string all come back unchanged.
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("Sounds/eat.mp3"),
              bundle.path("Sounds/eat.mp3"));
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("top.wav"), bundle.path("top.wav"));
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("/abs/x.wav"), "/abs/x.wav");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath("Sounds/none.mp3"), "Sounds/none.mp3");
    EXPECT_EQ(CDUtilities::fullPathFromRelativePath(""), "");
}

}  // namespace
}  // namespace audio
