#pragma once

#include <functional>
#include <string>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Ref.h"

namespace audio {

class CDSoundEngine;

/// Takes an autoreleased object out of the current pool's hands: the caller holds the only
/// reference, so its release destroys it at once (a sound engine closes its device then).
template <class T>
T* owned(T* object) {
    if (object) {
        object->retain();
        engine::ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    }
    return object;
}

/// A sound the game ships, by its full path: an exit scenario's process makes no bundle.
std::string shippedSound(const char* name);

/// Asks for the file in ids first to first + count - 1 on the engine's loader thread and waits
/// for the loads to announce their end, calling between on this thread meanwhile; false when the
/// hang guard runs out first.
bool loadAsynchronously(CDSoundEngine* soundEngine, const std::string& file, int first, int count,
                        const std::function<void()>& between);

}  // namespace audio
