// Sprite-sheet dictionaries (every format version, frames and aliases) read into sprite frames.

#include <cstddef>
#include <cstdint>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/SpriteFrameCache.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchFolder();
    using namespace engine;
    const ValueMap sheet = FileUtils::getInstance()->getValueMapFromData(
        reinterpret_cast<const char*>(data), static_cast<ssize_t>(size));
    // The frames only keep the texture: one without pixels stands for the sheet's.
    auto* texture = new Texture2D();
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithDictionary(sheet, texture);
    for (const char* name : {"a.png", "b.png", "alias"}) {
        cache->getSpriteFrameByName(name);
    }
    SpriteFrameCache::destroyInstance();
    texture->release();
    // Frames are made autoreleased; no frame loop drains the pool here.
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
