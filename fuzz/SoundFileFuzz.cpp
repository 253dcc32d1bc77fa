// Sound files as the engine reads them: the bytes go through the whole-file loader under both
// decoders (as a ".wav" and as an ".mp3"), and through the music player's decoding path (every
// frame in the player's chunks, then a rewind for a loop and a second pass).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/audio/ios/CDOpenALSupport.h"
#include "fuzz/support/FuzzSupport.h"
#include "host/audio/AudioFile.h"

namespace {

void streamToTheEnd(const std::string& path) {
    std::unique_ptr<host::ExtAudioFile> file = host::ExtAudioFile::open(path, nullptr);
    if (!file || file->channels() > 2) {
        return;
    }
    std::vector<std::int16_t> chunk(4096 * static_cast<std::size_t>(file->channels()));
    for (int pass = 0; pass < 2; ++pass) {
        // Bounded like a loop over a short file: at most about a minute and a half of sound.
        for (int turn = 0; turn < 1000; ++turn) {
            if (file->readFrames(4096, chunk.data()) <= 0) {
                break;
            }
        }
        if (!file->seekFrame(0)) {
            return;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (const char* name : {"input.wav", "input.mp3"}) {
        const std::string path = fuzz::writeScratchFile(name, data, size);
        int bytes = -1;
        int format = -1;
        int rate = -1;
        void* pcm = audio::loadOpenALAudioData(path, &bytes, &format, &rate);
        if (pcm != nullptr && (bytes <= 0 || bytes > audio::kCDMaxDecodedBytes || format < 0x1100 ||
                               format > 0x1103)) {
            fuzz::fail("a decoded sound has no size, too large a size or no OpenAL format");
        }
        if (pcm == nullptr && (bytes != -1 || format != -1 || rate != -1)) {
            fuzz::fail("a refused sound wrote its outputs");
        }
        std::free(pcm);
        streamToTheEnd(path);
    }
    return 0;
}
