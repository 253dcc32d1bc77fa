/*
 * Test helpers for the audio tests. shippedSound builds the path of a sound in the committed
 * Sounds folder. loadAsynchronously asks the sound engine to load one file into a range of buffer
 * ids, then waits for the completion notification, running a caller-supplied step between polls.
 */
#include "tests/audio/AudioTestSupport.h"

#include <atomic>
#include <cstdlib>
#include <vector>

#include "engine/audio/ios/CDBufferLoadRequest.h"
#include "engine/audio/ios/CDConfig.h"
#include "engine/audio/ios/CDSoundEngine.h"
#include "host/app/NotificationCenter.h"
#include "tests/support/WaitUntil.h"

namespace audio {

std::string shippedSound(const char* name) {
    return std::string(std::getenv("ENGINE_TEST_RESOURCES")) + "/Sounds/" + name;
}

bool loadAsynchronously(CDSoundEngine* soundEngine, const std::string& file, int first, int count,
                        const std::function<void()>& between) {
    auto& center = host::NotificationCenter::defaultCenter();
    std::atomic<bool> loaded{false};
    // The observer is keyed by the address of the local flag. It is removed before returning, so
    // the callback cannot touch the flag after it is gone.
    center.addObserver(&loaded, kCDN_AsynchLoadComplete,
                       [&](const host::Notification&) { loaded = true; });
    std::vector<CDBufferLoadRequest*> requests;
    // Creates one request per id, from first to first + count - 1.
    for (int id = first; id < first + count; ++id) {
        requests.push_back(CDBufferLoadRequest::create(id, file));
    }
    soundEngine->loadBuffersAsynchronously(requests);
    // Runs between() before each check of the flag. The result is whether waitUntil saw the flag
    // set.
    const bool announced = waitUntil([&] {
        between();
        return loaded.load();
    });
    center.removeObserver(&loaded);
    return announced;
}

}  // namespace audio
