/*
 * Tests the scene tree. It covers draw order by z-order and arrival, skipping of hidden subtrees,
 * caching of model-view products, the order of enter, exit and cleanup, and removal with and
 * without cleanup. It also covers removals made from inside exit callbacks, refusal of null and of
 * cycles, tags and names, path-pattern search, descriptions, reference counts, destruction order
 * and components. ProbeNode appends "kind:name" entries to the fixture's log on draws, lifecycle
 * calls and updates, and each test compares that log or the draw entries filtered from it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Component.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"

namespace engine {
namespace {

using test::ProbeNode;
using test::SceneFixture;
using Log = std::vector<std::string>;

class NodeTreeTest : public SceneFixture {
protected:
    // Visits the tree as the frame loop does and answers what drew, in order.
    Log drawOrder(Node* root) {
        log.clear();
        visit(root);
        Log drawn;
        for (const std::string& entry : log) {
            // rfind starting at position 0 matches only a prefix, and substr(5) drops the five
            // characters of "draw:".
            if (entry.rfind("draw:", 0) == 0) {
                drawn.push_back(entry.substr(5));
            }
        }
        return drawn;
    }

    // The root is visited with an identity model-view and no flags.
    void visit(Node* root) { root->visit(director->getRenderer(), Mat4::IDENTITY, 0); }

    Log log;
};

TEST_F(NodeTreeTest, ChildrenDrawInZOrderThenArrivalAroundTheirParent) {
    ProbeNode* parent = ProbeNode::create("parent", &log);
    parent->addChild(ProbeNode::create("a", &log), 0);
    parent->addChild(ProbeNode::create("b", &log), -1);
    ProbeNode* c = ProbeNode::create("c", &log);
    parent->addChild(c, 0);
    // b has z -1, so it draws before its parent. a and c both have z 0, so they draw after it in
    // the order they were added.
    EXPECT_EQ(drawOrder(parent), (Log{"b", "parent", "a", "c"}));

    // A re-order to the same z-order moves the child behind its equal-z siblings.
    Node* a = parent->getChildByName("a");
    parent->reorderChild(a, 0);
    EXPECT_EQ(drawOrder(parent), (Log{"b", "parent", "c", "a"}));

    // setLocalZOrder re-sorts through the parent.
    a->setLocalZOrder(-2);
    // a at -2 now sorts ahead of b at -1.
    EXPECT_EQ(drawOrder(parent), (Log{"a", "b", "parent", "c"}));
}

TEST_F(NodeTreeTest, InvisibleSubtreeIsNotVisited) {
    ProbeNode* root = ProbeNode::create("root", &log);
    ProbeNode* hidden = ProbeNode::create("hidden", &log);
    hidden->addChild(ProbeNode::create("underHidden", &log));
    root->addChild(hidden);
    root->addChild(ProbeNode::create("shown", &log));
    hidden->setVisible(false);
    // The hidden node and everything under it are skipped, and setVisible(true) puts them back in
    // their place.
    EXPECT_EQ(drawOrder(root), (Log{"root", "shown"}));
    hidden->setVisible(true);
    EXPECT_EQ(drawOrder(root), (Log{"root", "hidden", "underHidden", "shown"}));
}

TEST_F(NodeTreeTest, UnchangedSubtreeFormsNoModelViewProduct) {
    ProbeNode* root = ProbeNode::create("root");
    std::vector<ProbeNode*> nodes{root};
    for (int i = 0; i < 3; ++i) {
        ProbeNode* child = ProbeNode::create();
        child->setPosition(static_cast<float>(i), 1);
        root->addChild(child);
        nodes.push_back(child);
        ProbeNode* grandchild = ProbeNode::create();
        child->addChild(grandchild);
        nodes.push_back(grandchild);
    }
    auto products = [&] {
        int total = 0;
        for (ProbeNode* node : nodes) {
            total += node->localTransformReads;
            node->localTransformReads = 0;
        }
        return total;
    };

    // The first visit makes each of the 7 nodes (root, three children, three grandchildren) read
    // its local transform once.
    visit(root);
    EXPECT_EQ(products(), 7);
    // Nothing has changed, so no node recomputes.
    visit(root);
    EXPECT_EQ(products(), 0);

    // Moving one child recomputes that child and its subtree only; moving the root, all.
    nodes[3]->setPosition(5, 5);
    visit(root);
    EXPECT_EQ(products(), 2);
    root->setPosition(1, 1);
    visit(root);
    EXPECT_EQ(products(), 7);
    // The root at (1, 1) plus the second child at (5, 5) gives x = 6, which its grandchild at the
    // origin inherits. The first child at (0, 1) gives 1.
    EXPECT_EQ(nodes[3]->modelView().m[12], 6.0f);
    EXPECT_EQ(nodes[4]->modelView().m[12], 6.0f);
    EXPECT_EQ(nodes[1]->modelView().m[12], 1.0f);
}

TEST_F(NodeTreeTest, LifecycleCallsRunCallbackFirstThenChildren) {
    ProbeNode* parent = ProbeNode::create("parent", &log);
    ProbeNode* child = ProbeNode::create("child", &log);
    parent->addChild(child);
    bool parentRunningInChildCallback = true;
    child->setOnEnterCallback([&] {
        log.push_back("callback:child");
        parentRunningInChildCallback = parent->isRunning();
    });
    parent->setOnEnterCallback([&] { log.push_back("callback:parent"); });
    parent->setOnExitCallback([&] { log.push_back("exitCallback:parent"); });

    parent->onEnter();
    parent->onEnterTransitionDidFinish();
    // Each onEnter logs and runs its callback before entering the children. The "did finish"
    // notices come after every enter, parent first.
    EXPECT_EQ(log, (Log{"enter:parent", "callback:parent", "enter:child", "callback:child",
                        "entered:parent", "entered:child"}));
    // The parent is not yet marked running while its children enter.
    EXPECT_FALSE(parentRunningInChildCallback);
    EXPECT_TRUE(parent->isRunning());
    EXPECT_TRUE(child->isRunning());

    log.clear();
    parent->onExitTransitionDidStart();
    parent->onExit();
    // Unlike entering, the parent logs its exit and runs its callback before the child exits.
    EXPECT_EQ(log, (Log{"exiting:parent", "exiting:child", "exit:parent", "exitCallback:parent",
                        "exit:child"}));
    EXPECT_FALSE(parent->isRunning());
    parent->cleanup();
}

TEST_F(NodeTreeTest, ChildAddedToARunningNodeEntersBeforeAddChildReturns) {
    ProbeNode* parent = ProbeNode::create("parent", &log);
    parent->onEnter();
    ProbeNode* child = ProbeNode::create("child", &log);
    log.clear();
    parent->addChild(child);
    // addChild on a running parent calls the child's onEnter before it returns.
    EXPECT_EQ(log, Log{"enter:child"});
    EXPECT_TRUE(child->isRunning());

    // Once the parent's transition finished, a new child is told so too.
    parent->onEnterTransitionDidFinish();
    ProbeNode* late = ProbeNode::create("late", &log);
    log.clear();
    parent->addChild(late);
    // Once the parent's transition has finished, a new child also gets the "entered" call.
    EXPECT_EQ(log, (Log{"enter:late", "entered:late"}));

    // A node that is not running lets its new children wait.
    ProbeNode* idle = ProbeNode::create("idle", &log);
    log.clear();
    idle->addChild(ProbeNode::create("waiting", &log));
    EXPECT_TRUE(log.empty());
    parent->onExit();
    parent->cleanup();
}

TEST_F(NodeTreeTest, RemovalExitsTheChildAndCleansUpOnlyWhenAsked) {
    Scheduler* scheduler = director->getScheduler();
    ProbeNode* parent = ProbeNode::create("parent", &log);
    parent->onEnter();
    ProbeNode* kept = ProbeNode::create("kept", &log);
    ProbeNode* dropped = ProbeNode::create("dropped", &log);
    parent->addChild(kept);
    parent->addChild(dropped);
    kept->scheduleUpdate();
    dropped->scheduleUpdate();
    // Both are retained so they survive removal and can be added again.
    kept->retain();
    dropped->retain();

    log.clear();
    // Passing false skips cleanup, so kept logs its exits but no cleanup line.
    parent->removeChild(kept, false);
    parent->removeChild(dropped, true);
    EXPECT_EQ(log, (Log{"exiting:kept", "exit:kept", "exiting:dropped", "exit:dropped",
                        "cleanup:dropped"}));
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);

    // The kept child's update waits, paused, and runs again once it is back in a running tree.
    log.clear();
    scheduler->update(0.1f);
    EXPECT_TRUE(log.empty());
    parent->addChild(kept);
    parent->addChild(dropped);
    log.clear();
    scheduler->update(0.1f);
    // Only kept updates. dropped's cleanup took its update away, and adding it back does not
    // schedule it again.
    EXPECT_EQ(log, Log{"update:kept"});

    // Absent children, tags and names are ignored.
    parent->removeChild(ProbeNode::create());
    parent->removeChildByTag(12345);
    parent->removeChildByName("nobody");
    ProbeNode::create()->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 2u);

    kept->release();
    dropped->release();
    parent->onExit();
    parent->cleanup();
}

TEST_F(NodeTreeTest, SiblingRemovedFromAnExitCallbackIsSafe) {
    ProbeNode* parent = ProbeNode::create("parent", &log);
    ProbeNode* first = ProbeNode::create("first", &log);
    ProbeNode* second = ProbeNode::create("second", &log);
    ProbeNode* third = ProbeNode::create("third", &log);
    parent->addChild(first);
    parent->addChild(second);
    parent->addChild(third);
    parent->onEnter();
    // Leaving, the first child takes its sibling out of the tree.
    first->setOnExitCallback([&] { second->removeFromParent(); });

    log.clear();
    parent->removeAllChildren();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    int secondExits = 0;
    for (const std::string& entry : log) {
        secondExits += entry == "exit:second" ? 1 : 0;
    }
    // second exits exactly once, through first's callback, even though removeAllChildren had it
    // listed.
    EXPECT_EQ(secondExits, 1);

    // The same from a plain removeChild of the first child.
    ProbeNode* a = ProbeNode::create("a", &log);
    ProbeNode* b = ProbeNode::create("b", &log);
    parent->addChild(a);
    parent->addChild(b);
    a->setOnExitCallback([&] { b->removeFromParent(); });
    parent->removeChild(a);
    // Removing a leaves the parent empty, because a's exit callback took b out as well.
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->onExit();
}

TEST_F(NodeTreeTest, AddChildRefusesNullAndCycles) {
    Node* root = Node::create();
    Node* child = Node::create();
    root->addChild(child);
    root->addChild(nullptr);
    root->addChild(nullptr, 1, 2);
    // A node cannot be its own child, and adding root under its own child would make a cycle. Both
    // are refused and nothing moves.
    root->addChild(root);
    child->addChild(root);
    EXPECT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(child->getChildrenCount(), 0u);
    EXPECT_EQ(root->getParent(), nullptr);
}

TEST_F(NodeTreeTest, AddChildSetsTagOrNameButNotBoth) {
    Node* root = Node::create();
    Node* tagged = Node::create();
    tagged->setName("keeps");
    // The int form sets the tag and leaves the name, while the string form sets the name and
    // leaves the tag.
    root->addChild(tagged, 3, 42);
    Node* named = Node::create();
    named->setTag(7);
    root->addChild(named, 1, "named");
    EXPECT_EQ(root->getChildByTag(42), tagged);
    EXPECT_EQ(tagged->getName(), "keeps");
    EXPECT_EQ(tagged->getLocalZOrder(), 3);
    EXPECT_EQ(root->getChildByName("named"), named);
    EXPECT_EQ(named->getTag(), 7);
    EXPECT_EQ(root->getChildByName("none"), nullptr);
    EXPECT_EQ(root->getChildByTag(99), nullptr);
}

TEST_F(NodeTreeTest, EnumerateChildrenPatterns) {
    // root ─ alpha ─ beta ─ gamma
    //      │       └ echo
    //      └ beta ─ echo2
    //      └ ab
    Node* root = Node::create();
    auto add = [](Node* parent, const std::string& name) {
        Node* node = Node::create();
        node->setName(name);
        parent->addChild(node);
        return node;
    };
    Node* alpha = add(root, "alpha");
    Node* alphaBeta = add(alpha, "beta");
    add(alphaBeta, "gamma");
    add(alpha, "echo");
    Node* beta = add(root, "beta");
    add(beta, "echo2");
    add(root, "ab");

    const struct {
        const char* pattern;
        Log expected;
    } cases[] = {
        {"ab", {"ab"}},
        {"a", {}},
        {"beta", {"beta"}},
        {"//beta", {"beta", "beta"}},
        {"//e.*", {"echo", "echo2"}},
        {"alpha/beta", {"beta"}},
        {"alpha/beta/gamma", {"gamma"}},
        {"alpha/.*", {"beta", "echo"}},
        {"beta/..", {"beta"}},
        {"echo2/..", {"echo2"}},
        {"gamma/..", {}},
        {"//gamma", {"gamma"}},
        {"a.*", {"alpha", "ab"}},
        {"nobody", {}},
        {"//[unclosed", {}},
        {"(", {}},
    };
    // Without a leading "//" only root's children are tried, and a pattern must match the whole
    // name, so "a" finds nothing. With "//" every depth is searched. Regexes that do not compile
    // match nothing.
    for (const auto& c : cases) {
        Log found;
        root->enumerateChildren(c.pattern, [&](Node* node) {
            found.push_back(node->getName());
            return false;
        });
        EXPECT_EQ(found, c.expected) << c.pattern;
    }

    // Returning true stops the whole walk.
    for (const char* pattern : {"//.*", ".*"}) {
        int calls = 0;
        root->enumerateChildren(pattern, [&](Node*) {
            ++calls;
            return true;
        });
        EXPECT_EQ(calls, 1) << pattern;
    }
}

TEST_F(NodeTreeTest, DescriptionsTable) {
    Node* node = Node::create();
    node->setTag(7);
    Scene* scene = Scene::create();
    scene->setTag(7);
    Layer* layer = Layer::create();
    layer->setTag(7);
    LayerColor* layerColor = LayerColor::create(Color4B::RED);
    layerColor->setTag(7);
    EXPECT_EQ(node->getDescription(), "<Node | Tag = 7");
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 7>");
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 7>");
    EXPECT_EQ(layerColor->getDescription(), "<LayerColor | Tag = 7>");
}

TEST_F(NodeTreeTest, ParentAndUserObjectReferencesAreBalanced) {
    Node* parent = Node::create();
    Node* child = Node::create();
    // Counting from the value before the call leaves the autorelease reference from create out of
    // the comparison.
    const unsigned int before = child->getReferenceCount();
    parent->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), before + 1);
    parent->removeChild(child);
    EXPECT_EQ(child->getReferenceCount(), before);

    Node* object = Node::create();
    parent->setUserObject(object);
    // Setting the same object twice adds only one reference.
    parent->setUserObject(object);
    EXPECT_EQ(object->getReferenceCount(), before + 1);
    parent->setUserObject(nullptr);
    EXPECT_EQ(object->getReferenceCount(), before);
}

// Records what the container tells it.
class ProbeComponent : public Component {
public:
    ProbeComponent(const std::string& name, Log* log) : _log(log) { setName(name); }
    void onEnter() override { _log->push_back("enter:" + getName()); }
    void onExit() override { _log->push_back("exit:" + getName()); }
    void update(float) override { _log->push_back("update:" + getName()); }

private:
    Log* _log;
};

// Runs a check when it dies.
class DeathCheck : public Ref {
public:
    explicit DeathCheck(std::function<void()> check) : _check(std::move(check)) {}
    ~DeathCheck() override { _check(); }

private:
    std::function<void()> _check;
};

TEST_F(NodeTreeTest, ANodesEndLetsGoOfItsUserObjectBeforeItsChildrenAndComponents) {
    ProbeNode* node = ProbeNode::create("node", &log);
    const RefPtr<ProbeNode> child(ProbeNode::create("child", &log));
    node->addChild(child.get());
    auto* component = new ProbeComponent("part", &log);
    node->addComponent(component);
    // Releasing the creation reference leaves the node's reference as the one that keeps the
    // component.
    component->release();
    auto* userObject = new DeathCheck([&] {
        log.push_back(std::string("user object; child ") +
                      (child->getParent() == node ? "attached" : "orphaned"));
    });
    node->setUserObject(userObject);
    userObject->release();

    node->retain();
    // After the retain and the pool clear, the node's count is 1, so the release below destroys it
    // on the spot.
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    log.clear();
    node->release();
    // The user object dies while the child is still attached, then the component gets its exit.
    // The RefPtr keeps the child alive, but without a parent.
    EXPECT_EQ(log, (Log{"user object; child attached", "exit:part"}));
    EXPECT_EQ(child->getParent(), nullptr);
}

TEST_F(NodeTreeTest, ComponentsJoinLeaveAndFollowTheNodesUpdate) {
    ProbeNode* node = ProbeNode::create("node", &log);
    auto* first = new ProbeComponent("first", &log);
    auto* clash = new ProbeComponent("first", &log);
    auto* other = new ProbeComponent("other", &log);

    // Nothing is held yet, so removing by name fails.
    EXPECT_FALSE(node->removeComponent("first"));
    EXPECT_TRUE(node->addComponent(first));
    // A second component with a name already held is refused and gets no owner.
    EXPECT_FALSE(node->addComponent(clash));
    EXPECT_FALSE(node->addComponent(nullptr));
    EXPECT_EQ(first->getOwner(), node);
    EXPECT_EQ(clash->getOwner(), nullptr);

    node->update(0.5f);
    // The component entered when it was added, and the node's own update runs before the
    // component's.
    EXPECT_EQ(log, (Log{"enter:first", "update:node", "update:first"}));

    // Removing a component that is not held is reported as done.
    EXPECT_TRUE(node->removeComponent(other));
    EXPECT_TRUE(node->removeComponent(first));
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_EQ(log.back(), "exit:first");
    // After its removal the name is no longer found.
    EXPECT_FALSE(node->removeComponent("first"));

    // Taking every component away also ends the node's per-frame update.
    node->onEnter();
    log.clear();
    node->scheduleUpdate();
    node->addComponent(other);
    node->removeAllComponents();
    EXPECT_EQ(other->getOwner(), nullptr);
    log.clear();
    director->getScheduler()->update(0.1f);
    EXPECT_TRUE(log.empty());
    node->onExit();

    // The test still holds each component's creation reference, the refused one included.
    first->release();
    clash->release();
    other->release();
}

}  // namespace
}  // namespace engine
