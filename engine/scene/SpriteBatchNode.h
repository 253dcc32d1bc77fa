#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/RefPtr.h"
#include "engine/core/TextureProtocol.h"
#include "engine/math/Types.h"
#include "engine/renderer/BatchCommand.h"
#include "engine/scene/Node.h"

namespace engine {

class Sprite;
class Texture2D;
class TextureAtlas;

/// Draws every sprite of its subtree with one batch command: each sprite writes its quad into
/// one texture atlas at its atlas index, and the atlas is kept in the drawing order of the
/// sprite tree. Its children are sprites of the atlas texture; they are never visited.
class SpriteBatchNode : public Node, public TextureProtocol {
public:
    /// Room for this many quads before the atlas first grows.
    static constexpr ssize_t DEFAULT_CAPACITY = 29;

    /// A capacity of 0 means the default. Null when the atlas cannot be made.
    static SpriteBatchNode* createWithTexture(Texture2D* texture,
                                              ssize_t capacity = DEFAULT_CAPACITY);
    /// Null when the image does not load.
    static SpriteBatchNode* create(const std::string& fileImage,
                                   ssize_t capacity = DEFAULT_CAPACITY);

    ~SpriteBatchNode() override;

    /// "<SpriteBatchNode | tag = %d>".
    std::string getDescription() const override;

    bool init() override;
    bool initWithTexture(Texture2D* texture, ssize_t capacity);
    bool initWithFile(const std::string& fileImage, ssize_t capacity);

    /// Nothing when the z-order is the child's current one.
    void reorderChild(Node* child, int localZOrder) override;
    /// After a change of order: sorts the sprite tree and moves the quads into its order.
    void sortAllChildren() override;
    /// Queues the batch command after the sprites have written their changed quads.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    Texture2D* getTexture() const override;
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas.get(); }
    /// Every sprite of the subtree in atlas order (not retained).
    const std::vector<Sprite*>& getDescendants() const { return _descendants; }

    /// Adopts the sprite and its sprite children, appending their quads. When the atlas is full
    /// the sprite stays out of it (not drawn), with a log line.
    void appendChild(Sprite* sprite);
    /// Takes the quads of the sprite and its sprite children out of the atlas and lets them go.
    /// A sprite that is not a descendant leaves the atlas alone.
    void removeSpriteFromAtlas(Sprite* sprite);
    void reorderBatch(bool reorder) { _reorderChildDirty = reorder; }

    /// Puts the sprite's quad into the atlas at the index without adding the sprite to the
    /// tree, growing the atlas as needed.
    void insertQuadFromSprite(Sprite* sprite, ssize_t index);
    /// Adds the sprite as a child with the z-order as its atlas index, without a quad. A sprite
    /// that has a parent is refused with a log line, as by addChild.
    void insertDescendantWithoutQuad(Sprite* sprite, int localZOrder, int tag);

    /// A guard over an addition or a removal under a node of a batch (the batch node itself, or
    /// a sprite of its subtree): once the call is over, also when one of its calls threw, the
    /// sprites it leaves under that node are in the atlas of the node's batch at that time. One
    /// put back by its own exit, added anew by a call, or kept there by a throw, is drawn.
    class KeptInAtlas {
    public:
        /// For the child of the batch node, or of the sprite.
        KeptInAtlas(SpriteBatchNode* batchNode, Node* child);
        KeptInAtlas(Sprite* sprite, Node* child);
        /// For every child of the batch node, or of the sprite.
        explicit KeptInAtlas(SpriteBatchNode* batchNode);
        explicit KeptInAtlas(Sprite* sprite);
        ~KeptInAtlas();

        KeptInAtlas(const KeptInAtlas&) = delete;
        KeptInAtlas& operator=(const KeptInAtlas&) = delete;

    private:
        KeptInAtlas(Node* parent, SpriteBatchNode* batchNode, Sprite* sprite, Node* child,
                    bool everyChild);

        Node* const _parent;
        SpriteBatchNode* const _batchNode;
        Sprite* const _sprite;
        const RefPtr<Node> _child;
        const bool _everyChild;
    };

protected:
    SpriteBatchNode();

    /// Takes only sprites; their quads (and their sprite children's) join the atlas.
    void doAddChild(Node* child, int localZOrder, int tag) override;
    void doAddChild(Node* child, int localZOrder, const std::string& name) override;
    void doRemoveChild(Node* child, bool cleanup) override;
    /// The atlas is emptied first: a sprite put back or added by the children's calls joins it
    /// and is drawn.
    void doRemoveAllChildren(bool cleanup) override;
    /// Draws the subtree through the atlas; the children are not visited.
    void doVisit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    /// The blend function and opacity flag of the atlas texture's alpha kind.
    void updateBlendFunc();
    /// Grows the atlas by a third; false (nothing changed) when it is at its most.
    bool increaseAtlasCapacity();
    /// Gives the sprite and its descendants their indexes in drawing order from *index on.
    void updateAtlasIndex(Sprite* sprite, ssize_t* index);
    /// Gives the sprite the running index and moves its quad there.
    void placeSprite(Sprite* sprite, ssize_t* index);
    void swapAtlasEntries(ssize_t oldIndex, ssize_t newIndex);
    /// Refuses, with a log line, a child the batch node cannot draw.
    bool acceptsChild(Node* child) const;
    /// Appends child when it is a sprite under parent that is out of the atlas and is not leaving.
    void appendIfOut(const Node* parent, Node* child);

    RefPtr<TextureAtlas> _textureAtlas;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    BatchCommand _batchCommand{this};
    std::vector<Sprite*> _descendants;
};

}  // namespace engine
