#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace audio {

/// One file to load into one buffer id of the sound engine.
class CDBufferLoadRequest : public engine::Ref {
public:
    /// On the main thread, autoreleased. The autorelease pool is the main thread's: made on any
    /// other thread, the request goes in no pool and is held by that thread until it ends (a
    /// load's observer, on the sound engine's loader thread, may so ask for more loads).
    static CDBufferLoadRequest* create(int soundId, const std::string& filePath);

    int soundId() const { return _soundId; }
    const std::string& filePath() const { return _filePath; }

private:
    CDBufferLoadRequest(int soundId, std::string filePath)
        : _soundId(soundId), _filePath(std::move(filePath)) {}

    int _soundId;
    std::string _filePath;
};

}  // namespace audio
