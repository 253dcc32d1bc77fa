#pragma once

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Ref.h"

namespace audio {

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

}  // namespace audio
