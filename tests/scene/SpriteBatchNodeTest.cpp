/*
 * Checks that a sprite batch node keeps its texture atlas in the order it draws. Sprites sit
 * before or after their parent according to z-order, and an atlas index must equal each sprite's
 * position in getDescendants. Further tests cover atlas growth and the capacity limit, removals
 * and additions the batch must refuse, and direct quad insertion. A seeded random run is compared
 * with an independent model of the drawing order, and sprites whose own exit changes the batch in
 * the middle of a removal are checked too. The frame-loop tests compare a batched tree's pixels
 * with the same tree drawn sprite by sprite, and count draw calls.
 */
#include "engine/scene/SpriteBatchNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

// A premultiplied texture of 16 × 16 pixels in four coloured quadrants, half transparent at the
// bottom right, so that pictures show placement, orientation and blending.
Texture2D* quadrantTexture() {
    // The pixels are four RGBA bytes each, with rows starting at y = 0, so the vector ends up
    // holding 16 × 16 × 4 = 1024 bytes.
    const int size = 16;
    std::vector<unsigned char> pixels;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool right = x >= size / 2;
            const bool bottom = y >= size / 2;
            if (!right && !bottom) {
                pixels.insert(pixels.end(), {255, 0, 0, 255});
            } else if (right && !bottom) {
                pixels.insert(pixels.end(), {0, 255, 0, 255});
            } else if (!right) {
                pixels.insert(pixels.end(), {0, 0, 255, 255});
            } else {
                // Premultiplied: each colour channel is at most the alpha of 128, as the true flag
                // passed below declares.
                pixels.insert(pixels.end(), {128, 128, 0, 128});
            }
        }
    }
    return test::textureFromPixels(pixels, size, size, true);
}

class SpriteBatchNodeTest : public test::RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        texture = quadrantTexture();
        renderer = Director::getInstance()->getRenderer();
    }

    // An 8 × 8 region starting at the texture's origin, placed at the given position.
    Sprite* sprite(float x = 0, float y = 0) {
        Sprite* s = Sprite::createWithTexture(texture, Rect(0, 0, 8, 8));
        s->setPosition(x, y);
        return s;
    }

    // A visit as the frame loop makes it, then the queued commands are carried out.
    void visit(Node* root) {
        // The visit passes the identity transform and flags 0, and render then carries out the
        // queued commands. The atlas-order checks in these tests are only made after this.
        root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
    }

    static std::vector<Sprite*> atlasOrder(SpriteBatchNode* batch) {
        return batch->getDescendants();
    }

    Texture2D* texture = nullptr;
    Renderer* renderer = nullptr;
};

// Within each parent, children with negative z come first, then the parent, then the rest.
// allBehind has only negative children, so it comes after first (-2) and second (-1). The batch's
// two direct children keep their order of arrival.
TEST_F(SpriteBatchNodeTest, ASpriteSitsBetweenItsNegativeAndOtherChildren) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    Sprite* parent = sprite();
    Sprite* behind = sprite();
    Sprite* front = sprite();
    batch->addChild(parent);
    parent->addChild(front, 1);
    parent->addChild(behind, -1);
    Sprite* allBehind = sprite();
    Sprite* first = sprite();
    Sprite* second = sprite();
    batch->addChild(allBehind);
    allBehind->addChild(first, -2);
    allBehind->addChild(second, -1);
    visit(batch);
    EXPECT_EQ(atlasOrder(batch),
              (std::vector<Sprite*>{behind, parent, front, first, second, allBehind}));
    // Each sprite's atlas index must equal its position in the drawing order.
    for (size_t i = 0; i < batch->getDescendants().size(); ++i) {
        EXPECT_EQ(batch->getDescendants()[i]->getAtlasIndex(), static_cast<ssize_t>(i));
    }
}

// A requested capacity of 0 gives an atlas of 29.
TEST_F(SpriteBatchNodeTest, AtlasGrowsByAThirdAndKeepsItsQuads) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    TextureAtlas* atlas = batch->getTextureAtlas();
    EXPECT_EQ(atlas->getCapacity(), 29);
    for (int i = 0; i < 29; ++i) {
        batch->addChild(sprite(static_cast<float>(i), 1));
    }
    visit(batch);
    const std::vector<V3F_C4B_T2F_Quad> before(atlas->getQuads(), atlas->getQuads() + 29);
    batch->addChild(sprite(100, 100));
    EXPECT_EQ(atlas->getCapacity(), 40);
    // The atlas grew from 29 to 40 when the 30th sprite arrived, and the 29 existing quads were
    // kept byte for byte.
    EXPECT_EQ(std::memcmp(before.data(), atlas->getQuads(), 29 * sizeof(V3F_C4B_T2F_Quad)), 0);
    for (int i = 0; i < 11; ++i) {
        batch->addChild(sprite());
    }
    // Adding 11 more brings the total to 41 quads, which forces a second growth, to 54.
    EXPECT_EQ(atlas->getCapacity(), 54);
    EXPECT_EQ(atlas->getTotalQuads(), 41);
}

TEST_F(SpriteBatchNodeTest, AFullAtlasLeavesTheNewSpriteOut) {
    SpriteBatchNode* batch =
        SpriteBatchNode::createWithTexture(texture, TextureAtlas::kMaxCapacity);
    ASSERT_NE(batch, nullptr);
    for (ssize_t i = 0; i < TextureAtlas::kMaxCapacity; ++i) {
        batch->addChild(sprite());
    }
    Sprite* extra = sprite();
    batch->addChild(extra);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), TextureAtlas::kMaxCapacity);
    EXPECT_EQ(batch->getDescendants().size(), static_cast<size_t>(TextureAtlas::kMaxCapacity));
    EXPECT_EQ(extra->getBatchNode(), nullptr);
    visit(batch);
    // A sprite the batch refused has no batch node and keeps atlas index -1, even after a visit.
    EXPECT_EQ(extra->getAtlasIndex(), -1);

    // Asking for a capacity above the maximum gives no batch node at all.
    EXPECT_EQ(SpriteBatchNode::createWithTexture(texture, TextureAtlas::kMaxCapacity + 1), nullptr);
}

TEST_F(SpriteBatchNodeTest, RemovingANonMemberLeavesTheAtlasIntact) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    Sprite* parent = sprite(1, 1);
    Sprite* child = sprite(2, 2);
    batch->addChild(parent);
    parent->addChild(child);
    batch->addChild(sprite(3, 3));
    visit(batch);
    TextureAtlas* atlas = batch->getTextureAtlas();
    const std::vector<V3F_C4B_T2F_Quad> before(atlas->getQuads(), atlas->getQuads() + 3);

    Sprite* stranger = sprite();
    // The stranger claims the first member's slot. A removal that trusted the index alone would
    // therefore drop that member's quad.
    stranger->setAtlasIndex(0);
    SpriteBatchNode* other = SpriteBatchNode::createWithTexture(texture, 0);
    Sprite* foreign = sprite();
    other->addChild(foreign);
    batch->removeSpriteFromAtlas(stranger);
    batch->removeSpriteFromAtlas(foreign);
    batch->removeChild(stranger);
    // Neither this call nor the next one concerns a direct child of the node it is called on. Both
    // must leave the atlas and both batch nodes as they were.
    batch->removeChild(child);     // a grandchild, not a child
    parent->removeChild(foreign);  // another batch's sprite
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_EQ(std::memcmp(before.data(), atlas->getQuads(), 3 * sizeof(V3F_C4B_T2F_Quad)), 0);
    EXPECT_EQ(foreign->getBatchNode(), other);
    EXPECT_EQ(child->getBatchNode(), batch);

    // Non-sprites are not taken at all.
    Node* plain = Node::create();
    batch->addChild(plain);
    parent->addChild(Node::create());
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(atlas->getTotalQuads(), 3);

    // Removing a member in the middle takes its children's quads too.
    batch->removeChild(parent);
    EXPECT_EQ(atlas->getTotalQuads(), 1);
    EXPECT_EQ(parent->getBatchNode(), nullptr);
    EXPECT_EQ(child->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getDescendants().front()->getAtlasIndex(), 0);
}

TEST_F(SpriteBatchNodeTest, ReorderingToTheCurrentZOrderChangesNothing) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    Sprite* a = sprite();
    Sprite* b = sprite();
    batch->addChild(a);
    batch->addChild(b);
    visit(batch);
    // Moving a child to the z-order it already has leaves the atlas order alone.
    batch->reorderChild(a, 0);
    visit(batch);
    EXPECT_EQ(atlasOrder(batch), (std::vector<Sprite*>{a, b}));
    // A new z-order through the child's own setter does move it.
    a->setLocalZOrder(1);
    visit(batch);
    EXPECT_EQ(atlasOrder(batch), (std::vector<Sprite*>{b, a}));
    // Now both have z 1. The child whose z-order changed last goes last, so a comes before b
    // again.
    b->setLocalZOrder(1);
    visit(batch);
    EXPECT_EQ(atlasOrder(batch), (std::vector<Sprite*>{a, b}));
}

TEST_F(SpriteBatchNodeTest, InsertedQuadsAndDescendantsTakeTheirIndexes) {
    // Capacity 1 forces the atlas to grow while the three quads are inserted.
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 1);
    std::vector<Sprite*> letters;
    for (int i = 0; i < 3; ++i) {
        Sprite* letter = sprite(static_cast<float>(10 * i), 0);
        // Kept alive by the test's own reference, which is released at the end. The letters must
        // outlive removeAllChildrenWithCleanup below.
        letter->retain();
        letters.push_back(letter);
        batch->insertQuadFromSprite(letter, i);
    }
    TextureAtlas* atlas = batch->getTextureAtlas();
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    EXPECT_GE(atlas->getCapacity(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(letters[i]->getBatchNode(), batch);
        EXPECT_EQ(
            std::memcmp(&atlas->getQuads()[i], &letters[i]->getQuad(), sizeof(V3F_C4B_T2F_Quad)),
            0);
        // The quad is placed in the batch node's space.
        EXPECT_FLOAT_EQ(atlas->getQuads()[i].bl.vertices.x, 10.0f * i - 4.0f);
    }
    // Inserting the letter at index 2 before the one at index 0 still produces the order {0, 2}.
    // Only two letters become descendants, and the quad count stays at 3.
    batch->insertDescendantWithoutQuad(letters[2], 2, 7);
    batch->insertDescendantWithoutQuad(letters[0], 0, 5);
    EXPECT_EQ(atlasOrder(batch), (std::vector<Sprite*>{letters[0], letters[2]}));
    EXPECT_EQ(batch->getChildByTag(7), letters[2]);
    EXPECT_EQ(atlas->getTotalQuads(), 3);
    batch->removeAllChildrenWithCleanup(true);
    // The cleanup clears all three quads, including the middle letter's, which was never a
    // descendant.
    EXPECT_EQ(atlas->getTotalQuads(), 0);
    for (Sprite* letter : letters) {
        letter->release();
    }
}

// Random adds, removals, re-orders, moves and visibility changes; after each visit the atlas
// must hold every sprite's quad in the order of a depth-first walk made here independently.
TEST_F(SpriteBatchNodeTest, RandomEditsKeepTheAtlasInDrawingOrder) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    // A fixed seed makes every run produce the same sequence of 400 edits.
    std::mt19937 random(20240611);
    // Gives a value from 0 up to but not including below.
    auto roll = [&](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };

    // The model: each parent's children in the order they arrived (a re-order moves a child to
    // the end), and each sprite's z-order.
    std::map<Node*, std::vector<Sprite*>> arrivals;
    std::map<Sprite*, int> zOf;
    std::vector<Sprite*> live;

    // Stable sorting by z keeps arrival order among equal z. A sprite is placed just before its
    // first child with z ≥ 0, or after all its children if every child is negative. For example,
    // children of z -1, 0, 0 give child(-1), self, child(0), child(0). The batch is not a Sprite,
    // so it never appears in the order.
    std::function<void(Node*, std::vector<Sprite*>*)> walk = [&](Node* node,
                                                                 std::vector<Sprite*>* out) {
        std::vector<Sprite*> children = arrivals[node];
        std::stable_sort(children.begin(), children.end(),
                         [&](Sprite* a, Sprite* b) { return zOf[a] < zOf[b]; });
        auto* self = dynamic_cast<Sprite*>(node);
        bool placed = self == nullptr;
        for (Sprite* child : children) {
            if (!placed && zOf[child] >= 0) {
                out->push_back(self);
                placed = true;
            }
            walk(child, out);
        }
        if (!placed) {
            out->push_back(self);
        }
    };
    // Drops s and its whole subtree from the model. The caller still has to remove s from its
    // parent's arrival list.
    std::function<void(Sprite*)> forget = [&](Sprite* s) {
        for (Sprite* child : arrivals[s]) {
            forget(child);
        }
        arrivals.erase(s);
        zOf.erase(s);
        live.erase(std::find(live.begin(), live.end(), s));
    };
    // Looks up the chain as far as the batch: any invisible node on the way hides the sprite.
    std::function<bool(Sprite*)> shown = [&](Sprite* s) {
        for (Node* n = s; n != batch; n = n->getParent()) {
            if (!n->isVisible()) {
                return false;
            }
        }
        return true;
    };

    for (int step = 0; step < 400; ++step) {
        // Values 0–3 add a sprite, 4 removes one, 5–6 change a z-order, 7 toggles visibility, and
        // 8–9 move and rescale. While nothing is live, the step always adds.
        const int action = live.empty() ? 0 : roll(10);
        if (action < 4) {
            // One time in three the new sprite goes straight under the batch; otherwise it goes
            // under a random live sprite.
            Node* parent = live.empty() || roll(3) == 0
                               ? static_cast<Node*>(batch)
                               : live[static_cast<size_t>(roll(static_cast<int>(live.size())))];
            Sprite* s = sprite(static_cast<float>(roll(64)), static_cast<float>(roll(64)));
            s->setRotation(static_cast<float>(roll(360)));
            s->setFlippedX(roll(2) == 0);
            const int z = roll(5) - 2;
            parent->addChild(s, z);
            arrivals[parent].push_back(s);
            zOf[s] = z;
            live.push_back(s);
        } else {
            Sprite* s = live[static_cast<size_t>(roll(static_cast<int>(live.size())))];
            Node* parent = s->getParent();
            if (action == 4) {
                forget(s);
                auto& siblings = arrivals[parent];
                siblings.erase(std::find(siblings.begin(), siblings.end(), s));
                s->removeFromParent();
            } else if (action == 5 || action == 6) {
                const int z = roll(5) - 2;
                // Only a real change moves the sprite to the end of the model's arrival order.
                // setLocalZOrder is still called either way, matching the reordering test above.
                if (z != zOf[s]) {
                    auto& siblings = arrivals[parent];
                    siblings.erase(std::find(siblings.begin(), siblings.end(), s));
                    siblings.push_back(s);
                    zOf[s] = z;
                }
                s->setLocalZOrder(z);
            } else if (action == 7) {
                s->setVisible(!s->isVisible());
            } else {
                s->setPosition(static_cast<float>(roll(64)), static_cast<float>(roll(64)));
                // The scale is 0.5, 1.5 or 2.5.
                s->setScale(0.5f + static_cast<float>(roll(3)));
            }
        }
        visit(batch);

        std::vector<Sprite*> expected;
        walk(batch, &expected);
        const std::vector<Sprite*>& descendants = batch->getDescendants();
        ASSERT_EQ(descendants, expected) << "step " << step;
        TextureAtlas* atlas = batch->getTextureAtlas();
        ASSERT_EQ(atlas->getTotalQuads(), static_cast<ssize_t>(descendants.size()));
        const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (size_t i = 0; i < descendants.size(); ++i) {
            Sprite* s = descendants[i];
            ASSERT_EQ(s->getAtlasIndex(), static_cast<ssize_t>(i)) << "step " << step;
            ASSERT_EQ(std::memcmp(&quads[i], &s->getQuad(), sizeof(V3F_C4B_T2F_Quad)), 0)
                << "step " << step;
            // A shown sprite's corner lies where its transform to the batch puts it.
            const Vec3& corner = quads[i].bl.vertices;
            if (shown(s)) {
                // The batch was visited with the identity transform, so world space is also the
                // batch's space.
                const Vec2 expectedCorner = s->convertToWorldSpace(s->getOffsetPosition());
                ASSERT_NEAR(corner.x, expectedCorner.x, 1e-3f) << "step " << step;
                ASSERT_NEAR(corner.y, expectedCorner.y, 1e-3f) << "step " << step;
            } else {
                // A hidden sprite, or one under a hidden parent, has its quad's corner at the
                // origin.
                ASSERT_EQ(corner.x, 0.0f);
                ASSERT_EQ(corner.y, 0.0f);
            }
        }
    }
    // Growth must have happened at least once over the run.
    EXPECT_GT(batch->getTextureAtlas()->getCapacity(), 29);
}

// Every sprite under the batch node, depth first.
void spritesUnder(Node* node, std::vector<Sprite*>* out) {
    for (Node* child : node->getChildren()) {
        if (auto* s = dynamic_cast<Sprite*>(child)) {
            out->push_back(s);
        }
        spritesUnder(child, out);
    }
}

// Whether the batch node draws exactly the sprites under it, each once.
::testing::AssertionResult drawsExactlyItsSprites(SpriteBatchNode* batch) {
    std::vector<Sprite*> under;
    spritesUnder(batch, &under);
    std::vector<Sprite*> drawn = batch->getDescendants();
    std::sort(under.begin(), under.end());
    std::sort(drawn.begin(), drawn.end());
    if (drawn != under) {
        return ::testing::AssertionFailure()
               << under.size() << " sprites under the batch, " << drawn.size() << " in its atlas";
    }
    if (batch->getTextureAtlas()->getTotalQuads() != static_cast<ssize_t>(drawn.size())) {
        return ::testing::AssertionFailure() << batch->getTextureAtlas()->getTotalQuads()
                                             << " quads for " << drawn.size() << " sprites";
    }
    for (Sprite* s : drawn) {
        if (s->getBatchNode() != batch) {
            return ::testing::AssertionFailure() << "a sprite in the atlas is not batched";
        }
    }
    return ::testing::AssertionSuccess();
}

// A sprite leaving a running batch, or a batched sprite, by a removal of it or of all the
// children: its own exit puts it back where it leaves (an object pool in a batch), adds a new
// sprite there (an enemy dropping debris), asks for its own removal again (a sprite that removes
// itself once it leaves the screen), or throws. Once the removal is over, the sprite put back and
// the one added are children there, the one removed again is gone, and the batch draws exactly
// the sprites under it, before and after a visit.
TEST_F(SpriteBatchNodeTest, WhatALeavingSpritesExitPutsIntoTheBatchIsDrawn) {
    struct Thrown {};
    enum class Exit { PutsItselfBack, AddsDebris, RemovesItselfAgain, Throws };
    struct Case {
        const char* name;
        bool underSprite;
        bool removesAll;
        Exit exit;
    };
    std::vector<Case> cases;
    // Four exits, times removal of one child or all children, times directly under the batch or
    // under a batched sprite, gives 16 cases.
    for (const bool underSprite : {false, true}) {
        for (const bool removesAll : {false, true}) {
            cases.push_back({"puts itself back", underSprite, removesAll, Exit::PutsItselfBack});
            cases.push_back({"adds debris", underSprite, removesAll, Exit::AddsDebris});
            cases.push_back(
                {"removes itself again", underSprite, removesAll, Exit::RemovesItselfAgain});
            cases.push_back({"throws", underSprite, removesAll, Exit::Throws});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.underSprite ? ", under a batched sprite" : "") +
                     (c.removesAll ? ", removeAllChildren" : ", removeChild"));
        const RefPtr<Node> root(Node::create());
        SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
        root->addChild(batch);
        Node* parent = batch;
        if (c.underSprite) {
            parent = sprite();
            batch->addChild(parent);
        }
        // The RefPtrs keep the leaving sprite and the debris alive whatever the removal does to
        // them.
        const RefPtr<Sprite> leaving(sprite(1, 1));
        // A sibling on each side puts the leaving sprite in the middle of the atlas.
        parent->addChild(sprite(2, 2));
        parent->addChild(leaving.get());
        parent->addChild(sprite(3, 3));
        const RefPtr<Sprite> debris(sprite(4, 4));
        // Entering makes the children run, so a removal calls the leaving sprite's exit.
        root->onEnter();
        Sprite* const self = leaving.get();
        leaving->setOnExitCallback([&c, self, parent, &debris] {
            // The callback is cleared before acting. A second exit, for instance from root->onExit
            // at the end, would otherwise run the change again.
            self->setOnExitCallback(nullptr);
            switch (c.exit) {
                case Exit::PutsItselfBack:
                    parent->addChild(self);
                    break;
                case Exit::AddsDebris:
                    parent->addChild(debris.get());
                    break;
                case Exit::RemovesItselfAgain:
                    self->removeFromParent();
                    break;
                case Exit::Throws:
                    throw Thrown();
            }
        });

        try {
            if (c.removesAll) {
                parent->removeAllChildren();
            } else {
                parent->removeChild(leaving.get());
            }
        } catch (const Thrown&) {
            EXPECT_EQ(c.exit, Exit::Throws);
        }
        if (c.exit == Exit::PutsItselfBack) {
            EXPECT_EQ(leaving->getParent(), parent);
        }
        if (c.exit == Exit::AddsDebris) {
            EXPECT_EQ(debris->getParent(), parent);
        }
        if (c.exit == Exit::RemovesItselfAgain) {
            EXPECT_EQ(leaving->getParent(), nullptr);
            EXPECT_EQ(leaving->getBatchNode(), nullptr);
        }
        EXPECT_TRUE(drawsExactlyItsSprites(batch));
        // Checked again after a visit, since the batch can rebuild its atlas order during one.
        visit(root.get());
        EXPECT_TRUE(drawsExactlyItsSprites(batch));
        root->onExit();
    }
}

class SpriteBatchNodeFrameTest : public test::FrameLoopFixture {
protected:
    void SetUp() override {
        FrameLoopFixture::SetUp();
        texture = quadrantTexture();
    }

    // A tree of sprites under the root: a turned parent with children behind and in front, a
    // flipped, tinted grandchild, and an invisible sprite whose child is hidden with it.
    void buildTree(Node* root) {
        // The same tree is built under a plain node and under a batch node. Rotation, scale,
        // flips, tint, opacity, z-order and a hidden subtree then all have to match in pixels.
        Sprite* parent = Sprite::createWithTexture(texture);
        parent->setPosition(30, 34);
        parent->setRotation(30);
        parent->setScale(1.5f);
        root->addChild(parent);

        Sprite* behind = Sprite::createWithTexture(texture, Rect(0, 0, 8, 16));
        behind->setPosition(4, 4);
        parent->addChild(behind, -1);

        Sprite* front = Sprite::createWithTexture(texture, Rect(4, 4, 12, 12));
        front->setPosition(18, 14);
        front->setRotation(-45);
        parent->addChild(front, 2);

        Sprite* grandchild = Sprite::createWithTexture(texture, Rect(0, 8, 16, 8));
        grandchild->setFlippedX(true);
        grandchild->setColor(Color3B(255, 128, 64));
        grandchild->setOpacity(200);
        grandchild->setPosition(10, -2);
        front->addChild(grandchild, -1);

        Sprite* hidden = Sprite::createWithTexture(texture);
        hidden->setPosition(50, 50);
        hidden->setVisible(false);
        root->addChild(hidden, 1);
        Sprite* underHidden = Sprite::createWithTexture(texture);
        underHidden->setPosition(0, -40);
        hidden->addChild(underHidden);

        Sprite* corner = Sprite::createWithTexture(texture, Rect(0, 0, 16, 16), true);
        corner->setPosition(52, 12);
        root->addChild(corner, -1);
    }

    Texture2D* texture = nullptr;
};

TEST_F(SpriteBatchNodeFrameTest, BatchedTreeLooksLikeTheSelfDrawnOne) {
    Node* plain = Node::create();
    buildTree(plain);
    const host::PixelImage selfDrawn = drawAlone(plain);
    const unsigned int plainBatches = director->getRenderer()->getDrawnBatches();

    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    buildTree(batch);
    const host::PixelImage batched = drawAlone(batch);
    // The batched tree takes one batch, and the self-drawn tree also took one.
    EXPECT_EQ(director->getRenderer()->getDrawnBatches(), 1u);
    EXPECT_EQ(plainBatches, 1u);

    ASSERT_EQ(selfDrawn.rgba.size(), batched.rgba.size());
    int painted = 0;
    int different = 0;
    for (size_t i = 0; i < selfDrawn.rgba.size(); i += 4) {
        bool differs = false;
        for (size_t c = 0; c < 4; ++c) {
            differs = differs || std::abs(selfDrawn.rgba[i + c] - batched.rgba[i + c]) > 2;
        }
        different += differs ? 1 : 0;
        // Counts pixels with any alpha or red, so the test notices if nothing was drawn.
        painted += selfDrawn.rgba[i + 3] != 0 || selfDrawn.rgba[i] != 0 ? 1 : 0;
    }
    EXPECT_GT(painted, 400);
    // Rounding may move a few edge pixels of the turned quads.
    EXPECT_LE(different, 8) << "of " << painted << " painted pixels";

    // The invisible sprite and its child are drawn by neither: their corner stays clear.
    const std::uint8_t* p = batched.pixel(50, 63 - 50);
    EXPECT_EQ(p[0] + p[1] + p[2], 0);
}

TEST_F(SpriteBatchNodeFrameTest, OneDrawCallPerFrameAndNoneWhenEmpty) {
    Scene* scene = Scene::create();
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    scene->addChild(batch);
    director->runFirstScene(scene);
    // An empty batch issues no draw call; with 50 sprites it issues exactly one per frame.
    EXPECT_EQ(frame(), 0u);
    for (int i = 0; i < 50; ++i) {
        Sprite* s = Sprite::createWithTexture(texture);
        s->setPosition(static_cast<float>(i), static_cast<float>(i));
        batch->addChild(s);
    }
    EXPECT_EQ(frame(), 1u);
    EXPECT_EQ(frame(), 1u);
    batch->removeAllChildren();
    EXPECT_EQ(frame(), 0u);
}

TEST_F(SpriteBatchNodeFrameTest, ImagesThatDoNotLoadGiveNoBatchNode) {
    // A missing file and a file with bytes that are not an image both give no batch node.
    EXPECT_EQ(SpriteBatchNode::create("absent.png", 29), nullptr);
    bundle.writeFile("broken.png", "not an image");
    EXPECT_EQ(SpriteBatchNode::create("broken.png"), nullptr);
}

}  // namespace
}  // namespace engine
