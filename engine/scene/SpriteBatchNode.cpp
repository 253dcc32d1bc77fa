/*
 * Draws sprite children and all their sprite descendants from one texture atlas, with one batch
 * command per frame. The list _descendants runs in atlas order: a batched sprite's atlas index is
 * both its place in that list and its quad's slot in the atlas. Additions and removals go through
 * the Node tree, and a KeptInAtlas guard adds the sprite subtree to the atlas once the tree change
 * is done. Each visit first re-sorts the atlas into tree drawing order when a change marked it
 * dirty. It then lets each child rewrite its dirty quads before queuing the batch.
 */
#include "engine/scene/SpriteBatchNode.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/io/StringUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"

namespace engine {

SpriteBatchNode::SpriteBatchNode() = default;

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites that outlive the batch node (held elsewhere) must not keep pointing at it.
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    // The atlas goes before the descendants list and the batch command that draws it, the
    // order in which a batch node is taken down; the handle alone would go last.
    _textureAtlas.reset();
}

// A capacity of 0 becomes DEFAULT_CAPACITY inside initWithTexture.
SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, ssize_t capacity) {
    SpriteBatchNode* node = new (std::nothrow) SpriteBatchNode();
    return autoreleasedOrNull(node, node != nullptr && node->initWithTexture(texture, capacity));
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    SpriteBatchNode* node = new (std::nothrow) SpriteBatchNode();
    return autoreleasedOrNull(node, node != nullptr && node->initWithFile(fileImage, capacity));
}

// Starts on an empty texture and the default capacity, since 0 is passed.
bool SpriteBatchNode::init() {
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) {
        return false;
    }
    texture->autorelease();
    return initWithTexture(texture, 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A missing texture cache fails the same way as an image that does not load.
    Texture2D* texture = cache != nullptr ? cache->addImage(fileImage) : nullptr;
    if (texture == nullptr) {
        logMessage("SpriteBatchNode: the image \"%s\" did not load", fileImage.c_str());
        return false;
    }
    return initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (capacity == 0) {
        capacity = DEFAULT_CAPACITY;
    }
    // Chosen from the texture alone, before the atlas exists; updateBlendFunc sets it again once
    // the atlas holds the texture.
    _blendFunc = texture != nullptr && texture->hasPremultipliedAlpha()
                     ? BlendFunc::ALPHA_PREMULTIPLIED
                     : BlendFunc::ALPHA_NON_PREMULTIPLIED;

    auto atlas = RefPtr<TextureAtlas>::adopt(new (std::nothrow) TextureAtlas());
    // A failed allocation or atlas init fails the whole init, and _textureAtlas stays unset;
    // methods that use it check for null.
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        logMessage("SpriteBatchNode: no texture atlas for %zd quads", capacity);
        return false;
    }
    _textureAtlas = std::move(atlas);
    // Also sets opacity-modifies-colour, which the line above does not.
    updateBlendFunc();

    // Both lists are sized for the atlas capacity, because each batched sprite takes one entry in
    // each.
    _children.reserve(static_cast<std::size_t>(capacity));
    _descendants.reserve(static_cast<std::size_t>(capacity));

    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

std::string SpriteBatchNode::getDescription() const {
    return formatString("<SpriteBatchNode | tag = %d>", _tag);
}

// ---- texture and blending ----

Texture2D* SpriteBatchNode::getTexture() const {
    // Null until initWithTexture has made the atlas.
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

// Does nothing before init. Otherwise the atlas takes the texture, and the blend function follows
// its alpha kind.
void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas == nullptr) {
        return;
    }
    _textureAtlas->setTexture(texture);
    updateBlendFunc();
}

// A null texture counts as straight alpha: non-premultiplied blending, with opacity leaving the
// colour unchanged.
void SpriteBatchNode::updateBlendFunc() {
    const Texture2D* texture = getTexture();
    if (texture != nullptr && texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    } else {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    }
}

// ---- children ----

bool SpriteBatchNode::acceptsChild(Node* child) const {
    // The children are drawn from the atlas as sprites, never visited.
    if (dynamic_cast<Sprite*>(child) == nullptr) {
        logMessage("SpriteBatchNode::addChild: only sprites can be children of a batch node");
        return false;
    }
    return true;
}

// The guard is made before the tree change, so its destructor runs after the child is in
// _children. That is when it adds the sprite and its sprite children to the atlas.
void SpriteBatchNode::doAddChild(Node* child, int localZOrder, int tag) {
    if (!acceptsChild(child)) {
        return;
    }
    const KeptInAtlas kept(this, child);
    Node::doAddChild(child, localZOrder, tag);
}

void SpriteBatchNode::doAddChild(Node* child, int localZOrder, const std::string& name) {
    if (!acceptsChild(child)) {
        return;
    }
    const KeptInAtlas kept(this, child);
    Node::doAddChild(child, localZOrder, name);
}

// The sprite subtree leaves the atlas before the tree change. The guard adds it back only if the
// sprite is still a child of this node when the call returns.
void SpriteBatchNode::doRemoveChild(Node* child, bool cleanup) {
    if (child == nullptr) {
        return;
    }
    if (child->getParent() == this) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            removeSpriteFromAtlas(sprite);
        }
    }
    const KeptInAtlas kept(this, child);
    Node::doRemoveChild(child, cleanup);
}

// All descendants are unbatched and the quads dropped before Node removes the children. The
// every-child guard adds back any child that is still attached afterwards.
void SpriteBatchNode::doRemoveAllChildren(bool cleanup) {
    for (Sprite* sprite : _descendants) {
        sprite->setBatchNode(nullptr);
    }
    _descendants.clear();
    if (_textureAtlas != nullptr) {
        _textureAtlas->removeAllQuads();
    }
    const KeptInAtlas kept(this);
    Node::doRemoveAllChildren(cleanup);
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    if (child == nullptr) {
        logMessage("SpriteBatchNode::reorderChild: the child is null");
        return;
    }
    // An unchanged z-order returns before Node::reorderChild, so nothing is marked for reordering.
    if (child->getLocalZOrder() == localZOrder) {
        return;
    }
    Node::reorderChild(child, localZOrder);
}

// ---- the atlas ----

SpriteBatchNode::KeptInAtlas::KeptInAtlas(Node* parent, SpriteBatchNode* batchNode, Sprite* sprite,
                                          Node* child, bool everyChild)
    : _parent(parent),
      _batchNode(batchNode),
      _sprite(sprite),
      _child(child),
      _everyChild(everyChild) {}

// The forms with a batch node name that node directly. The forms with a sprite look up the
// sprite's batch node only at destruction. Without a child, the guard checks every child of the
// parent.
SpriteBatchNode::KeptInAtlas::KeptInAtlas(SpriteBatchNode* batchNode, Node* child)
    : KeptInAtlas(batchNode, batchNode, nullptr, child, false) {}

SpriteBatchNode::KeptInAtlas::KeptInAtlas(Sprite* sprite, Node* child)
    : KeptInAtlas(sprite, nullptr, sprite, child, false) {}

SpriteBatchNode::KeptInAtlas::KeptInAtlas(SpriteBatchNode* batchNode)
    : KeptInAtlas(batchNode, batchNode, nullptr, nullptr, true) {}

SpriteBatchNode::KeptInAtlas::KeptInAtlas(Sprite* sprite)
    : KeptInAtlas(sprite, nullptr, sprite, nullptr, true) {}

// Runs after the guarded tree change, also when that change throws. It adds only children that are
// still attached and not yet in this batch.
SpriteBatchNode::KeptInAtlas::~KeptInAtlas() {
    // A sprite's batch is the one it is in now: the calls may have moved it.
    SpriteBatchNode* batchNode = _sprite != nullptr ? _sprite->getBatchNode() : _batchNode;
    if (batchNode == nullptr) {
        return;
    }
    if (!_everyChild) {
        batchNode->appendIfOut(_parent, _child.get());
        return;
    }
    for (Node* child : _parent->getChildren()) {
        batchNode->appendIfOut(_parent, child);
    }
}

// Skips non-sprites, sprites that have left the parent, and sprites already in this batch.
void SpriteBatchNode::appendIfOut(const Node* parent, Node* child) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    // A sprite whose removal is under way still points at its parent, but leaves once its calls
    // are over (a removal of it asked by them is that one): the removal's own guard puts it back
    // if a call did, or a throw kept it there. Taken in now, it would stay in the atlas once gone.
    if (sprite != nullptr && sprite->getParent() == parent && sprite->getBatchNode() != this &&
        !removalUnderWay(sprite)) {
        appendChild(sprite);
    }
}

// The atlas grows by about a third. For example, 29 quads become (29+1)*4/3 = 40, and 0 becomes 1.
// The size is capped at kMaxCapacity, and a full-sized atlas reports false.
bool SpriteBatchNode::increaseAtlasCapacity() {
    const ssize_t capacity = _textureAtlas->getCapacity();
    if (capacity >= TextureAtlas::kMaxCapacity) {
        return false;
    }
    const ssize_t grown = std::min((capacity + 1) * 4 / 3, TextureAtlas::kMaxCapacity);
    return _textureAtlas->resizeCapacity(grown);
}

void SpriteBatchNode::appendChild(Sprite* sprite) {
    if (sprite == nullptr || _textureAtlas == nullptr) {
        return;
    }
    // When the atlas is full and cannot grow, the sprite is left unbatched, and so are its
    // children.
    if (_textureAtlas->getTotalQuads() >= _textureAtlas->getCapacity() &&
        !increaseAtlasCapacity()) {
        logMessage("SpriteBatchNode: the atlas cannot grow beyond %zd quads; a sprite is not drawn",
                   _textureAtlas->getCapacity());
        return;
    }
    // Appending puts the quad at the end, out of tree order, so the next visit must reorder the
    // atlas.
    _reorderChildDirty = true;
    sprite->setBatchNode(this);
    sprite->setDirty(true);

    _descendants.push_back(sprite);
    // The new index is the last one. For example, with 4 descendants the sprite takes index 4, and
    // its quad goes into slot 4.
    const auto index = static_cast<ssize_t>(_descendants.size()) - 1;
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);

    // Children follow their parent depth-first. A sprite with children B and C takes n, then B's
    // subtree, then C's subtree; sortAllChildren later moves them into z order.
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            appendChild(childSprite);
        }
    }
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (sprite == nullptr) {
        return;
    }
    // This is a linear search. A sprite not in the list is skipped, but its children are still
    // searched for.
    const auto found = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (found != _descendants.end()) {
        const ssize_t index = sprite->getAtlasIndex();
        if (index >= 0 && index < _textureAtlas->getTotalQuads()) {
            _textureAtlas->removeQuadAtIndex(index);
            // Later sprites move down one slot to match the quad removal. Removing index 2 of 5
            // moves indices 3 and 4 to 2 and 3.
            for (auto later = found + 1; later != _descendants.end(); ++later) {
                (*later)->setAtlasIndex((*later)->getAtlasIndex() - 1);
            }
        }
        _descendants.erase(found);
        sprite->setBatchNode(nullptr);
    }
    for (Node* child : sprite->getChildren()) {
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) {
            removeSpriteFromAtlas(childSprite);
        }
    }
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (sprite == nullptr || index < 0 || _textureAtlas == nullptr) {
        logMessage("SpriteBatchNode::insertQuadFromSprite: no sprite or a negative index");
        return;
    }
    // The atlas grows until the index fits and one free slot remains. For example, 10 quads at
    // capacity 10 grow to 14.
    while (index >= _textureAtlas->getCapacity() ||
           _textureAtlas->getCapacity() == _textureAtlas->getTotalQuads()) {
        if (!increaseAtlasCapacity()) {
            logMessage(
                "SpriteBatchNode: the atlas cannot grow beyond %zd quads; quad %zd is not "
                "inserted",
                _textureAtlas->getCapacity(), index);
            return;
        }
    }
    // The sprite gets the batch node, index and quad, but no entry in _descendants.
    sprite->setBatchNode(this);
    sprite->setAtlasIndex(index);
    _textureAtlas->insertQuad(&sprite->getQuad(), index);
    sprite->setDirty(true);
    // The dirty flag makes updateTransform recompute the quad and write it into the atlas slot at
    // once.
    sprite->updateTransform();
}

void SpriteBatchNode::insertDescendantWithoutQuad(Sprite* sprite, int localZOrder, int tag) {
    // It joins the tree past the public additions, so their rules are asked here.
    if (refusesChild(sprite, "SpriteBatchNode::insertDescendantWithoutQuad")) {
        return;
    }
    // The z-order is used as the atlas index. The sprite goes before the first entry whose index
    // is at least that, which keeps the list sorted: with indices 0, 1, 3, a z of 2 goes before 3.
    sprite->setAtlasIndex(localZOrder);
    const auto place = std::find_if(
        _descendants.begin(), _descendants.end(),
        [localZOrder](Sprite* other) { return other->getAtlasIndex() >= localZOrder; });
    _descendants.insert(place, sprite);
    // Held: the sprite's entry may let go of this node.
    const RefPtr<Node> held(this);
    Node::doAddChild(sprite, localZOrder, tag);
    // This is cleared after the addition, so the next visit skips sortAllChildren and keeps the
    // indices given here.
    _reorderChildDirty = false;
}

// ---- order ----

void SpriteBatchNode::sortAllChildren() {
    // Without a change since the last sort, the atlas already matches the tree.
    if (!_reorderChildDirty) {
        return;
    }
    Node::sortAllChildren();
    // Each child sorts its own children, so the walk below sees every level in z order.
    for (Node* child : _children) {
        child->sortAllChildren();
    }
    // Indices are given out afresh from 0 in drawing order, and only to sprites batched here.
    ssize_t index = 0;
    for (Node* child : _children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite != nullptr && sprite->getBatchNode() == this) {
            updateAtlasIndex(sprite, &index);
        }
    }
    _reorderChildDirty = false;
}

void SpriteBatchNode::updateAtlasIndex(Sprite* sprite, ssize_t* index) {
    const Vector<Node*>& children = sprite->getChildren();
    if (children.empty()) {
        placeSprite(sprite, index);
        return;
    }
    // The sprite comes after its children of negative z-order and before the others.
    bool placed = false;
    // Children are sorted by z ascending. For children at z -1, 0 and 2, the order is the -1
    // subtree, then the sprite, then 0 and 2. If every child is negative, the sprite comes after
    // all of them.
    if (children.at(0)->getLocalZOrder() >= 0) {
        placeSprite(sprite, index);
        placed = true;
    }
    for (Node* child : children) {
        // An unbatched child still counts when choosing where the sprite goes, but it takes no
        // index.
        if (!placed && child->getLocalZOrder() >= 0) {
            placeSprite(sprite, index);
            placed = true;
        }
        auto* childSprite = dynamic_cast<Sprite*>(child);
        if (childSprite != nullptr && childSprite->getBatchNode() == this) {
            updateAtlasIndex(childSprite, index);
        }
    }
    if (!placed) {
        placeSprite(sprite, index);
    }
}

void SpriteBatchNode::placeSprite(Sprite* sprite, ssize_t* index) {
    const ssize_t oldIndex = sprite->getAtlasIndex();
    sprite->setAtlasIndex(*index);
    // Equal orders of arrival leave equal-z siblings in their present order under the stable
    // sort.
    sprite->setOrderOfArrival(0);
    // When the sprite's old slot differs from its new one, its quad and list entry move there, and
    // the sprite in that slot takes the old one.
    if (oldIndex != *index) {
        swapAtlasEntries(oldIndex, *index);
    }
    ++*index;
}

void SpriteBatchNode::swapAtlasEntries(ssize_t oldIndex, ssize_t newIndex) {
    // Indices outside both the quads and the list are left alone.
    const auto count =
        std::min(_textureAtlas->getTotalQuads(), static_cast<ssize_t>(_descendants.size()));
    if (oldIndex < 0 || newIndex < 0 || oldIndex >= count || newIndex >= count) {
        return;
    }
    V3F_C4B_T2F_Quad* quads = _textureAtlas->getQuads();
    std::swap(quads[oldIndex], quads[newIndex]);
    // The sprite being placed already holds its new index. Only the sprite it displaces needs the
    // old one, and then the list entries trade places. For example, moving 5 to 2 gives the former
    // sprite at 2 index 5.
    _descendants[static_cast<std::size_t>(newIndex)]->setAtlasIndex(oldIndex);
    std::swap(_descendants[static_cast<std::size_t>(oldIndex)],
              _descendants[static_cast<std::size_t>(newIndex)]);
}

// ---- drawing ----

void SpriteBatchNode::doVisit(Renderer* renderer, const Mat4& parentTransform,
                              uint32_t parentFlags) {
    // An invisible node hides every batched sprite, since the children are never visited on their
    // own.
    if (!_visible || !isVisitableByVisitingCamera()) {
        return;
    }
    // The sort comes before drawing, so the quads are in drawing order when the batch is queued.
    sortAllChildren();
    const uint32_t flags = applyParentFlags(parentTransform, parentFlags, true);
    // This node's model-view transform is pushed for the draw call and popped afterwards, leaving
    // the stack as it was.
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    draw(renderer, _modelViewTransform, flags);
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // An empty atlas queues no command.
    if (_textureAtlas == nullptr || _textureAtlas->getTotalQuads() == 0) {
        return;
    }
    // Each child rewrites its own quad and those of its children in the atlas when they are dirty.
    // This happens before the batch command is queued.
    for (Node* child : _children) {
        child->updateTransform();
    }
    _batchCommand.init(_globalZOrder, getGLProgram(), _blendFunc, _textureAtlas.get(), transform,
                       flags);
    renderer->addCommand(&_batchCommand);
}

}  // namespace engine
