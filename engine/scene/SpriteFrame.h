#pragma once

#include <string>

#include "engine/core/Clonable.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/math/Rect.h"
#include "engine/math/Size.h"
#include "engine/math/Vec2.h"

namespace engine {

class Texture2D;

/// A rectangle of a texture with what a sprite needs to show it: whether it is stored turned by
/// 90 degrees, where the trimmed image sits inside its untrimmed size, and that size. Every
/// measure is kept in pixels and in points; the points follow the content scale factor at the
/// time the frame is made.
class SpriteFrame : public Ref, public Clonable {
public:
    /// Measures in pixels; the texture is retained. Null only when memory runs out.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels,
                                          bool rotated, const Vec2& offsetInPixels,
                                          const Size& originalSizeInPixels);

    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                         const Vec2& offsetInPixels, const Size& originalSizeInPixels);
    /// As initWithTexture, with the texture loaded from the file when it is first asked for.
    bool initWithTextureFilename(const std::string& filename, const Rect& rectInPixels,
                                 bool rotated, const Vec2& offsetInPixels,
                                 const Size& originalSizeInPixels);

    /// The frame's texture; without one, the texture cache's texture of the file name (not kept
    /// by the frame); else null.
    Texture2D* getTexture();
    void setTexture(Texture2D* texture);

    /// A new autoreleased frame with the same measures, file name and texture.
    SpriteFrame* clone() const override;

    const Rect& getRect() const { return _rect; }
    const Rect& getRectInPixels() const { return _rectInPixels; }
    bool isRotated() const { return _rotated; }
    /// The trimmed image's centre from the untrimmed centre.
    const Vec2& getOffset() const { return _offset; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    /// The untrimmed size.
    const Size& getOriginalSize() const { return _originalSize; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }

protected:
    SpriteFrame();

    SpriteFrame(const SpriteFrame&) = delete;
    SpriteFrame& operator=(const SpriteFrame&) = delete;

    /// Stores the measures in pixels and, divided by the content scale factor, in points.
    void setMeasures(const Rect& rectInPixels, bool rotated, const Vec2& offsetInPixels,
                     const Size& originalSizeInPixels);

    Vec2 _offset;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    RefPtr<Texture2D> _texture;
    std::string _textureFilename;
};

}  // namespace engine
