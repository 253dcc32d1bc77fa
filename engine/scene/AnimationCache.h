#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/RefMap.h"

namespace engine {

class Animation;

/// Animations by name. Nothing in the engine stores one, so every look-up finds nothing.
class AnimationCache : public Ref {
public:
    /// The one cache, made on first use; null only when memory runs out.
    static AnimationCache* getInstance();
    /// Releases the cache and every animation it holds; the next getInstance makes a new one.
    static void destroyInstance();

    ~AnimationCache() override;

    /// The animation stored under the name, else null.
    Animation* getAnimation(const std::string& name) const;

protected:
    AnimationCache();

    AnimationCache(const AnimationCache&) = delete;
    AnimationCache& operator=(const AnimationCache&) = delete;

    RefMap<std::string, Animation*> _animations;
};

}  // namespace engine
