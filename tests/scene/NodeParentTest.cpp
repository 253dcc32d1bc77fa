#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/RefPtr.h"
#include "engine/renderer/RenderTexture.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/NodeGrid.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/RendererFixture.h"

namespace engine {
namespace {

// A sprite that counts the draws a visit asks of it (a batched one is drawn through its batch
// node's atlas instead).
class CountingSprite : public Sprite {
public:
    static CountingSprite* create(Texture2D* texture) {
        auto* sprite = new CountingSprite();
        sprite->initWithTexture(texture);
        sprite->autorelease();
        return sprite;
    }

    void draw(Renderer*, const Mat4&, uint32_t) override { ++draws; }

    int draws = 0;
};

std::size_t occurrences(const Node* parent, const Node* child) {
    const auto& children = parent->getChildren();
    return static_cast<std::size_t>(std::count(children.begin(), children.end(), child));
}

std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class NodeParentTest : public test::RendererFixture {
protected:
    void SetUp() override {
        RendererFixture::SetUp();
        texture = test::textureFromPixels(std::vector<unsigned char>(4 * 4 * 4, 255), 4, 4, true);
        renderer = Director::getInstance()->getRenderer();
    }

    // How often a frame draws the sprite: by its own draw, and as a quad of its batch node.
    int timesDrawn(Node* root, CountingSprite* sprite) {
        sprite->draws = 0;
        root->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        int drawn = sprite->draws;
        if (SpriteBatchNode* batch = sprite->getBatchNode()) {
            const auto& quads = batch->getDescendants();
            drawn += static_cast<int>(std::count(quads.begin(), quads.end(), sprite));
        }
        return drawn;
    }

    // Every node under root is among its parent's children exactly once, and every child's
    // parent is the node that holds it.
    static void expectParentsAndChildrenAgree(const Node* node) {
        for (const Node* child : node->getChildren()) {
            EXPECT_EQ(child->getParent(), node) << child->getName() << " under " << node->getName();
            EXPECT_EQ(occurrences(node, child), 1u) << child->getName();
            expectParentsAndChildrenAgree(child);
        }
    }

    Texture2D* texture = nullptr;
    Renderer* renderer = nullptr;
};

// Each kind of node, offered a node that already has a parent (another node, or itself), refuses
// it through every form of addChild with one log line naming the node and its parent, and changes
// nothing: the node stays in its first parent alone and is drawn as before (once, unless that
// parent draws only children of its own making); emptying that parent then leaves it parentless,
// stopped and drawn nowhere.
TEST_F(NodeParentTest, ANodeThatHasAParentIsRefusedByEveryKindOfNode) {
    struct Adder {
        const char* kind;
        std::function<Node*()> make;
        // A label and a render texture draw only the children they make themselves.
        bool drawsChildren;
    };
    const std::vector<Adder> adders = {
        {"node", [] { return Node::create(); }, true},
        {"sprite", [this] { return Sprite::createWithTexture(texture); }, true},
        {"sprite batch node", [this] { return SpriteBatchNode::createWithTexture(texture, 0); },
         true},
        {"layer", [] { return Layer::create(); }, true},
        {"scene", [] { return Scene::create(); }, true},
        {"menu", [] { return Menu::create(); }, true},
        {"label", [] { return Label::createWithSystemFont("", "", 12); }, false},
        {"node grid", [] { return NodeGrid::create(); }, true},
        {"render texture", [] { return RenderTexture::create(8, 8); }, false},
    };
    const std::vector<std::function<void(Node*, Node*)>> forms = {
        [](Node* parent, Node* child) { parent->addChild(child); },
        [](Node* parent, Node* child) { parent->addChild(child, 5); },
        [](Node* parent, Node* child) { parent->addChild(child, 5, 77); },
        [](Node* parent, Node* child) { parent->addChild(child, 5, "renamed"); },
    };
    for (const Adder& adder : adders) {
        for (const bool sameParent : {false, true}) {
            SCOPED_TRACE(std::string(adder.kind) +
                         (sameParent ? ", its own child" : ", another's"));
            const RefPtr<Node> root(Node::create());
            root->setName("root");
            Node* node = adder.make();
            ASSERT_NE(node, nullptr);
            node->setName("adder");
            root->addChild(node);
            Node* first = node;
            if (!sameParent) {
                first = Node::create();
                first->setName("first");
                root->addChild(first);
            }
            CountingSprite* child = CountingSprite::create(texture);
            child->setName("wanderer");
            child->setTag(9);
            first->addChild(child, 1);
            ASSERT_EQ(child->getParent(), first);
            root->onEnter();
            const int drawn = sameParent && !adder.drawsChildren ? 0 : 1;
            EXPECT_EQ(timesDrawn(root.get(), child), drawn);

            for (const auto& form : forms) {
                testing::internal::CaptureStdout();
                form(node, child);
                const std::string log = testing::internal::GetCapturedStdout();
                EXPECT_EQ(lines(log), 1u) << log;
                EXPECT_NE(log.find("'wanderer' (tag 9)"), std::string::npos) << log;
                EXPECT_NE(log.find(sameParent ? "'adder'" : "'first'"), std::string::npos) << log;
            }
            EXPECT_EQ(child->getParent(), first);
            EXPECT_EQ(occurrences(first, child), 1u);
            EXPECT_EQ(occurrences(node, child), sameParent ? 1u : 0u);
            EXPECT_EQ(child->getName(), "wanderer");
            EXPECT_EQ(child->getTag(), 9);
            EXPECT_EQ(child->getLocalZOrder(), 1);
            expectParentsAndChildrenAgree(root.get());
            EXPECT_EQ(timesDrawn(root.get(), child), drawn);

            first->removeAllChildren();
            EXPECT_EQ(child->getParent(), nullptr);
            EXPECT_FALSE(child->isRunning());
            EXPECT_EQ(occurrences(node, child), 0u);
            expectParentsAndChildrenAgree(root.get());
            EXPECT_EQ(timesDrawn(root.get(), child), 0);
            root->onExit();
        }
    }
}

// The rule holds for the batch node's own way in, which the label takes for its letters.
TEST_F(NodeParentTest, ASpriteThatHasAParentIsNotInsertedAsABatchDescendant) {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(texture, 0);
    Node* first = Node::create();
    first->setName("first");
    Sprite* sprite = Sprite::createWithTexture(texture);
    sprite->setName("letter");
    first->addChild(sprite);
    testing::internal::CaptureStdout();
    batch->insertDescendantWithoutQuad(sprite, 0, 3);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines(log), 1u) << log;
    EXPECT_NE(log.find("'letter'"), std::string::npos) << log;
    EXPECT_EQ(sprite->getParent(), first);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
    EXPECT_TRUE(batch->getDescendants().empty());
}

// A node whose removal is under way has left already: a call of that removal, or of a sibling's in
// a removal of all children, may put it back into its parent or move it to another, without a
// word, and it ends a child of that node once.
TEST_F(NodeParentTest, ANodeLeavingItsParentMayBePutBackOrMovedWithoutAWord) {
    struct Case {
        const char* name;
        bool intoOther;
        bool removeAll;
    };
    const Case cases[] = {
        {"put back by its own exit", false, false},
        {"moved by its own exit", true, false},
        {"put back by a later sibling's exit while all leave", false, true},
        {"moved by a later sibling's exit while all leave", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<Node> root(Node::create());
        Node* parent = Node::create();
        Node* other = Node::create();
        root->addChild(parent);
        root->addChild(other);
        Node* child = Node::create();
        Node* sibling = Node::create();
        parent->addChild(child);
        parent->addChild(sibling);
        root->onEnter();
        Node* target = c.intoOther ? other : parent;
        Node* mover = c.removeAll ? sibling : child;
        bool moved = false;
        mover->setOnExitCallback([&moved, target, child] {
            if (!moved) {
                moved = true;
                target->addChild(child);
            }
        });

        testing::internal::CaptureStdout();
        if (c.removeAll) {
            parent->removeAllChildren();
        } else {
            parent->removeChild(child);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(moved);
        EXPECT_EQ(child->getParent(), target);
        EXPECT_TRUE(child->isRunning());
        EXPECT_EQ(occurrences(parent, child), c.intoOther ? 0u : 1u);
        EXPECT_EQ(occurrences(other, child), c.intoOther ? 1u : 0u);
        expectParentsAndChildrenAgree(root.get());
        root->onExit();
    }
}

}  // namespace
}  // namespace engine
