/*
 * Keeps one shared name-to-animation map. getInstance creates it on first use, and destroyInstance
 * releases it and clears the pointer so that a later getInstance starts afresh.
 */
#include "engine/scene/AnimationCache.h"

#include <new>

#include "engine/scene/Animation.h"

namespace engine {

namespace {
AnimationCache* s_sharedAnimationCache = nullptr;
}  // namespace

AnimationCache::AnimationCache() = default;

AnimationCache::~AnimationCache() = default;

AnimationCache* AnimationCache::getInstance() {
    if (s_sharedAnimationCache == nullptr) {
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    if (s_sharedAnimationCache != nullptr) {
        // The cache is reference counted, so it is released rather than deleted.
        s_sharedAnimationCache->release();
        s_sharedAnimationCache = nullptr;
    }
}

Animation* AnimationCache::getAnimation(const std::string& name) const {
    return _animations.at(name);
}

}  // namespace engine
