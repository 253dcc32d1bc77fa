#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"

namespace audio {

class CDSoundEngine;

/// Maps effect files to buffer ids of a sound engine, loading each file on first use and
/// reusing the ids of released and failed files.
class CDBufferManager : public engine::Ref {
public:
    /// Autoreleased; the engine is not retained.
    static CDBufferManager* create(CDSoundEngine* soundEngine);

    /// The file's buffer id; when it has none, -1 without create, else a load into a free id
    /// (-1 when the load fails, the id then free again).
    int bufferForFile(const std::string& filePath, bool create);
    /// Unloads the file's buffer and frees its id.
    void releaseBufferForFile(const std::string& filePath);

private:
    explicit CDBufferManager(CDSoundEngine* soundEngine);

    CDSoundEngine* soundEngine;
    std::unordered_map<std::string, int> loadedBuffers;
    std::vector<int> freedBuffers;
    int nextBufferId = 0;
};

}  // namespace audio
