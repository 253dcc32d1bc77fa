#pragma once

#include <string>
#include <utility>
#include <vector>

namespace audio {

class CDBufferLoadRequest;
class CDSoundEngine;

/// The background operation of an asynchronous load: loads each request's file into its buffer
/// id, in order, in the engine's own context (whatever context the main thread has current),
/// raising the engine's progress, then posts "kCDN_AsynchLoadComplete". It keeps copies of the
/// requests (reference counts are the main thread's) and runs on a queue that the engine owns and
/// that runs every load asked for before the engine goes.
class CDAsynchBufferLoader {
public:
    CDAsynchBufferLoader(const std::vector<CDBufferLoadRequest*>& loadRequests,
                         CDSoundEngine* soundEngine);

    void main();
    /// For an engine that goes: loads nothing and posts "kCDN_AsynchLoadComplete" at once, on
    /// the calling thread, after one log line.
    void refuse();

private:
    static void announceEnd();

    std::vector<std::pair<int, std::string>> _loadRequests;
    CDSoundEngine* _soundEngine;
};

}  // namespace audio
