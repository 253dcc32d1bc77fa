#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace audio {

/// One file to load into one buffer id of the sound engine.
class CDBufferLoadRequest : public engine::Ref {
public:
    /// Autoreleased.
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
