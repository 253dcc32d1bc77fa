#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/core/TextureProtocol.h"
#include "engine/math/Mat4.h"
#include "engine/math/Rect.h"
#include "engine/math/Types.h"
#include "engine/math/Vec2.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/scene/Node.h"

namespace engine {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

/// A node that shows one rectangle of a texture, possibly stored turned by 90 degrees in a
/// sprite sheet, placed inside its content size with the trim offset of its frame, tinted by its
/// displayed colour and opacity and optionally flipped. It draws itself with one quad command,
/// or, under a sprite batch node, writes its quad into the batch node's atlas.
class Sprite : public Node, public TextureProtocol {
public:
    /// The 2 × 2 white texture with an empty rectangle.
    static Sprite* create();
    /// The whole image of the file; null when it does not load.
    static Sprite* create(const std::string& filename);
    /// The whole texture.
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    /// Null for a null frame.
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    /// The frame of that name in the sprite-frame cache; null when there is none.
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    /// "<Sprite | Tag = %d, TextureID = %d>".
    std::string getDescription() const override;

    // The transform setters mark the quad for rewriting while batched.
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    /// Also tells a batch node parent, which otherwise takes the stored z-order for no change.
    void setLocalZOrder(int localZOrder) override;

    void reorderChild(Node* child, int localZOrder) override;
    void sortAllChildren() override;

    /// Queues the quad command while the sprite lies inside the window.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /// While batched and dirty: recomputes the quad in the batch node's space and writes it into
    /// the atlas; then the children.
    void updateTransform() override;

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override;

    bool init() override;

    SpriteBatchNode* getBatchNode() const { return _batchNode; }
    /// Null makes the sprite draw itself again.
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);

    /// The image of the file with its whole rectangle; the white texture and an empty rectangle
    /// when it does not load.
    virtual void setTexture(const std::string& filename);
    /// Null stands for the 2 × 2 white texture. Ignored while batched.
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return _texture.get(); }
    /// The rectangle in points, not turned, its size the untrimmed size.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);

    /// Shows the frame of that name in the sprite-frame cache; an unknown name changes nothing.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    /// Shows the frame (retained); null changes nothing.
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame);
    /// Whether the sprite shows the frame's rectangle of the frame's texture with its offset.
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    /// A new autoreleased frame of what the sprite shows.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const;
    virtual SpriteFrame* displayFrame() const;
    /// Shows the sprite frame of frame `frameIndex` of the named animation of the animation
    /// cache; an unknown name or an index outside the frames changes nothing.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName,
                                                  ssize_t frameIndex);

    virtual bool isDirty() const { return _dirty; }
    virtual void setDirty(bool dirty) { _dirty = dirty; }

    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    const V3F_C4B_T2F_Quad& getQuad() const { return _quad; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    /// The lower-left corner of the quad inside the content size.
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }

    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

protected:
    /// While batched only sprites without a parent (or leaving theirs) are taken; their quads
    /// join the atlas.
    void doAddChild(Node* child, int localZOrder, int tag) override;
    void doAddChild(Node* child, int localZOrder, const std::string& name) override;
    void doRemoveChild(Node* child, bool cleanup) override;
    void doRemoveAllChildren(bool cleanup) override;

    Sprite();

    void updateColor() override;
    /// The texture coordinates of the rectangle (points) in the texture drawn with.
    virtual void setTextureCoords(const Rect& rect);
    /// The blend function and opacity-modifies-colour of the texture's alpha kind.
    virtual void updateBlendFunc();
    /// Marks this sprite and its sprite ancestors below the batch node for sorting.
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    /// After a transform setter: the quad and those of the sprite children need rewriting.
    void markDirtyAfterTransformChange();
    /// The corners of the self-drawn quad from the offset position and the rectangle size.
    void setSelfDrawnVertices();
    /// Writes the quad into the batch node's atlas at the sprite's index, when that is in it.
    void writeQuadToAtlas();
    /// Refuses, with a log line, a child that a batched sprite cannot take.
    bool acceptsChild(Node* child) const;

    // The batch node's atlas, borrowed while batched.
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = -1;
    SpriteBatchNode* _batchNode = nullptr;
    bool _dirty = true;
    bool _recursiveDirty = true;
    bool _shouldBeHidden = false;
    Mat4 _transformToBatch;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    // In this order, so that a sprite lets its frame go before its texture.
    RefPtr<Texture2D> _texture;
    RefPtr<SpriteFrame> _spriteFrame;
    QuadCommand _quadCommand{this};
    Rect _rect;
    bool _rectRotated = false;
    Vec2 _offsetPosition;
    Vec2 _unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F_Quad _quad{};
    bool _opacityModifyRGB = true;
    bool _flippedX = false;
    bool _flippedY = false;
    bool _insideBounds = true;
};

}  // namespace engine
