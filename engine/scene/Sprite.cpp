/*
 * Sets up and updates a sprite's single textured quad, drawn either on its own or as one slot of a
 * batch node's atlas. Every init path ends in initWithTexture(texture, rect, rotated), which
 * resets all state and then sets the texture, the texture rectangle and batch membership, in that
 * order. setTextureRect derives the content size, offset and texture coordinates. Without a batch
 * node it places the vertices in local space at once; with one it marks the sprite dirty, so that
 * updateTransform later computes batch-space vertices and writes them into the atlas. Transform
 * setters and child changes spread dirty flags through the tree, so the batch node re-reads
 * positions and order.
 */
#include "engine/scene/Sprite.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/image/Image.h"
#include "engine/io/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace engine {

namespace {

// The cache key under which whiteTexture stores and finds its texture.
const char* const kWhiteTextureKey = "/cc_2x2_white_image";

// Null when the Director has no texture cache or the image does not load.
Texture2D* loadImage(const std::string& filename) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache != nullptr ? cache->addImage(filename) : nullptr;
}

// The shared texture of 2 × 2 opaque white pixels (not premultiplied) that stands in for a
// missing one; made and kept in the texture cache on first use.
Texture2D* whiteTexture() {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (cache == nullptr) {
        return nullptr;
    }
    // Later calls find it here: it is made once, then shared.
    if (Texture2D* texture = cache->getTextureForKey(kWhiteTextureKey)) {
        return texture;
    }
    const auto image = RefPtr<Image>::adopt(new (std::nothrow) Image());
    if (!image) {
        return nullptr;
    }
    // Sixteen bytes, four for each pixel of the 2 × 2 image.
    unsigned char pixels[16];
    std::memset(pixels, 0xFF, sizeof(pixels));
    // If the image cannot be built, the result is null and callers are left without a texture.
    if (!image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8)) {
        return nullptr;
    }
    return cache->addImageWithKey(image.get(), kWhiteTextureKey);
}

}  // namespace

Sprite::Sprite() = default;

Sprite::~Sprite() = default;

// ---- creation ----

Sprite* Sprite::create() {
    // Every create follows one pattern: a nothrow allocation, then the matching init only if the
    // allocation succeeded.
    Sprite* sprite = new (std::nothrow) Sprite();
    return autoreleasedOrNull(sprite, sprite != nullptr && sprite->init());
}

Sprite* Sprite::create(const std::string& filename) {
    Sprite* sprite = new (std::nothrow) Sprite();
    return autoreleasedOrNull(sprite, sprite != nullptr && sprite->initWithFile(filename));
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    Sprite* sprite = new (std::nothrow) Sprite();
    return autoreleasedOrNull(sprite, sprite != nullptr && sprite->initWithTexture(texture));
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    Sprite* sprite = new (std::nothrow) Sprite();
    return autoreleasedOrNull(sprite,
                              sprite != nullptr && sprite->initWithTexture(texture, rect, rotated));
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    // Checked here as well as in initWithSpriteFrame, so no sprite is allocated for a null frame.
    if (spriteFrame == nullptr) {
        logMessage("Sprite::createWithSpriteFrame: the sprite frame is null");
        return nullptr;
    }
    Sprite* sprite = new (std::nothrow) Sprite();
    return autoreleasedOrNull(sprite,
                              sprite != nullptr && sprite->initWithSpriteFrame(spriteFrame));
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // A missing cache is treated as a missing frame.
    SpriteFrame* frame = cache != nullptr ? cache->getSpriteFrameByName(spriteFrameName) : nullptr;
    if (frame == nullptr) {
        logMessage("Sprite: no sprite frame is named \"%s\"", spriteFrameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

bool Sprite::init() {
    // No texture: setTexture falls back to the white texture, with an empty rectangle.
    return initWithTexture(nullptr, Rect());
}

bool Sprite::initWithTexture(Texture2D* texture) {
    if (texture == nullptr) {
        // Null goes the same way as init(), with an empty rectangle, since there is no size to
        // read.
        return initWithTexture(nullptr, Rect());
    }
    const Size size = texture->getContentSize();
    // The whole texture, in the points getContentSize gives.
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    // Node's set-up first; if it fails, nothing of the sprite is touched.
    if (!Node::init()) {
        return false;
    }
    // Set up again, a sprite starts as a new one does: no batch node, frame, flips or offset,
    // its blending taken from the texture, a blank quad. The texture is held first, as this
    // sprite or its frame may be its last holder.
    const RefPtr<Texture2D> keptTexture(texture);
    _batchNode = nullptr;
    _spriteFrame.reset();
    // Cleared, like _batchNode above, so that setTexture below sees a change and runs
    // updateBlendFunc even for the old texture.
    _texture.reset();
    // Clean while it is set up, dirty once it is.
    _recursiveDirty = false;
    setDirty(false);
    _opacityModifyRGB = true;
    // Defaults only; updateBlendFunc replaces both from the texture's alpha once setTexture runs.
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _flippedX = _flippedY = false;

    setAnchorPoint(Vec2(0.5f, 0.5f));
    _offsetPosition = Vec2();
    _unflippedOffsetPositionFromCenter = Vec2();
    // Value-initialised, so everything is zero before the colours are set.
    _quad = V3F_C4B_T2F_Quad{};
    _quad.bl.colors = Color4B::WHITE;
    _quad.br.colors = Color4B::WHITE;
    _quad.tl.colors = Color4B::WHITE;
    _quad.tr.colors = Color4B::WHITE;

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));

    // The texture comes first because setTextureRect divides by its pixel size.
    // setBatchNode(nullptr) then resets the atlas index and atlas and places the self-drawn
    // vertices.
    setTexture(texture);
    // The untrimmed size is the rectangle's own size, so the content size equals the rect and the
    // offset works out to zero.
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);

    _recursiveDirty = true;
    setDirty(true);
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame == nullptr) {
        logMessage("Sprite::initWithSpriteFrame: the sprite frame is null");
        return false;
    }
    // Held across the set-up, which lets go of this sprite's frame: it may be this one.
    const RefPtr<SpriteFrame> keptFrame(spriteFrame);
    // The frame's texture and rectangle go in first, unrotated; setSpriteFrame then applies its
    // offset, rotation and original size.
    if (!initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect())) {
        return false;
    }
    setSpriteFrame(spriteFrame);
    return true;
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache != nullptr ? cache->getSpriteFrameByName(spriteFrameName) : nullptr;
    if (frame == nullptr) {
        logMessage("Sprite: no sprite frame is named \"%s\"", spriteFrameName.c_str());
        return false;
    }
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithFile(const std::string& filename) {
    // Loaded through the texture cache; a failed load fails the init instead of falling back to
    // white.
    Texture2D* texture = loadImage(filename);
    if (texture == nullptr) {
        logMessage("Sprite: the image \"%s\" did not load", filename.c_str());
        return false;
    }
    const Size size = texture->getContentSize();
    return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    Texture2D* texture = loadImage(filename);
    if (texture == nullptr) {
        logMessage("Sprite: the image \"%s\" did not load", filename.c_str());
        return false;
    }
    // The rectangle is used as given, in points.
    return initWithTexture(texture, rect);
}

std::string Sprite::getDescription() const {
    const Texture2D* texture = _texture.get();
    // Batched: the id is that of the atlas texture the sprite draws with, or 0 when there is none.
    if (_batchNode != nullptr) {
        texture = _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
    }
    return formatString("<Sprite | Tag = %d, TextureID = %d>", _tag,
                        texture != nullptr ? static_cast<int>(texture->getName()) : 0);
}

// ---- texture ----

void Sprite::setTexture(const std::string& filename) {
    Texture2D* texture = loadImage(filename);
    if (texture == nullptr) {
        logMessage("Sprite: the image \"%s\" did not load; the white texture stands in",
                   filename.c_str());
    }
    // Null makes setTexture use the white texture, and the rectangle is then empty.
    setTexture(texture);
    if (texture != nullptr) {
        const Size size = texture->getContentSize();
        setTextureRect(Rect(0, 0, size.width, size.height));
    } else {
        setTextureRect(Rect());
    }
}

void Sprite::setTexture(Texture2D* texture) {
    if (texture == nullptr) {
        // A null texture is stored only when the white texture cannot be made.
        texture = whiteTexture();
    }
    // A batched sprite draws with its batch node's texture.
    if (_batchNode != nullptr || _texture == texture) {
        return;
    }
    _texture = texture;
    // Only a new texture reaches here, and blending follows its alpha.
    updateBlendFunc();
}

void Sprite::updateBlendFunc() {
    // Premultiplied texture: premultiplied blending, with updateColor scaling RGB by opacity.
    // Otherwise straight alpha with unscaled RGB.
    if (_texture != nullptr && _texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// ---- texture rectangle ----

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // Copies: the arguments may be this sprite's own fields.
    const Rect newRect = rect;
    const Size newSize = untrimmedSize;
    // Set before setTextureCoords, which reads it to lay the coordinates turned.
    _rectRotated = rotated;
    // The content size is the untrimmed size; the rectangle is the trimmed part that is actually
    // drawn.
    setContentSize(newSize);
    setVertexRect(newRect);
    setTextureCoords(newRect);

    // The trimmed part's offset from the centre, mirrored on flipped axes.
    Vec2 relativeOffset = _unflippedOffsetPositionFromCenter;
    if (_flippedX) {
        relativeOffset.x = -relativeOffset.x;
    }
    if (_flippedY) {
        relativeOffset.y = -relativeOffset.y;
    }
    // Bottom-left of the drawn part inside the node: centred, then moved by the offset. For
    // example, content 100 wide, rect 60 and offset 5 give x 25.
    _offsetPosition.x = relativeOffset.x + (_contentSize.width - _rect.size.width) / 2;
    _offsetPosition.y = relativeOffset.y + (_contentSize.height - _rect.size.height) / 2;

    // Batched: the vertices depend on the transform to the batch node, so they wait for
    // updateTransform.
    if (_batchNode != nullptr) {
        setDirty(true);
    } else {
        setSelfDrawnVertices();
    }
}

void Sprite::setVertexRect(const Rect& rect) {
    // Only the drawn rectangle; the callers set the content size and vertices.
    _rect = rect;
}

void Sprite::setSelfDrawnVertices() {
    // Local-space corners of the drawn part, starting at the offset and spanning the rectangle's
    // size.
    const float x1 = _offsetPosition.x;
    const float y1 = _offsetPosition.y;
    const float x2 = x1 + _rect.size.width;
    const float y2 = y1 + _rect.size.height;
    _quad.bl.vertices = Vec3(x1, y1, 0.0f);
    _quad.br.vertices = Vec3(x2, y1, 0.0f);
    _quad.tl.vertices = Vec3(x1, y2, 0.0f);
    _quad.tr.vertices = Vec3(x2, y2, 0.0f);
}

void Sprite::setTextureCoords(const Rect& rectInPoints) {
    Texture2D* texture = _texture.get();
    // Batched: the coordinates are taken against the atlas texture the batch node draws with.
    if (_batchNode != nullptr) {
        texture = _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
    }
    if (texture == nullptr) {
        return;
    }
    const float width = static_cast<float>(texture->getPixelsWide());
    const float height = static_cast<float>(texture->getPixelsHigh());
    // An empty texture has no coordinates to give.
    if (width <= 0.0f || height <= 0.0f) {
        return;
    }

    // Points to pixels. For example, at scale 2 a rect at x 10 and 20 wide on a 100-pixel texture
    // gives left 0.2 and right 0.6.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float x = rectInPoints.origin.x * scale;
    const float y = rectInPoints.origin.y * scale;
    const float w = rectInPoints.size.width * scale;
    const float h = rectInPoints.size.height * scale;

    // Stored turned by 90 degrees, the width and height swap, so h spans the texture's x and w its
    // y.
    if (_rectRotated) {
        float left = x / width;
        float right = (x + h) / width;
        float top = y / height;
        float bottom = (y + w) / height;
        // Stored turned, the texture's rows run along the sprite's x axis.
        if (_flippedX) {
            std::swap(top, bottom);
        }
        if (_flippedY) {
            std::swap(left, right);
        }
        // Each corner reads the texture where its turned position lies, so bl reads (left, top).
        _quad.bl.texCoords = Tex2F(left, top);
        _quad.br.texCoords = Tex2F(left, bottom);
        _quad.tl.texCoords = Tex2F(right, top);
        _quad.tr.texCoords = Tex2F(right, bottom);
    } else {
        // Row 0 is at the top, so the sprite's bottom corners take the larger v.
        float left = x / width;
        float right = (x + w) / width;
        float top = y / height;
        float bottom = (y + h) / height;
        // A flip swaps the edges each corner reads, without moving the vertices.
        if (_flippedX) {
            std::swap(left, right);
        }
        if (_flippedY) {
            std::swap(top, bottom);
        }
        _quad.bl.texCoords = Tex2F(left, bottom);
        _quad.br.texCoords = Tex2F(right, bottom);
        _quad.tl.texCoords = Tex2F(left, top);
        _quad.tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setFlippedX(bool flippedX) {
    // Re-lays coordinates and offset from the current rectangle and content size, since the offset
    // mirrors with the flip too.
    if (_flippedX != flippedX) {
        _flippedX = flippedX;
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY != flippedY) {
        _flippedY = flippedY;
        setTextureRect(_rect, _rectRotated, _contentSize);
    }
}

// ---- display frames ----

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache != nullptr ? cache->getSpriteFrameByName(spriteFrameName) : nullptr;
    if (frame == nullptr) {
        logMessage("Sprite: no sprite frame is named \"%s\"; the sprite is unchanged",
                   spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    if (newFrame == nullptr) {
        logMessage("Sprite::setSpriteFrame: the sprite frame is null; the sprite is unchanged");
        return;
    }
    // Held first; the offset is stored unflipped, and setTextureRect mirrors it for the flips.
    _spriteFrame = newFrame;
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();

    Texture2D* texture = newFrame->getTexture();
    // setTexture is skipped for the same texture; while batched it changes nothing either way.
    if (_texture != texture) {
        setTexture(texture);
    }
    // Stored before setTextureRect, which is also given it.
    _rectRotated = newFrame->isRotated();
    // The frame's original size becomes the content size, and its rect the trimmed part that is
    // drawn.
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());
}

void Sprite::setDisplayFrame(SpriteFrame* newFrame) {
    setSpriteFrame(newFrame);
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (frame == nullptr) {
        return false;
    }
    const Texture2D* texture = frame->getTexture();
    // Compared by rectangle, GL texture name and unflipped offset; rotation and size are not
    // compared.
    return _rect.equals(frame->getRect()) && texture != nullptr && _texture != nullptr &&
           texture->getName() == _texture->getName() &&
           frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // A new frame on each call, built from the current state with the rectangle, offset and size
    // multiplied by the content scale factor.
    const float scale = Director::getInstance()->getContentScaleFactor();
    return SpriteFrame::createWithTexture(
        _texture.get(),
        Rect(_rect.origin.x * scale, _rect.origin.y * scale, _rect.size.width * scale,
             _rect.size.height * scale),
        _rectRotated, _unflippedOffsetPositionFromCenter * scale,
        Size(_contentSize.width * scale, _contentSize.height * scale));
}

SpriteFrame* Sprite::getDisplayFrame() const {
    return getSpriteFrame();
}

SpriteFrame* Sprite::displayFrame() const {
    return getSpriteFrame();
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName,
                                              ssize_t frameIndex) {
    AnimationCache* cache = AnimationCache::getInstance();
    Animation* animation = cache != nullptr ? cache->getAnimation(animationName) : nullptr;
    if (animation == nullptr) {
        logMessage("Sprite: no animation is named \"%s\"; the sprite is unchanged",
                   animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // Both ends are checked; 3 frames accept indices 0 to 2.
    if (frameIndex < 0 || static_cast<size_t>(frameIndex) >= frames.size()) {
        logMessage("Sprite: animation \"%s\" has no frame %zd; the sprite is unchanged",
                   animationName.c_str(), frameIndex);
        return;
    }
    setSpriteFrame(frames.at(static_cast<size_t>(frameIndex))->getSpriteFrame());
}

// ---- batch membership ----

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    // Stored first, because the branches below read it.
    _batchNode = spriteBatchNode;
    if (spriteBatchNode == nullptr) {
        // Self-drawn: no atlas slot, not dirty, and local-space vertices placed at once.
        _atlasIndex = -1;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        setSelfDrawnVertices();
    } else {
        // Batched: the transform to the batch is reset until updateTransform computes it, and the
        // batch node's atlas serves texture coordinates and writes.
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = spriteBatchNode->getTextureAtlas();
    }
}

// ---- transform setters ----

void Sprite::markDirtyAfterTransformChange() {
    // An earlier change already marked this sprite and its children.
    if (_recursiveDirty) {
        return;
    }
    _recursiveDirty = true;
    setDirty(true);
    if (!_children.empty()) {
        // Children build their batch-space vertices on this transform, so they need new ones too.
        setDirtyRecursively(true);
    }
}

void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    // Only sprite children carry the flag; other nodes are passed over together with their
    // subtrees.
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->setDirtyRecursively(true);
        }
    }
}

void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    // Each transform setter changes the node, then marks the sprite so updateTransform recomputes
    // its quad.
    markDirtyAfterTransformChange();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markDirtyAfterTransformChange();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markDirtyAfterTransformChange();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markDirtyAfterTransformChange();
}

void Sprite::setPosition(const Vec2& position) {
    Node::setPosition(position);
    markDirtyAfterTransformChange();
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markDirtyAfterTransformChange();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markDirtyAfterTransformChange();
}

void Sprite::setSkewX(float skewX) {
    Node::setSkewX(skewX);
    markDirtyAfterTransformChange();
}

void Sprite::setSkewY(float skewY) {
    Node::setSkewY(skewY);
    markDirtyAfterTransformChange();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint) {
    Node::setAnchorPoint(anchorPoint);
    markDirtyAfterTransformChange();
}

void Sprite::setVisible(bool visible) {
    // Visibility too, since updateTransform writes zero vertices for a hidden sprite.
    Node::setVisible(visible);
    markDirtyAfterTransformChange();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markDirtyAfterTransformChange();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markDirtyAfterTransformChange();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markDirtyAfterTransformChange();
}

void Sprite::setLocalZOrder(int localZOrder) {
    // Compared before the node's setter stores the new value.
    const bool changed = localZOrder != _localZOrder;
    Node::setLocalZOrder(localZOrder);
    // The batch node skips a re-order to the z-order its child already carries, and the node's
    // setter stores the new one before it asks: the batch node's order is changed directly.
    if (changed && _batchNode != nullptr && _parent != nullptr && _parent == _batchNode) {
        _batchNode->Node::reorderChild(this, localZOrder);
    }
}

// ---- children ----

bool Sprite::acceptsChild(Node* child) const {
    // A self-drawn sprite takes any child.
    if (_batchNode == nullptr) {
        return true;
    }
    // The batch node draws every descendant from its atlas as a sprite.
    if (dynamic_cast<Sprite*>(child) == nullptr) {
        logMessage("Sprite::addChild: a batched sprite takes only sprites as children");
        return false;
    }
    return true;
}

void Sprite::doAddChild(Node* child, int localZOrder, int tag) {
    if (!acceptsChild(child)) {
        return;
    }
    // The order is marked dirty up to the batch node only once; a sprite already dirty has already
    // been marked.
    if (_batchNode != nullptr && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
    }
    const SpriteBatchNode::KeptInAtlas kept(this, child);
    Node::doAddChild(child, localZOrder, tag);
}

void Sprite::doAddChild(Node* child, int localZOrder, const std::string& name) {
    if (!acceptsChild(child)) {
        return;
    }
    if (_batchNode != nullptr && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
    }
    const SpriteBatchNode::KeptInAtlas kept(this, child);
    Node::doAddChild(child, localZOrder, name);
}

void Sprite::doRemoveChild(Node* child, bool cleanup) {
    // Only an actual child: its quad leaves the atlas before the node removes it.
    if (_batchNode != nullptr && child != nullptr && child->getParent() == this) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    const SpriteBatchNode::KeptInAtlas kept(this, child);
    Node::doRemoveChild(child, cleanup);
}

void Sprite::doRemoveAllChildren(bool cleanup) {
    if (_batchNode != nullptr) {
        // Every sprite child's quad leaves the atlas before the children go.
        for (Node* child : _children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child)) {
                _batchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    const SpriteBatchNode::KeptInAtlas kept(this);
    Node::doRemoveAllChildren(cleanup);
}

void Sprite::reorderChild(Node* child, int localZOrder) {
    // Batched: the order is marked dirty and the batch node asked to reorder, only once until a
    // sort clears the flag.
    if (child != nullptr && _batchNode != nullptr && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::sortAllChildren() {
    // Sorts only when marked.
    if (_reorderChildDirty) {
        Node::sortAllChildren();
    }
    // The batch node reads the order of the whole subtree from the children vectors.
    if (_batchNode != nullptr) {
        for (Node* child : _children) {
            // Each child sorts its own children only if it was marked.
            child->sortAllChildren();
        }
    }
    // Cleared after sorting, so the next add or reorder marks the chain again.
    _reorderChildDirty = false;
}

void Sprite::setReorderChildDirtyRecursively() {
    if (_reorderChildDirty) {
        return;
    }
    _reorderChildDirty = true;
    // Every sprite ancestor below the batch node is marked too; the batch node and the nodes above
    // it are not.
    for (Node* node = _parent; node != nullptr && node != _batchNode; node = node->getParent()) {
        if (auto* sprite = dynamic_cast<Sprite*>(node)) {
            sprite->_reorderChildDirty = true;
        }
    }
}

// ---- drawing ----

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Visibility is checked again only when the transform changed; otherwise the last answer
    // stands.
    if ((flags & FLAGS_TRANSFORM_DIRTY) != 0) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (_insideBounds) {
        // One quad, with texture name 0 when there is no texture.
        _quadCommand.init(_globalZOrder, _texture != nullptr ? _texture->getName() : 0,
                          _glProgramState.get(), _blendFunc, &_quad, 1, transform, flags);
        renderer->addCommand(&_quadCommand);
    }
}

void Sprite::updateTransform() {
    // Only dirty batched sprites are recomputed; self-drawn ones keep their local vertices for the
    // quad command.
    if (_dirty && _batchNode != nullptr) {
        Sprite* parentSprite = nullptr;
        if (_parent != nullptr && _parent != _batchNode) {
            parentSprite = dynamic_cast<Sprite*>(_parent);
        }
        // Hidden, or under a hidden sprite: all four corners go to zero so nothing shows, and
        // _shouldBeHidden passes this on to the children.
        if (!_visible || (parentSprite != nullptr && parentSprite->_shouldBeHidden)) {
            _quad.bl.vertices = _quad.br.vertices = _quad.tl.vertices = _quad.tr.vertices = Vec3();
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            if (parentSprite == nullptr) {
                // No sprite parent: the sprite's own node-to-parent transform.
                _transformToBatch = getNodeToParentTransform();
            } else {
                // Under a sprite, the parent's transform to the batch comes first, so parents must
                // be updated before their children.
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
            }
            // A 2D transform: each coordinate needs only two products and a translation.
            const float* m = _transformToBatch.m;
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float z = _positionZ;
            // m[12] and m[13] are the translation; a pure move by (10, 5) puts bl at the offset
            // plus (10, 5).
            _quad.bl.vertices =
                Vec3(m[0] * x1 + m[4] * y1 + m[12], m[1] * x1 + m[5] * y1 + m[13], z);
            _quad.br.vertices =
                Vec3(m[0] * x2 + m[4] * y1 + m[12], m[1] * x2 + m[5] * y1 + m[13], z);
            _quad.tl.vertices =
                Vec3(m[0] * x1 + m[4] * y2 + m[12], m[1] * x1 + m[5] * y2 + m[13], z);
            _quad.tr.vertices =
                Vec3(m[0] * x2 + m[4] * y2 + m[12], m[1] * x2 + m[5] * y2 + m[13], z);
        }
        // Written into the atlas slot, then the dirty flags are cleared.
        writeQuadToAtlas();
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// ---- colour ----

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        // Premultiplied: RGB is scaled by opacity and truncated; for example, r 200 at opacity 128
        // gives 100.
        const float factor = _displayedOpacity / 255.0f;
        color.r = static_cast<GLubyte>(color.r * factor);
        color.g = static_cast<GLubyte>(color.g * factor);
        color.b = static_cast<GLubyte>(color.b * factor);
    }
    _quad.bl.colors = color;
    _quad.br.colors = color;
    _quad.tl.colors = color;
    _quad.tr.colors = color;

    // Batched: the quad goes into the atlas at once when the sprite has a slot; otherwise it waits
    // for updateTransform.
    if (_batchNode != nullptr) {
        if (_atlasIndex != -1) {
            writeQuadToAtlas();
        } else {
            setDirty(true);
        }
    }
}

void Sprite::writeQuadToAtlas() {
    // Only a slot the atlas holds is written; otherwise nothing happens.
    if (_textureAtlas != nullptr && _atlasIndex >= 0 &&
        _atlasIndex < _textureAtlas->getTotalQuads()) {
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
    }
}

void Sprite::setOpacityModifyRGB(bool modify) {
    // Only on a change, when the colours are recomputed under the new rule.
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

bool Sprite::isOpacityModifyRGB() const {
    return _opacityModifyRGB;
}

}  // namespace engine
