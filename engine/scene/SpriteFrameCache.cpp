/*
 * Keeps one shared table of sprite frames by name, filled from sprite-sheet dictionaries.
 * addSpriteFramesWithFile resolves the sheet and skips one already loaded under the same name. It
 * finds the sheet's image, either named in its metadata or beside it, loads it through the texture
 * cache and passes the dictionary to addFrames. addFrames reads the metadata format (0 to 3) and
 * builds one frame for each map entry in that format's layout. A name already cached keeps its
 * frame, and format 3 aliases are recorded as well. getSpriteFrameByName looks a name up directly
 * first and then through the aliases.
 */
#include "engine/scene/SpriteFrameCache.h"

#include <cstdlib>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/BraceNotation.h"
#include "engine/io/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

namespace {

// Made lazily by getInstance and dropped by destroyInstance; later calls to getInstance then make
// a fresh, empty cache.
SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Only the alias table is reserved, in init.
constexpr std::size_t kReservedEntries = 20;

// The entry of a dictionary, or the shared none value when the key is missing.
const Value& entry(const ValueMap& map, const char* key) {
    const auto found = map.find(key);
    // A missing key gives the shared none value by reference, so callers can read a nested entry
    // without checking each level.
    return found != map.end() ? found->second : nullValue();
}

// An untrimmed side as a sheet writes it: some tools write it negated. The absolute value is
// taken in a wider type, so that the most negative integer has one too.
float absoluteSide(const Value& value) {
    // For example, -128 becomes 128. Widening to long long first keeps the absolute value of the
    // most negative int representable.
    return static_cast<float>(std::llabs(static_cast<long long>(value.asInt())));
}

// The image beside a sheet that names none: the extension of the sheet's own name (only in its
// last path component) becomes ".png", or ".png" is appended when it has none.
std::string defaultTexturePath(const std::string& plist) {
    const std::size_t slash = plist.rfind('/');
    const std::size_t dot = plist.rfind('.');
    // For example, "sheets/ui.plist" gives "sheets/ui.png". In "v1.0/ui" the dot comes before the
    // slash, so the result is "v1.0/ui.png".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? plist.substr(0, dot) : plist) + ".png";
}

}  // namespace

SpriteFrameCache::SpriteFrameCache() = default;

SpriteFrameCache::~SpriteFrameCache() = default;

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (s_sharedSpriteFrameCache == nullptr) {
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache != nullptr) {
            s_sharedSpriteFrameCache->init();
        }
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
    if (s_sharedSpriteFrameCache != nullptr) {
        s_sharedSpriteFrameCache->release();
        s_sharedSpriteFrameCache = nullptr;
    }
}

bool SpriteFrameCache::init() {
    _spriteFramesAliases.reserve(kReservedEntries);
    return true;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files != nullptr ? files->resolveFullPath(plist) : std::string();
    // An empty path covers both a missing FileUtils and a sheet that does not resolve.
    if (fullPath.empty()) {
        logMessage("SpriteFrameCache: sprite sheet \"%s\" not found", plist.c_str());
        return;
    }
    // Keyed by the name as passed, not the resolved path. Because the name is recorded only after
    // frames are added, a sheet whose texture failed to load is read again on a later call.
    if (_loadedFileNames.count(plist) != 0) {
        return;
    }

    const ValueMap dictionary = files->getValueMapFromFile(fullPath);

    std::string texturePath;
    const ValueMap& metadata = entry(dictionary, "metadata").asValueMap();
    const std::string textureFileName = entry(metadata, "textureFileName").asString();
    if (!textureFileName.empty()) {
        // The texture name is resolved relative to the sheet's own name.
        texturePath = files->fullPathFromRelativeFile(textureFileName, plist);
    } else {
        texturePath = defaultTexturePath(plist);
    }

    TextureCache* textures = Director::getInstance()->getTextureCache();
    Texture2D* texture = textures != nullptr ? textures->addImage(texturePath) : nullptr;
    if (texture == nullptr) {
        logMessage("SpriteFrameCache: the texture \"%s\" of sprite sheet \"%s\" did not load",
                   texturePath.c_str(), plist.c_str());
        return;
    }
    addFrames(dictionary, texture, plist);
    // Recorded even when addFrames returned early on an unknown format, so such a sheet is not
    // read again.
    _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary,
                                                     Texture2D* texture) {
    // The label appears only in log lines. Nothing is recorded as loaded, so the same dictionary
    // may be passed again, with its frames skipped by name.
    addFrames(dictionary, texture, "(dictionary)");
}

void SpriteFrameCache::addFrames(const ValueMap& dictionary, Texture2D* texture,
                                 const std::string& source) {
    const ValueMap& frames = entry(dictionary, "frames").asValueMap();
    const auto metadata = dictionary.find("metadata");
    // A dictionary without metadata is read as format 0.
    const int format =
        metadata != dictionary.end() ? entry(metadata->second.asValueMap(), "format").asInt() : 0;
    if (format < 0 || format > 3) {
        logMessage(
            "SpriteFrameCache: sprite sheet \"%s\" has the unknown format %d; no frame "
            "added",
            source.c_str(), format);
        return;
    }

    for (const auto& frameEntry : frames) {
        const std::string& name = frameEntry.first;
        // Entries that are not maps are skipped. A name already cached keeps its first frame, so a
        // later sheet never replaces it.
        if (frameEntry.second.getType() != Value::Type::MAP || _spriteFrames.at(name) != nullptr) {
            continue;
        }
        const ValueMap& frameDict = frameEntry.second.asValueMap();
        SpriteFrame* frame = nullptr;
        switch (format) {
            case 0: {
                // Format 0 stores each measure as a separate number and never marks a frame
                // rotated.
                const float x = entry(frameDict, "x").asFloat();
                const float y = entry(frameDict, "y").asFloat();
                const float w = entry(frameDict, "width").asFloat();
                const float h = entry(frameDict, "height").asFloat();
                const float ox = entry(frameDict, "offsetX").asFloat();
                const float oy = entry(frameDict, "offsetY").asFloat();
                const float ow = absoluteSide(entry(frameDict, "originalWidth"));
                const float oh = absoluteSide(entry(frameDict, "originalHeight"));
                frame = SpriteFrame::createWithTexture(texture, Rect(x, y, w, h), false,
                                                       Vec2(ox, oy), Size(ow, oh));
                break;
            }
            case 1:
            case 2: {
                // Formats 1 and 2 hold brace-notation strings; only format 2 reads the rotated
                // flag.
                const Rect rect = rectFromString(entry(frameDict, "frame").asString());
                const bool rotated = format == 2 && entry(frameDict, "rotated").asBool();
                const Vec2 offset = pointFromString(entry(frameDict, "offset").asString());
                const Size sourceSize = sizeFromString(entry(frameDict, "sourceSize").asString());
                frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, sourceSize);
                break;
            }
            default: {
                const Size spriteSize = sizeFromString(entry(frameDict, "spriteSize").asString());
                const Vec2 spriteOffset =
                    pointFromString(entry(frameDict, "spriteOffset").asString());
                const Size spriteSourceSize =
                    sizeFromString(entry(frameDict, "spriteSourceSize").asString());
                const Rect textureRect = rectFromString(entry(frameDict, "textureRect").asString());
                const bool textureRotated = entry(frameDict, "textureRotated").asBool();
                // textureRect gives only the origin; the size comes from spriteSize.
                frame =
                    SpriteFrame::createWithTexture(texture,
                                                   Rect(textureRect.origin.x, textureRect.origin.y,
                                                        spriteSize.width, spriteSize.height),
                                                   textureRotated, spriteOffset, spriteSourceSize);
                if (frame != nullptr) {
                    // Each alias maps to the frame's name, and a later sheet's alias of the same
                    // text overwrites an earlier one. Aliases are recorded only for a frame that
                    // was made.
                    for (const Value& alias : entry(frameDict, "aliases").asValueVector()) {
                        _spriteFramesAliases[alias.asString()] = Value(name);
                    }
                }
                break;
            }
        }
        if (frame != nullptr) {
            _spriteFrames.insert(name, frame);
        }
    }
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const {
    // The direct name is tried first, so a frame name wins over an alias with the same text.
    if (SpriteFrame* frame = _spriteFrames.at(name)) {
        return frame;
    }
    const auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) {
        return nullptr;
    }
    const std::string target = alias->second.asString();
    // An alias with an empty target gives null without a lookup.
    return target.empty() ? nullptr : _spriteFrames.at(target);
}

}  // namespace engine
