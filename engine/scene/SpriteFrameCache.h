#pragma once

#include <string>
#include <unordered_set>

#include "engine/core/Ref.h"
#include "engine/core/RefMap.h"
#include "engine/core/Value.h"

namespace engine {

class SpriteFrame;
class Texture2D;

/// The named sprite frames of the loaded sprite sheets (a property list describing the frames
/// of one texture). Frames stay until the cache is destroyed; the first frame of a name wins.
class SpriteFrameCache : public Ref {
public:
    /// The one cache, made on first use; null only when memory runs out.
    static SpriteFrameCache* getInstance();
    /// Releases the cache; the next getInstance makes a new one.
    static void destroyInstance();

    ~SpriteFrameCache() override;

    bool init();

    /// Loads the sheet's frames with its texture, once per name as written. The texture is the
    /// sheet's "metadata"/"textureFileName" beside the sheet, else the sheet's name with the
    /// extension ".png". A sheet whose texture does not load adds nothing and is tried again on
    /// the next call.
    void addSpriteFramesWithFile(const std::string& plist);
    /// Adds the frames of a sheet already read, on the texture.
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);

    /// The frame stored under the name, else under the name the alias stands for; null when
    /// there is none.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

protected:
    SpriteFrameCache();

    SpriteFrameCache(const SpriteFrameCache&) = delete;
    SpriteFrameCache& operator=(const SpriteFrameCache&) = delete;

    /// addSpriteFramesWithDictionary, naming the sheet in the log line of an unknown format.
    void addFrames(const ValueMap& dictionary, Texture2D* texture, const std::string& source);

    RefMap<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::unordered_set<std::string> _loadedFileNames;
};

}  // namespace engine
