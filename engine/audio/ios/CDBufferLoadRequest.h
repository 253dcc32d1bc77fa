#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace audio {

/// One file to load into one buffer id of the sound engine.
///
/// Threads: a request belongs to whoever holds it, on any thread. Any thread may make one, retain
/// and release it (also at once with other threads) and hand it to another thread or to work
/// posted to a run loop; the last release frees it on whichever thread makes it.
class CDBufferLoadRequest : public engine::Ref {
public:
    /// Autoreleased, on any thread. The autorelease pool is the main thread's, which lets go of
    /// what a frame made at the frame's end. Made on another thread, a request is whole for that
    /// thread until its current work ends: the operation it runs, on a thread of an operation
    /// queue (the sound engine's loader thread, where a load's observer may ask for more loads,
    /// among them), else the thread's whole life. Then it reaches the pool through the main run
    /// loop, behind the work the thread posted there meanwhile, and goes at the end of the frame
    /// that takes it in. So work the making thread posts to the main run loop may use it without
    /// holding it, whether or not that thread goes on; whatever uses it later holds it (retain,
    /// or an engine::RefPtr).
    static CDBufferLoadRequest* create(int soundId, const std::string& filePath);

    int soundId() const { return _soundId; }
    const std::string& filePath() const { return _filePath; }

private:
    CDBufferLoadRequest(int soundId, std::string filePath)
        : engine::Ref(HeldOnAnyThread()), _soundId(soundId), _filePath(std::move(filePath)) {}

    int _soundId;
    std::string _filePath;
};

}  // namespace audio
