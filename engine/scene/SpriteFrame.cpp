/*
 * Builds sprite frames. The factory allocates without throwing, fills in the measures and hands
 * back an autoreleased frame. The two init paths differ only in whether a texture is held now or
 * found later by file name. setMeasures keeps each measure in pixels and in points, dividing by
 * the director's content scale factor at that moment. getTexture prefers the held texture and
 * otherwise asks the texture cache on every call. clone takes the file-name path and then sets the
 * texture, so a copy carries both.
 */
#include "engine/scene/SpriteFrame.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

SpriteFrame::SpriteFrame() = default;

SpriteFrame::~SpriteFrame() = default;

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels,
                                            bool rotated, const Vec2& offsetInPixels,
                                            const Size& originalSizeInPixels) {
    SpriteFrame* frame = new (std::nothrow) SpriteFrame();
    if (frame == nullptr) {
        return nullptr;
    }
    // initWithTexture always returns true, so its result needs no check.
    frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    frame->autorelease();
    return frame;
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    setTexture(texture);
    // Called after setTexture; the measures do not depend on the texture.
    setMeasures(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels,
                                          bool rotated, const Vec2& offsetInPixels,
                                          const Size& originalSizeInPixels) {
    setTexture(nullptr);
    _textureFilename = filename;
    setMeasures(rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    return true;
}

void SpriteFrame::setMeasures(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                              const Size& originalSizeInPixels) {
    // For example, with a scale of 2 a pixel rect of (10, 20, 64, 32) becomes (5, 10, 32, 16) in
    // points. A later change of the scale factor does not update a frame that already exists.
    const float scale = Director::getInstance()->getContentScaleFactor();
    _rectInPixels = rectInPixels;
    _rect = Rect(rectInPixels.origin.x / scale, rectInPixels.origin.y / scale,
                 rectInPixels.size.width / scale, rectInPixels.size.height / scale);
    _offsetInPixels = offsetInPixels;
    _offset = offsetInPixels / scale;
    _originalSizeInPixels = originalSizeInPixels;
    _originalSize = originalSizeInPixels / scale;
    _rotated = rotated;
}

Texture2D* SpriteFrame::getTexture() {
    if (_texture != nullptr) {
        return _texture.get();
    }
    // With neither a held texture nor a file name, the frame has no texture.
    if (_textureFilename.empty()) {
        return nullptr;
    }
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // The cache's texture is returned but not stored in _texture, so each call goes through the
    // cache again.
    return cache != nullptr ? cache->addImage(_textureFilename) : nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture) {
    _texture = texture;
}

SpriteFrame* SpriteFrame::clone() const {
    SpriteFrame* copy = new (std::nothrow) SpriteFrame();
    if (copy == nullptr) {
        return nullptr;
    }
    // This path sets the texture to null, so the held texture is set only after it; otherwise the
    // copy would lose it.
    copy->initWithTextureFilename(_textureFilename, _rectInPixels, _rotated, _offsetInPixels,
                                  _originalSizeInPixels);
    copy->setTexture(_texture.get());
    copy->autorelease();
    return copy;
}

}  // namespace engine
