// Node callbacks and overrides that undo their caller: a child that leaves during its own visit,
// a draw that resets the Director or lets the notification node go, lifecycle calls that remove
// the node they run on, callbacks that replace themselves.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/CallFunc.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "tests/scene/SceneTestSupport.h"

namespace engine {
namespace {

using test::ProbeNode;
using test::SceneFixture;
using Log = std::vector<std::string>;

// A probe node whose draw and cleanup end by running a hook, and which writes "gone:<name>"
// into the log when it is destroyed.
class HookNode : public ProbeNode {
public:
    static HookNode* create(const std::string& name, Log* log) {
        auto* node = new HookNode(log);
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }

    ~HookNode() override { _ownLog->push_back("gone:" + _name); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        ProbeNode::draw(renderer, transform, flags);
        if (queuesCommand) {
            _command.init(_globalZOrder, transform, flags);
            _command.func = [this] { _ownLog->push_back("render:" + _name); };
            renderer->addCommand(&_command);
        }
        run(onDraw);
    }
    void cleanup() override {
        ProbeNode::cleanup();
        run(onCleanup);
    }
    // The hooks of a subclass that works before the base's entry calls, or around its exit. Each
    // call is heard when it comes, before the subclass's own work.
    void onEnter() override {
        hear("enter", beforeEnter);
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        hear("entered", beforeTransitionFinished);
        Node::onEnterTransitionDidFinish();
    }
    void onExit() override {
        hear("exit", beforeExit);
        Node::onExit();
        run(afterExit);
    }

    std::function<void()> onDraw;
    std::function<void()> onCleanup;
    std::function<void()> beforeEnter;
    std::function<void()> beforeTransitionFinished;
    std::function<void()> beforeExit;
    std::function<void()> afterExit;
    // Whether the draw queues a command, which writes "render:<name>" when it is rendered.
    bool queuesCommand = false;

private:
    explicit HookNode(Log* log) : ProbeNode(log), _ownLog(log) {}

    // A copy runs: the hook may replace or clear itself.
    static void run(const std::function<void()>& hook) {
        if (hook) {
            const std::function<void()> copy = hook;
            copy();
        }
    }
    void hear(const char* what, const std::function<void()>& before) {
        _ownLog->push_back(std::string(what) + ":" + _name);
        run(before);
    }

    Log* _ownLog;
    CustomCommand _command{this};
};

// A node that writes each lifecycle call into the log, "<call>:<name>" as a probe node does, and
// "gone:<name>" when it is destroyed, and whose override of one of them does not call the base's.
class BaseSkippingNode : public Node {
public:
    enum class Skips {
        OnEnter,
        OnEnterTransitionDidFinish,
        OnExitTransitionDidStart,
        OnExit,
        Cleanup
    };

    static BaseSkippingNode* create(Skips skips, const std::string& name, Log* log) {
        auto* node = new BaseSkippingNode(skips, log);
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }

    ~BaseSkippingNode() override { record("gone"); }

    void onEnter() override {
        hear("enter", Skips::OnEnter, [this] { Node::onEnter(); });
    }
    void onEnterTransitionDidFinish() override {
        hear("entered", Skips::OnEnterTransitionDidFinish,
             [this] { Node::onEnterTransitionDidFinish(); });
    }
    void onExitTransitionDidStart() override {
        hear("exiting", Skips::OnExitTransitionDidStart,
             [this] { Node::onExitTransitionDidStart(); });
    }
    void onExit() override {
        hear("exit", Skips::OnExit, [this] { Node::onExit(); });
    }
    void cleanup() override {
        hear("cleanup", Skips::Cleanup, [this] { Node::cleanup(); });
    }

private:
    BaseSkippingNode(Skips skips, Log* log) : _skips(skips), _log(log) {}

    void record(const char* what) { _log->push_back(std::string(what) + ":" + _name); }
    // Records the call, then makes the base's unless it is the one this node skips.
    template <class Base>
    void hear(const char* what, Skips call, Base base) {
        record(what);
        if (_skips != call) {
            base();
        }
    }

    const Skips _skips;
    Log* const _log;
};

// How many entries of the log read "<what>:<name>".
int count(const Log& log, const std::string& what, const std::string& name) {
    return static_cast<int>(std::count(log.begin(), log.end(), what + ":" + name));
}

// The names in the log's entries that start with "<what>:", in order.
Log entries(const Log& log, const std::string& what) {
    Log names;
    const std::string prefix = what + ":";
    for (const std::string& entry : log) {
        if (entry.rfind(prefix, 0) == 0) {
            names.push_back(entry.substr(prefix.size()));
        }
    }
    return names;
}

// Whether no entry "<what>:" of the log comes after its first "gone:" entry: nothing was drawn
// or rendered once a node had gone.
bool noneAfterTheFirstGone(const Log& log, const std::string& what) {
    const std::string prefix = what + ":";
    const auto firstGone = std::find_if(
        log.begin(), log.end(), [](const std::string& e) { return e.rfind("gone:", 0) == 0; });
    return std::none_of(firstGone, log.end(),
                        [&prefix](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

// Writes "gone:<name>" into the log when it is destroyed: given to a node as its user object, it
// says when the node went, whatever the node's class.
class GoneMark : public Ref {
public:
    GoneMark(std::string name, Log* log) : _name(std::move(name)), _log(log) {}
    ~GoneMark() override { _log->push_back("gone:" + _name); }

private:
    const std::string _name;
    Log* const _log;
};

// Marks node so that it writes "gone:<name>" into the log when it goes.
void markGone(Node* node, const std::string& name, Log* log) {
    auto* mark = new GoneMark(name, log);
    node->setUserObject(mark);
    mark->release();
}

class NodeCallbackTest : public SceneFixture {
protected:
    void visit(Node* root) { root->visit(director->getRenderer(), Mat4::IDENTITY, 0); }

    // Only the scene graph (and the test's own handles) hold the nodes from here on.
    static void drainPool() { ReleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    Log log;
};

TEST_F(NodeCallbackTest, ANodeThatLeavesDuringItsOwnDrawFinishesItsVisitAndGoesAfterIt) {
    // root → parent → (leaving → grandchild, after); root → uncle. Leaving's draw takes a part of
    // the tree out; that part is only held by the tree.
    struct Case {
        const char* name;
        std::function<void(Node* leaving)> leave;
        Log drawn;
        Log gone;
        Log drawnNextTime;
    };
    const std::vector<Case> cases = {
        {"the node removes itself",
         [](Node* leaving) { leaving->removeFromParent(); },
         {"root", "parent", "leaving", "grandchild", "after", "uncle"},
         {"grandchild", "leaving"},
         {"root", "parent", "after", "uncle"}},
        {"its parent removes every child",
         [](Node* leaving) { leaving->getParent()->removeAllChildren(); },
         {"root", "parent", "leaving", "grandchild", "uncle"},
         {"after", "grandchild", "leaving"},
         {"root", "parent", "uncle"}},
        {"its parent leaves the root",
         [](Node* leaving) { leaving->getParent()->removeFromParent(); },
         {"root", "parent", "leaving", "grandchild", "after", "uncle"},
         {"after", "grandchild", "leaving", "parent"},
         {"root", "uncle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const RefPtr<HookNode> root(HookNode::create("root", &log));
        HookNode* parent = HookNode::create("parent", &log);
        HookNode* leaving = HookNode::create("leaving", &log);
        leaving->addChild(HookNode::create("grandchild", &log));
        parent->addChild(leaving);
        parent->addChild(HookNode::create("after", &log));
        root->addChild(parent);
        root->addChild(HookNode::create("uncle", &log));
        leaving->onDraw = [&c, leaving] { c.leave(leaving); };
        drainPool();

        visit(root.get());
        // The siblings after the removed node are still drawn in this frame, and nothing that
        // left is destroyed before the visit is over.
        EXPECT_EQ(entries(log, "draw"), c.drawn);
        Log gone = entries(log, "gone");
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(gone, c.gone);
        EXPECT_TRUE(noneAfterTheFirstGone(log, "draw"));

        log.clear();
        visit(root.get());
        EXPECT_EQ(entries(log, "draw"), c.drawnNextTime);
    }
}

// A draw that resets or restarts the Director: the scene is let go at once, and the frame still
// draws it to the end; it goes once the frame is over.
TEST_F(NodeCallbackTest, ADrawThatResetsOrRestartsTheDirectorLetsTheFrameFinishFirst) {
    struct Case {
        const char* name;
        std::function<void(Director*)> call;
        bool textureCacheAfter;
    };
    const std::vector<Case> cases = {
        {"restart", [](Director* d) { d->restart(); }, true},
        {"reset", [](Director* d) { d->reset(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Scene* scene = Scene::create();
        HookNode* drawing = HookNode::create("drawing", &log);
        drawing->addChild(HookNode::create("child", &log));
        scene->addChild(drawing);
        scene->addChild(HookNode::create("after", &log));
        Director* const asked = director;
        drawing->onDraw = [&c, asked] { c.call(asked); };
        director->runFirstScene(scene);
        drainPool();

        director->mainLoop();
        // The child drawn after the node's own draw, and the node's sibling, are drawn in this
        // frame, and nothing goes before the last of them is drawn.
        EXPECT_EQ(entries(log, "draw"), (Log{"drawing", "child", "after"}));
        EXPECT_TRUE(noneAfterTheFirstGone(log, "draw"));
        EXPECT_EQ(director->getRunningScene(), nullptr);
        EXPECT_EQ(count(log, "exit", "drawing"), 1);
        EXPECT_EQ(count(log, "cleanup", "drawing"), 1);
        Log gone = entries(log, "gone");
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(gone, (Log{"after", "child", "drawing"}));
        EXPECT_EQ(director->getTextureCache() != nullptr, c.textureCacheAfter);
        EXPECT_EQ(Director::getExistingInstance(), asked);

        log.clear();
        director->mainLoop();
        EXPECT_TRUE(log.empty());
    }
}

// A draw that replaces the scene and draws a frame at once: the inner frame switches scenes, and
// the outer one finishes its visit of the scene it let go before that scene goes.
TEST_F(NodeCallbackTest, ADrawThatSwitchesScenesInAFrameOfItsOwnFinishesItsVisit) {
    Scene* scene = Scene::create();
    HookNode* drawing = HookNode::create("drawing", &log);
    drawing->addChild(HookNode::create("child", &log));
    scene->addChild(drawing);
    const RefPtr<Scene> next(Scene::create());
    next->addChild(HookNode::create("next", &log));
    director->runFirstScene(scene);
    director->drawFrame();
    drawing->onDraw = [this, drawing, &next] {
        drawing->onDraw = nullptr;
        director->replaceScene(next.get());
        director->drawFrame();
    };
    drainPool();

    log.clear();
    director->drawFrame();
    EXPECT_EQ(entries(log, "draw"), (Log{"drawing", "next", "child"}));
    EXPECT_EQ(director->getRunningScene(), next.get());
    // The scene switched out goes with the frame's autorelease pool.
    drainPool();
    Log gone = entries(log, "gone");
    std::sort(gone.begin(), gone.end());
    EXPECT_EQ(gone, (Log{"child", "drawing"}));
    EXPECT_TRUE(noneAfterTheFirstGone(log, "draw"));
}

// A visit made by an update queues the running scene's drawing for the frame's render; the same
// frame's switch then takes the scene out of use, and it goes once the render is over.
TEST_F(NodeCallbackTest, ASceneSwitchedOutAfterAnUpdateQueuedItsDrawingGoesOnceItIsRendered) {
    Scene* scene = Scene::create();
    HookNode* node = HookNode::create("node", &log);
    node->queuesCommand = true;
    scene->addChild(node);
    const RefPtr<Scene> next(Scene::create());
    director->runFirstScene(scene);
    director->drawFrame();
    node->runAction(CallFunc::create([this, scene, &next] {
        scene->visit();
        director->replaceScene(next.get());
    }));
    drainPool();

    log.clear();
    director->drawFrame();
    drainPool();
    EXPECT_EQ(director->getRunningScene(), next.get());
    EXPECT_EQ(log, (Log{"draw:node", "exiting:node", "exit:node", "cleanup:node", "render:node",
                        "gone:node"}));
}

// The same with a node taken out of the tree after the visit, by the same update: no visit is
// under way then, but its commands are queued, and it goes once the render is over.
TEST_F(NodeCallbackTest, ANodeTakenOutAfterAnUpdateQueuedItsDrawingGoesOnceItIsRendered) {
    Scene* scene = Scene::create();
    Node* layer = Node::create();
    HookNode* node = HookNode::create("node", &log);
    node->queuesCommand = true;
    layer->addChild(node);
    scene->addChild(layer);
    director->runFirstScene(scene);
    director->drawFrame();
    node->runAction(CallFunc::create([scene, layer] {
        scene->visit();
        layer->removeFromParent();
    }));
    drainPool();

    log.clear();
    director->drawFrame();
    drainPool();
    EXPECT_EQ(log, (Log{"draw:node", "exiting:node", "exit:node", "cleanup:node", "render:node",
                        "gone:node"}));
}

// The notification node is in no children vector: the Director holds it through its visit, in
// which it may let itself go.
TEST_F(NodeCallbackTest, ANotificationNodeThatLetsItselfGoInItsDrawFinishesItsVisit) {
    HookNode* note = HookNode::create("note", &log);
    note->addChild(HookNode::create("child", &log));
    director->setNotificationNode(note);
    note->onDraw = [this] { director->setNotificationNode(nullptr); };
    drainPool();

    director->drawFrame();
    EXPECT_EQ(entries(log, "draw"), (Log{"note", "child"}));
    EXPECT_EQ(director->getNotificationNode(), nullptr);
    // It goes once its visit is over, with its child.
    EXPECT_EQ(entries(log, "gone"), (Log{"note", "child"}));
}

// A node that leaves the tree in its draw, after it queued its command, is kept until the render
// that draws the command is over, in a scene's camera pass as under the notification node.
TEST_F(NodeCallbackTest, ANodeThatLeavesInItsDrawAfterQueueingGoesOnceItsCommandIsRendered) {
    struct Case {
        const char* name;
        bool notificationNode;
        std::function<void(Node* leaving)> leave;
        Log rendered;
        Log gone;
    };
    const std::vector<Case> cases = {
        {"removes itself from a scene",
         false,
         [](Node* leaving) { leaving->removeFromParent(); },
         {"leaving", "after"},
         {"leaving"}},
        {"its parent removes every child of a scene",
         false,
         [](Node* leaving) { leaving->getParent()->removeAllChildren(); },
         {"leaving"},
         {"after", "leaving"}},
        {"removes itself from the notification node",
         true,
         [](Node* leaving) { leaving->removeFromParent(); },
         {"leaving", "after"},
         {"leaving"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const RefPtr<HookNode> parent(HookNode::create("parent", &log));
        HookNode* leaving = HookNode::create("leaving", &log);
        HookNode* after = HookNode::create("after", &log);
        for (HookNode* child : {leaving, after}) {
            child->queuesCommand = true;
            parent->addChild(child);
        }
        leaving->onDraw = [leaving, &c] {
            leaving->onDraw = nullptr;
            c.leave(leaving);
        };
        if (c.notificationNode) {
            director->setNotificationNode(parent.get());
        } else {
            Scene* scene = Scene::create();
            scene->addChild(parent.get());
            director->runFirstScene(scene);
        }
        drainPool();

        director->drawFrame();
        EXPECT_EQ(entries(log, "render"), c.rendered);
        Log gone = entries(log, "gone");
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(gone, c.gone);
        EXPECT_TRUE(noneAfterTheFirstGone(log, "render"));
        director->setNotificationNode(nullptr);
        director->reset();
    }
}

// A node visited on its own whose draw lets go of it: it leaves the tree, where the tree held it
// alone, or it has no parent and its last holder lets go of it, as a render texture's draw visits
// an off-screen scene that the game holds alone. Outside any visit or from another node's draw,
// whether or not it has children and queued a command, its visit finishes with it, and it goes
// once the visit is over, or once its command is rendered.
TEST_F(NodeCallbackTest, ANodeVisitedOnItsOwnThatItsDrawLetsGoOfGoesOnceItsVisitIsOver) {
    for (const bool leavesTheTree : {true, false}) {
        for (const bool inAnotherVisit : {false, true}) {
            for (const bool withChild : {false, true}) {
                for (const bool queues : {false, true}) {
                    SCOPED_TRACE(std::string(leavesTheTree ? "leaves the tree" : "let go of") +
                                 (inAnotherVisit ? ", inside another visit" : ", on its own") +
                                 (withChild ? ", with a child" : ", without children") +
                                 (queues ? ", queues a command" : ", queues nothing"));
                    log.clear();
                    const RefPtr<HookNode> root(HookNode::create("root", &log));
                    // The game's only handle on a node without a parent.
                    RefPtr<HookNode> game(HookNode::create("node", &log));
                    HookNode* node = game.get();
                    if (withChild) {
                        node->addChild(HookNode::create("child", &log));
                    }
                    node->queuesCommand = queues;
                    if (leavesTheTree) {
                        root->addChild(node);
                        game.reset();
                        node->onDraw = [node] { node->removeFromParent(); };
                    } else {
                        node->onDraw = [&game] { game.reset(); };
                    }
                    const RefPtr<HookNode> outer(HookNode::create("outer", &log));
                    outer->onDraw = [node] { node->visit(); };
                    drainPool();

                    if (inAnotherVisit) {
                        visit(outer.get());
                    } else {
                        node->visit();
                    }
                    EXPECT_EQ(root->getChildrenCount(), 0u);
                    Log drawn = inAnotherVisit ? Log{"outer", "node"} : Log{"node"};
                    if (withChild) {
                        drawn.push_back("child");
                    }
                    EXPECT_EQ(entries(log, "draw"), drawn);
                    EXPECT_EQ(count(log, "gone", "node"), queues ? 0 : 1);
                    director->getRenderer()->render();
                    EXPECT_EQ(count(log, "render", "node"), queues ? 1 : 0);
                    EXPECT_EQ(count(log, "gone", "node"), 1);
                    EXPECT_TRUE(noneAfterTheFirstGone(log, "draw"));
                    EXPECT_TRUE(noneAfterTheFirstGone(log, "render"));
                }
            }
        }
    }
}

TEST_F(NodeCallbackTest, ANodeThatRemovesEarlierChildrenInItsDrawStillVisitsTheRest) {
    const RefPtr<HookNode> root(HookNode::create("root", &log));
    root->addChild(HookNode::create("behind", &log), -1);
    root->addChild(HookNode::create("front", &log), 1);
    root->addChild(HookNode::create("frontmost", &log), 2);
    root->onDraw = [&root] { root->removeChildByName("behind"); };
    drainPool();
    visit(root.get());
    EXPECT_EQ(entries(log, "draw"), (Log{"behind", "root", "front", "frontmost"}));
    EXPECT_EQ(entries(log, "gone"), Log{"behind"});
}

// The exit calls of a child removed by its parent, and the cleanup, may ask for the same removal
// again; the child still leaves once, and its siblings all leave.
TEST_F(NodeCallbackTest, AChildWhoseExitRemovesItAgainLeavesOnceAndNoSiblingIsSkipped) {
    struct Hook {
        const char* name;
        std::function<void(HookNode* node, std::function<void()> hook)> set;
    };
    const std::vector<Hook> hooks = {
        {"exit callback", [](HookNode* node, auto hook) { node->setOnExitCallback(hook); }},
        {"exit-transition callback",
         [](HookNode* node, auto hook) { node->setOnExitTransitionDidStartCallback(hook); }},
        {"cleanup", [](HookNode* node, auto hook) { node->onCleanup = hook; }},
    };
    for (const Hook& hook : hooks) {
        for (const bool removeAll : {true, false}) {
            SCOPED_TRACE(std::string(hook.name) + (removeAll ? ", remove all" : ", remove one"));
            log.clear();
            const RefPtr<HookNode> parent(HookNode::create("parent", &log));
            HookNode* a = HookNode::create("a", &log);
            const RefPtr<HookNode> b(HookNode::create("b", &log));
            const RefPtr<HookNode> c(HookNode::create("c", &log));
            parent->addChild(a);
            parent->addChild(b.get());
            parent->addChild(c.get());
            parent->onEnter();
            hook.set(a, [a] { a->removeFromParent(); });
            drainPool();

            const RefPtr<HookNode> heldA(a);
            log.clear();
            if (removeAll) {
                parent->removeAllChildren();
            } else {
                parent->removeChild(a);
            }
            EXPECT_EQ(count(log, "exit", "a"), 1);
            EXPECT_EQ(a->getParent(), nullptr);
            EXPECT_FALSE(a->isRunning());
            for (HookNode* sibling : {b.get(), c.get()}) {
                const std::string name = sibling->getName();
                const int expected = removeAll ? 1 : 0;
                EXPECT_EQ(count(log, "exiting", name), expected) << name;
                EXPECT_EQ(count(log, "exit", name), expected) << name;
                EXPECT_EQ(count(log, "cleanup", name), expected) << name;
                EXPECT_EQ(sibling->getParent(), removeAll ? nullptr : parent.get()) << name;
                EXPECT_EQ(sibling->isRunning(), !removeAll) << name;
            }
            EXPECT_EQ(parent->getChildrenCount(), removeAll ? 0u : 2u);
            parent->onExit();
        }
    }
}

TEST_F(NodeCallbackTest, ChildrenAddedWhileAllAreRemovedStayAndThoseTakenOutLeaveOnce) {
    const RefPtr<HookNode> parent(HookNode::create("parent", &log));
    HookNode* a = HookNode::create("a", &log);
    HookNode* b = HookNode::create("b", &log);
    parent->addChild(a);
    parent->addChild(b);
    parent->onEnter();
    HookNode* late = HookNode::create("late", &log);
    // a takes its sibling out and puts a new child in.
    a->setOnExitCallback([&] {
        b->removeFromParent();
        parent->addChild(late);
    });
    log.clear();
    parent->removeAllChildren();
    EXPECT_EQ(count(log, "exit", "a"), 1);
    EXPECT_EQ(count(log, "exit", "b"), 1);
    EXPECT_EQ(count(log, "cleanup", "b"), 1);
    EXPECT_EQ(b->getParent(), nullptr);
    ASSERT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildren().at(0), late);
    EXPECT_EQ(late->getParent(), parent.get());
    EXPECT_TRUE(late->isRunning());
    parent->onExit();
    parent->cleanup();
}

// A walk over a parent's children (a lifecycle call, cleanup, the visit) gives every child it
// began with that is still a child at its turn exactly one call, and a child added meanwhile
// none, whatever the second child's own call does to the children: puts itself back, moves
// itself or a sibling to another z-order (the vector sorted again at once), removes a sibling or
// adds one. Calls that the change itself makes (an exit on removal, an entry on addition) are
// not the walk's and are left out of the count.
TEST_F(NodeCallbackTest, AWalkCallsEachChildItBeganWithOnceWhateverTheCallsChange) {
    using Hook = std::function<void()>;
    struct Walk {
        const char* name;
        const char* entry;
        bool parentRunning;
        std::function<void(HookNode* node, Hook hook)> set;
        std::function<void(Node* parent)> run;
    };
    const std::vector<Walk> walks = {
        {"onEnter", "enter", false, [](HookNode* n, Hook h) { n->setOnEnterCallback(h); },
         [](Node* p) { p->onEnter(); }},
        {"onEnterTransitionDidFinish", "entered", true,
         [](HookNode* n, Hook h) { n->setOnEnterTransitionDidFinishCallback(h); },
         [](Node* p) { p->onEnterTransitionDidFinish(); }},
        {"onExitTransitionDidStart", "exiting", true,
         [](HookNode* n, Hook h) { n->setOnExitTransitionDidStartCallback(h); },
         [](Node* p) { p->onExitTransitionDidStart(); }},
        {"onExit", "exit", true, [](HookNode* n, Hook h) { n->setOnExitCallback(h); },
         [](Node* p) { p->onExit(); }},
        {"cleanup", "cleanup", false, [](HookNode* n, Hook h) { n->onCleanup = h; },
         [](Node* p) { p->cleanup(); }},
        {"draw", "draw", false, [](HookNode* n, Hook h) { n->onDraw = h; },
         [this](Node* p) { visit(p); }},
    };
    // Made by b during its own call, with the parent's children a, b, c, d (all of z-order 0)
    // and e not yet a child.
    struct Change {
        const char* name;
        std::function<void(Node* parent, Node* b, Node* c, Node* d, Node* e)> make;
        bool cStaysAChild;
    };
    const std::vector<Change> changes = {
        {"puts itself back",
         [](Node* p, Node* b, Node*, Node*, Node*) {
             b->removeFromParentAndCleanup(false);
             p->addChild(b);
         },
         true},
        {"moves itself to the front",
         [](Node* p, Node* b, Node*, Node*, Node*) {
             b->setLocalZOrder(-1);
             p->sortAllChildren();
         },
         true},
        {"moves itself to the back",
         [](Node* p, Node* b, Node*, Node*, Node*) {
             b->setLocalZOrder(1);
             p->sortAllChildren();
         },
         true},
        {"moves a later sibling to the front",
         [](Node* p, Node*, Node*, Node* d, Node*) {
             d->setLocalZOrder(-1);
             p->sortAllChildren();
         },
         true},
        {"removes a later sibling",
         [](Node* p, Node*, Node* c, Node*, Node*) { p->removeChild(c, false); }, false},
        {"adds a sibling", [](Node* p, Node*, Node*, Node*, Node* e) { p->addChild(e); }, true},
    };
    const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
    for (const Walk& walk : walks) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(walk.name) + ": b " + change.name);
            log.clear();
            const RefPtr<HookNode> parent(HookNode::create("parent", &log));
            std::vector<RefPtr<HookNode>> nodes;
            for (const std::string& name : names) {
                nodes.emplace_back(HookNode::create(name, &log));
            }
            HookNode* b = nodes[1].get();
            for (std::size_t i = 0; i < 4; ++i) {
                parent->addChild(nodes[i].get());
            }
            if (walk.parentRunning) {
                parent->onEnter();
                parent->onEnterTransitionDidFinish();
            }
            // The calls the change makes itself, per node.
            std::vector<int> callsOfTheChange(names.size(), 0);
            bool changed = false;
            walk.set(b, [&] {
                if (changed) {
                    return;
                }
                changed = true;
                std::vector<int> before;
                for (const std::string& name : names) {
                    before.push_back(count(log, walk.entry, name));
                }
                change.make(parent.get(), b, nodes[2].get(), nodes[3].get(), nodes[4].get());
                for (std::size_t i = 0; i < names.size(); ++i) {
                    callsOfTheChange[i] = count(log, walk.entry, names[i]) - before[i];
                }
            });
            log.clear();
            walk.run(parent.get());

            ASSERT_TRUE(changed);
            for (std::size_t i = 0; i < names.size(); ++i) {
                const bool present = i < 4 && (names[i] != "c" || change.cStaysAChild);
                EXPECT_EQ(count(log, walk.entry, names[i]) - callsOfTheChange[i], present ? 1 : 0)
                    << names[i];
            }
            // Every child, the one added during the walk too, runs exactly when its parent does.
            for (std::size_t i = 0; i < names.size(); ++i) {
                const bool child = nodes[i]->getParent() == parent.get();
                if (i < 4) {
                    EXPECT_EQ(child, names[i] != "c" || change.cStaysAChild) << names[i];
                }
                if (child &&
                    (walk.entry == std::string("enter") || walk.entry == std::string("exit"))) {
                    EXPECT_EQ(nodes[i]->isRunning(), parent->isRunning()) << names[i];
                }
            }
            if (parent->isRunning()) {
                parent->onExit();
            }
            parent->cleanup();
            for (const RefPtr<HookNode>& node : nodes) {
                if (node->isRunning()) {
                    node->onExit();
                }
            }
        }
    }
}

// The first entry of the log in which a node is told a lifecycle call out of turn: onEnter while
// it has entered, onExit while it has not, the transition finished twice in one entry, or the exit
// transition started while it is out, or again in one entry other than by the removal that exits
// it next. "" when every call came in turn.
std::string firstCallOutOfTurn(const Log& log) {
    struct Told {
        bool entered = false;
        bool finished = false;
        bool exiting = false;
        bool exitsNext = false;
    };
    std::map<std::string, Told> told;
    for (const std::string& entry : log) {
        const std::size_t colon = entry.find(':');
        const std::string what = entry.substr(0, colon);
        if (what != "enter" && what != "exit" && what != "entered" && what != "exiting") {
            continue;
        }
        Told& node = told[entry.substr(colon + 1)];
        bool inTurn = !node.exitsNext || what == "exit";
        node.exitsNext = false;
        if (what == "enter") {
            inTurn = inTurn && !node.entered;
            node = Told{true, false, false, false};
        } else if (what == "exit") {
            inTurn = inTurn && node.entered;
            node.entered = false;
        } else if (what == "entered") {
            inTurn = inTurn && node.entered && !node.finished;
            node.finished = true;
        } else {
            inTurn = inTurn && node.entered;
            node.exitsNext = node.exiting;
            node.exiting = true;
        }
        if (!inTurn) {
            return entry;
        }
    }
    for (const auto& node : told) {
        if (node.second.exitsNext) {
            return "exiting:" + node.first;
        }
    }
    return "";
}

// While a lifecycle walk goes over a parent's children a, b and c, b's own call moves one of them
// (a, told already; b itself; c, not yet told): takes it out and puts it back, moves it through
// another running parent and back, or moves it to another parent, running or not. Each node is
// still told every call in turn (onEnter and onExit alternate, and no call comes twice in one
// entry), each child ends running exactly when its parent does, and cleanup reaches each node
// once at most: a walk never tells a child what it has been told meanwhile.
TEST_F(NodeCallbackTest, AChildMovedDuringALifecycleWalkIsToldEachCallInTurn) {
    using Hook = std::function<void()>;
    struct Walk {
        const char* name;
        // Brings the stage and the parent to where the walk starts.
        std::function<void(Node* stage, Node* parent)> setUp;
        std::function<void(HookNode* node, Hook hook)> set;
        std::function<void(Node* stage, Node* parent)> run;
    };
    const std::vector<Walk> walks = {
        {"onEnter", [](Node* stage, Node*) { stage->onEnter(); },
         [](HookNode* n, Hook h) { n->setOnEnterCallback(h); },
         [](Node* stage, Node* parent) { stage->addChild(parent); }},
        {"onEnterTransitionDidFinish",
         [](Node* stage, Node* parent) {
             stage->onEnter();
             stage->addChild(parent);
         },
         [](HookNode* n, Hook h) { n->setOnEnterTransitionDidFinishCallback(h); },
         [](Node*, Node* parent) { parent->onEnterTransitionDidFinish(); }},
        {"onExitTransitionDidStart",
         [](Node* stage, Node* parent) {
             stage->onEnter();
             stage->addChild(parent);
             parent->onEnterTransitionDidFinish();
         },
         [](HookNode* n, Hook h) { n->setOnExitTransitionDidStartCallback(h); },
         [](Node*, Node* parent) { parent->onExitTransitionDidStart(); }},
        {"onExit",
         [](Node* stage, Node* parent) {
             stage->addChild(parent);
             parent->onEnter();
             parent->onEnterTransitionDidFinish();
             parent->onExitTransitionDidStart();
         },
         [](HookNode* n, Hook h) { n->setOnExitCallback(h); },
         [](Node*, Node* parent) { parent->onExit(); }},
        {"cleanup", [](Node* stage, Node* parent) { stage->addChild(parent); },
         [](HookNode* n, Hook h) { n->onCleanup = h; },
         [](Node*, Node* parent) { parent->cleanup(); }},
    };
    // Moves node, a child of home, with running and idle two other parents.
    struct Move {
        const char* name;
        std::function<void(Node* node, Node* home, Node* running, Node* idle)> make;
        // Whether the move itself cleans the node up.
        bool cleansUp;
    };
    const std::vector<Move> moves = {
        {"takes it out and puts it back",
         [](Node* node, Node* home, Node*, Node*) {
             node->removeFromParentAndCleanup(false);
             home->addChild(node);
         },
         false},
        {"takes it out with cleanup and puts it back",
         [](Node* node, Node* home, Node*, Node*) {
             node->removeFromParent();
             home->addChild(node);
         },
         true},
        {"moves it through another running parent and back",
         [](Node* node, Node* home, Node* running, Node*) {
             node->removeFromParentAndCleanup(false);
             running->addChild(node);
             node->removeFromParentAndCleanup(false);
             home->addChild(node);
         },
         false},
        {"moves it to another running parent",
         [](Node* node, Node*, Node* running, Node*) {
             node->removeFromParentAndCleanup(false);
             running->addChild(node);
         },
         false},
        {"moves it to a parent that is not running",
         [](Node* node, Node*, Node*, Node* idle) {
             node->removeFromParentAndCleanup(false);
             idle->addChild(node);
         },
         false},
    };
    const std::vector<std::string> names = {"a", "b", "c"};
    for (const Walk& walk : walks) {
        for (const Move& move : moves) {
            for (std::size_t target = 0; target < names.size(); ++target) {
                SCOPED_TRACE(std::string(walk.name) + ": b " + move.name + ", " + names[target]);
                log.clear();
                const RefPtr<HookNode> stage(HookNode::create("stage", &log));
                const RefPtr<HookNode> running(HookNode::create("running", &log));
                const RefPtr<HookNode> idle(HookNode::create("idle", &log));
                const RefPtr<HookNode> parent(HookNode::create("parent", &log));
                std::vector<RefPtr<HookNode>> children;
                for (const std::string& name : names) {
                    children.emplace_back(HookNode::create(name, &log));
                    parent->addChild(children.back().get());
                }
                running->onEnter();
                running->onEnterTransitionDidFinish();
                walk.setUp(stage.get(), parent.get());
                bool moved = false;
                walk.set(children[1].get(), [&] {
                    if (!moved) {
                        moved = true;
                        move.make(children[target].get(), parent.get(), running.get(), idle.get());
                    }
                });
                walk.run(stage.get(), parent.get());

                ASSERT_TRUE(moved);
                EXPECT_EQ(firstCallOutOfTurn(log), "");
                for (std::size_t i = 0; i < children.size(); ++i) {
                    const Node* home = children[i]->getParent();
                    ASSERT_NE(home, nullptr) << names[i];
                    EXPECT_EQ(children[i]->isRunning(), home->isRunning()) << names[i];
                    if (walk.name == std::string("cleanup")) {
                        // Any the move asked for, and the walk's own unless the child was moved
                        // before its turn and then is not the parent's, or was cleaned up.
                        const bool cleanedByTheMove = i == target && move.cleansUp;
                        const bool reached = i != target || target < 2 ||
                                             (home == parent.get() && !cleanedByTheMove);
                        EXPECT_EQ(count(log, "cleanup", names[i]),
                                  (reached ? 1 : 0) + (cleanedByTheMove ? 1 : 0))
                            << names[i];
                    }
                }
                for (Node* root : {stage.get(), running.get(), parent.get()}) {
                    if (root->isRunning()) {
                        root->onExit();
                    }
                }
            }
        }
    }
}

// A piece that its own exit puts back, into another parent or the one it leaves, as a pool
// returns a piece to its reserve: it ends in that parent, once, with that parent as its parent,
// running exactly when that parent runs, and cleaned up once, as the removal asked; the next
// removal takes it out. The exit puts it back after the base's exit, or before it (a subclass
// that works first). The piece's child goes with it, running exactly when the piece does and
// told each call in turn, also once the parents' transitions have finished: put back before the
// base's exit reached it, the child is still in the entry that heard so.
TEST_F(NodeCallbackTest, ANodePutBackByItsOwnExitStaysWhereItWasPut) {
    enum class Target { RunningReserve, IdleReserve, SameParent };
    struct Removal {
        const char* name;
        std::function<void(Node* parent, Node* piece)> remove;
    };
    const std::vector<Removal> removals = {
        {"removeFromParent", [](Node*, Node* piece) { piece->removeFromParent(); }},
        {"removeAllChildren", [](Node* parent, Node*) { parent->removeAllChildren(); }},
    };
    for (const Removal& removal : removals) {
        for (const Target target :
             {Target::RunningReserve, Target::IdleReserve, Target::SameParent}) {
            // Before or after the base's exit, and with the running parents' transitions
            // finished or not.
            for (const int variant : {0, 1, 2, 3}) {
                const bool beforeTheBase = (variant & 1) != 0;
                const bool finished = (variant & 2) != 0;
                SCOPED_TRACE(
                    std::string(removal.name) + ", into " +
                    (target == Target::RunningReserve ? "a running reserve"
                     : target == Target::IdleReserve  ? "an idle reserve"
                                                      : "the same parent") +
                    (beforeTheBase ? ", before the base's exit" : ", after the base's exit") +
                    (finished ? ", transitions finished" : ""));
                log.clear();
                const RefPtr<HookNode> parent(HookNode::create("parent", &log));
                const RefPtr<HookNode> reserve(HookNode::create("reserve", &log));
                const RefPtr<HookNode> piece(HookNode::create("piece", &log));
                HookNode* const bit = HookNode::create("bit", &log);
                piece->addChild(bit);
                parent->addChild(HookNode::create("sibling", &log));
                parent->addChild(piece.get());
                for (Node* root : {parent.get(), reserve.get()}) {
                    if (root == parent.get() || target == Target::RunningReserve) {
                        root->onEnter();
                        if (finished) {
                            root->onEnterTransitionDidFinish();
                        }
                    }
                }
                Node* const home = target == Target::SameParent ? parent.get() : reserve.get();
                bool putBack = false;
                std::function<void()> putItBack = [&] {
                    if (!putBack) {
                        putBack = true;
                        home->addChild(piece.get());
                    }
                };
                (beforeTheBase ? piece->beforeExit : piece->afterExit) = putItBack;
                removal.remove(parent.get(), piece.get());

                ASSERT_TRUE(putBack);
                EXPECT_EQ(piece->getParent(), home);
                const Vector<Node*>& children = home->getChildren();
                EXPECT_EQ(std::count(children.begin(), children.end(), piece.get()), 1);
                if (home != parent.get()) {
                    EXPECT_EQ(parent->getChildren().getIndex(piece.get()), -1);
                }
                EXPECT_EQ(piece->isRunning(), home->isRunning());
                EXPECT_EQ(bit->isRunning(), home->isRunning());
                EXPECT_EQ(count(log, "cleanup", "piece"), 1);
                EXPECT_EQ(firstCallOutOfTurn(log), "");

                piece->beforeExit = nullptr;
                piece->afterExit = nullptr;
                piece->removeFromParent();
                EXPECT_EQ(piece->getParent(), nullptr);
                EXPECT_EQ(home->getChildren().getIndex(piece.get()), -1);
                EXPECT_FALSE(piece->isRunning());
                EXPECT_FALSE(bit->isRunning());
                EXPECT_EQ(firstCallOutOfTurn(log), "");
                for (Node* root : {parent.get(), reserve.get()}) {
                    if (root->isRunning()) {
                        root->onExit();
                    }
                }
            }
        }
    }
}

// A node whose onExit does not reach the base's leaves its child entered and running; put back
// under a running parent whose transition has finished, it enters again and the child leaves
// and enters with it, so the child hears its transition finish once in each entry.
TEST_F(NodeCallbackTest, AChildLeftRunningByItsParentsExitEntersWithItWhenItComesBack) {
    const RefPtr<HookNode> root(HookNode::create("root", &log));
    const RefPtr<BaseSkippingNode> node(
        BaseSkippingNode::create(BaseSkippingNode::Skips::OnExit, "node", &log));
    HookNode* const child = HookNode::create("child", &log);
    node->addChild(child);
    root->onEnter();
    root->onEnterTransitionDidFinish();
    root->addChild(node.get());
    node->removeFromParent();
    EXPECT_TRUE(child->isRunning());

    log.clear();
    root->addChild(node.get());
    EXPECT_EQ(log,
              (Log{"enter:node", "exit:child", "enter:child", "entered:node", "entered:child"}));
    EXPECT_TRUE(child->isRunning());
    root->onExit();
    child->onExit();
}

// A child added under a running node whose transition has finished, whose entry takes that node
// out of the tree, and so the child with it, is told nothing more of the entry that ended.
TEST_F(NodeCallbackTest, AChildWhoseEntryTakesItsNewParentOutIsNotToldItsTransitionFinished) {
    const RefPtr<HookNode> root(HookNode::create("root", &log));
    HookNode* const parent = HookNode::create("parent", &log);
    root->addChild(parent);
    root->onEnter();
    root->onEnterTransitionDidFinish();
    const RefPtr<HookNode> child(HookNode::create("child", &log));
    child->setOnEnterCallback([&root] { root->removeAllChildren(); });

    log.clear();
    parent->addChild(child.get());
    EXPECT_EQ(count(log, "entered", "child"), 0) << testing::PrintToString(log);
    EXPECT_EQ(count(log, "exit", "child"), 1);
    EXPECT_FALSE(child->isRunning());
    EXPECT_EQ(child->getParent(), parent);
    root->onExit();
}

// A child that left while all were removed and was put back by a sibling's exit stays, once.
TEST_F(NodeCallbackTest, AChildPutBackWhileAllAreRemovedIsAChildOnce) {
    const RefPtr<HookNode> parent(HookNode::create("parent", &log));
    const RefPtr<HookNode> a(HookNode::create("a", &log));
    const RefPtr<HookNode> b(HookNode::create("b", &log));
    parent->addChild(a.get());
    parent->addChild(b.get());
    parent->onEnter();
    b->setOnExitCallback([&] { parent->addChild(a.get()); });
    log.clear();
    parent->removeAllChildren();
    EXPECT_EQ(count(log, "exit", "a"), 1);
    EXPECT_EQ(count(log, "exit", "b"), 1);
    ASSERT_EQ(parent->getChildrenCount(), 1u);
    EXPECT_EQ(parent->getChildren().at(0), a.get());
    EXPECT_EQ(a->getParent(), parent.get());
    EXPECT_TRUE(a->isRunning());
    EXPECT_EQ(b->getParent(), nullptr);
    parent->removeChild(a.get());
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(a->getParent(), nullptr);
    parent->onExit();
}

// Each lifecycle call on a parent reaches every child once, even when the first child's own call
// takes it out of the parent.
TEST_F(NodeCallbackTest, ALifecycleCallThatRemovesItsNodeSkipsNoSibling) {
    struct Case {
        const char* name;
        bool parentRunning;
        std::function<void(HookNode* node, std::function<void()> hook)> set;
        std::function<void(Node* parent)> call;
        const char* entry;
    };
    const std::vector<Case> cases = {
        {"onEnter", false, [](HookNode* n, auto hook) { n->setOnEnterCallback(hook); },
         [](Node* p) { p->onEnter(); }, "enter"},
        {"onEnterTransitionDidFinish", true,
         [](HookNode* n, auto hook) { n->setOnEnterTransitionDidFinishCallback(hook); },
         [](Node* p) { p->onEnterTransitionDidFinish(); }, "entered"},
        {"onExitTransitionDidStart", true,
         [](HookNode* n, auto hook) { n->setOnExitTransitionDidStartCallback(hook); },
         [](Node* p) { p->onExitTransitionDidStart(); }, "exiting"},
        {"onExit", true, [](HookNode* n, auto hook) { n->setOnExitCallback(hook); },
         [](Node* p) { p->onExit(); }, "exit"},
        {"cleanup", false, [](HookNode* n, auto hook) { n->onCleanup = hook; },
         [](Node* p) { p->cleanup(); }, "cleanup"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const RefPtr<HookNode> parent(HookNode::create("parent", &log));
        HookNode* a = HookNode::create("a", &log);
        HookNode* b = HookNode::create("b", &log);
        HookNode* d = HookNode::create("d", &log);
        parent->addChild(a);
        parent->addChild(b);
        parent->addChild(d);
        if (c.parentRunning) {
            parent->onEnter();
        }
        c.set(a, [a] { a->removeFromParent(); });
        const RefPtr<HookNode> heldA(a);
        drainPool();

        log.clear();
        c.call(parent.get());
        EXPECT_EQ(count(log, c.entry, "b"), 1);
        EXPECT_EQ(count(log, c.entry, "d"), 1);
        EXPECT_EQ(a->getParent(), nullptr);
        EXPECT_FALSE(a->isRunning());
        EXPECT_EQ(parent->getChildrenCount(), 2u);
        if (parent->isRunning()) {
            parent->onExit();
        }
        parent->cleanup();
    }
}

// A node that leaves its parent in its own onEnter ends where its removal put it: detached and
// not running, with its update and its listener paused, whether it was added to a running parent
// or entered with its parent.
TEST_F(NodeCallbackTest, ANodeThatLeavesInItsOwnOnEnterIsNotRunning) {
    Scheduler* scheduler = director->getScheduler();
    EventDispatcher* dispatcher = director->getEventDispatcher();
    for (const bool addedToRunningParent : {true, false}) {
        SCOPED_TRACE(addedToRunningParent ? "added to a running parent" : "entering with it");
        log.clear();
        const RefPtr<HookNode> parent(HookNode::create("parent", &log));
        const RefPtr<HookNode> node(HookNode::create("node", &log));
        node->addChild(HookNode::create("child", &log));
        node->scheduleUpdate();
        int heard = 0;
        dispatcher->addListenerForNode(
            EventListenerCustom::create("ping", [&heard](EventCustom*) { ++heard; }), node.get());
        // Without cleanup: the update and the listener stay, paused.
        node->setOnEnterCallback([&node] { node->removeFromParentAndCleanup(false); });
        if (addedToRunningParent) {
            parent->onEnter();
            parent->onEnterTransitionDidFinish();
            parent->addChild(node.get());
        } else {
            parent->addChild(node.get());
            parent->onEnter();
        }

        EXPECT_EQ(node->getParent(), nullptr);
        EXPECT_FALSE(node->isRunning());
        EXPECT_FALSE(node->getChildren().at(0)->isRunning());
        EXPECT_EQ(count(log, "entered", "node"), 0);
        log.clear();
        scheduler->update(0.1f);
        EXPECT_EQ(count(log, "update", "node"), 0);
        EventCustom ping("ping");
        dispatcher->dispatchEvent(&ping);
        EXPECT_EQ(heard, 0);

        parent->onExit();
        node->cleanup();
    }
}

// An override whose own work, done before the base's call, takes its node out or puts it back
// while its parent enters or finishes its transition: every node still hears its calls in turn,
// and the node ends where that work left it, running exactly when its parent does, and so does
// its child.
TEST_F(NodeCallbackTest, AnOverrideWorkingBeforeTheBaseLeavesItsNodeWhereItPutIt) {
    struct Case {
        const char* name;
        // Sets the piece's hook, which runs once, to the work.
        std::function<void(HookNode* piece, std::function<void()> work)> arm;
        std::function<void(HookNode* piece)> work;
        // Whether the piece ends in the root, or out of the tree.
        bool staysInRoot;
    };
    const auto putBack = [](HookNode* piece) {
        Node* const parent = piece->getParent();
        piece->removeFromParentAndCleanup(false);
        parent->addChild(piece);
    };
    const auto takeOut = [](HookNode* piece) { piece->removeFromParentAndCleanup(false); };
    const auto beforeEnter = [](HookNode* piece, auto work) { piece->beforeEnter = work; };
    const auto beforeFinished = [](HookNode* piece, auto work) {
        piece->beforeTransitionFinished = work;
    };
    const std::vector<Case> cases = {
        {"onEnter puts it back into its entering parent", beforeEnter, putBack, true},
        {"onEnter takes it out of its entering parent", beforeEnter, takeOut, false},
        {"onEnterTransitionDidFinish takes it out", beforeFinished, takeOut, false},
        {"onEnterTransitionDidFinish puts it back", beforeFinished, putBack, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const RefPtr<HookNode> root(HookNode::create("root", &log));
        const RefPtr<HookNode> piece(HookNode::create("piece", &log));
        HookNode* const child = HookNode::create("child", &log);
        piece->addChild(child);
        root->addChild(HookNode::create("sibling", &log));
        root->addChild(piece.get());
        bool done = false;
        c.arm(piece.get(), [&] {
            if (!done) {
                done = true;
                c.work(piece.get());
            }
        });
        root->onEnter();
        root->onEnterTransitionDidFinish();

        ASSERT_TRUE(done);
        EXPECT_EQ(firstCallOutOfTurn(log), "");
        EXPECT_EQ(piece->getParent(), c.staysInRoot ? root.get() : nullptr);
        EXPECT_EQ(piece->isRunning(), c.staysInRoot);
        EXPECT_EQ(child->isRunning(), c.staysInRoot);
        root->onExit();
        EXPECT_EQ(firstCallOutOfTurn(log), "");
        EXPECT_FALSE(piece->isRunning());
        EXPECT_FALSE(child->isRunning());
    }
}

// A callback that replaces or clears itself (a one-shot) finishes with its own captures intact.
TEST_F(NodeCallbackTest, LifecycleCallbacksMayClearThemselves) {
    using Setter = void (Node::*)(const std::function<void()>&);
    struct Case {
        const char* name;
        Setter set;
        std::function<void(Node*)> call;
    };
    const std::vector<Case> cases = {
        {"enter", &Node::setOnEnterCallback, [](Node* n) { n->onEnter(); }},
        {"entered", &Node::setOnEnterTransitionDidFinishCallback,
         [](Node* n) { n->onEnterTransitionDidFinish(); }},
        {"exiting", &Node::setOnExitTransitionDidStartCallback,
         [](Node* n) { n->onExitTransitionDidStart(); }},
        {"exit", &Node::setOnExitCallback, [](Node* n) { n->onExit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RefPtr<Node> node(Node::create());
        Log heard;
        // The capture is large enough to live outside the callback object.
        const std::string words = std::string(c.name) + " went by once, and only once";
        (node.get()->*c.set)([&heard, &c, node = node.get(), words] {
            (node->*c.set)(nullptr);
            heard.push_back(words);
        });
        c.call(node.get());
        c.call(node.get());
        EXPECT_EQ(heard, Log{words});
        node->onExit();
    }
}

TEST_F(NodeCallbackTest, EnumerationCallbacksMayRemoveTheChildTheyAreGiven) {
    const RefPtr<Node> root(Node::create());
    for (const char* name : {"x", "x", "y", "x"}) {
        root->addChild(ProbeNode::create(name));
    }
    drainPool();
    int seen = 0;
    root->enumerateChildren("x", [&seen](Node* child) {
        ++seen;
        child->removeFromParent();
        return false;
    });
    EXPECT_EQ(seen, 3);
    ASSERT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(root->getChildren().at(0)->getName(), "y");
}

TEST_F(NodeCallbackTest, EnumerationSeesEachChildOnceWhenOnePutsItselfBack) {
    const RefPtr<Node> root(Node::create());
    for (const char* name : {"a", "b", "c", "d"}) {
        root->addChild(ProbeNode::create(name));
    }
    Log seen;
    root->enumerateChildren("[a-z]", [&seen, &root](Node* child) {
        seen.push_back(child->getName());
        if (child->getName() == "b") {
            const RefPtr<Node> held(child);
            child->removeFromParent();
            root->addChild(child);
        }
        return false;
    });
    EXPECT_EQ(seen, (Log{"a", "b", "c", "d"}));
    EXPECT_EQ(root->getChildrenCount(), 4u);
}

// Walks over the same children, one inside the other, are both overtaken by a change made in the
// inner one: each goes on over its own copy of what it had yet to reach, and each reaches every
// child once.
TEST_F(NodeCallbackTest, NestedWalksOverTheSameChildrenEachReachEveryChildOnce) {
    const RefPtr<Node> root(Node::create());
    for (const char* name : {"a", "b", "c", "d"}) {
        root->addChild(ProbeNode::create(name));
    }
    drainPool();
    Log outer;
    Log inner;
    root->enumerateChildren("[a-z]", [&](Node* child) {
        outer.push_back(child->getName());
        if (child->getName() == "b") {
            root->enumerateChildren("[a-z]", [&](Node* innerChild) {
                inner.push_back(innerChild->getName());
                if (innerChild->getName() == "c") {
                    // a, reached by both already, goes to the end; d moves to the front.
                    const RefPtr<Node> a(root->getChildByName("a"));
                    a->removeFromParent();
                    root->addChild(a.get());
                    root->getChildByName("d")->setLocalZOrder(-1);
                    root->sortAllChildren();
                }
                return false;
            });
        }
        return false;
    });
    EXPECT_EQ(outer, (Log{"a", "b", "c", "d"}));
    EXPECT_EQ(inner, (Log{"a", "b", "c", "d"}));
    EXPECT_EQ(root->getChildrenCount(), 4u);
}

// A walk that begins while every child is being removed (from a leaving child's exit) reaches the
// children still there, not those that left and still sit in the vector until all have.
TEST_F(NodeCallbackTest, AWalkThatBeginsWhileAllChildrenLeaveReachesOnlyThoseStillThere) {
    const RefPtr<HookNode> parent(HookNode::create("parent", &log));
    for (const char* name : {"a", "b", "c"}) {
        parent->addChild(HookNode::create(name, &log));
    }
    parent->onEnter();
    Log enumerated;
    parent->getChildByName("b")->setOnExitCallback([&] {
        visit(parent.get());
        parent->enumerateChildren("[a-z]", [&enumerated](Node* child) {
            enumerated.push_back(child->getName());
            return false;
        });
    });
    log.clear();
    parent->removeAllChildren();
    EXPECT_EQ(entries(log, "draw"), (Log{"parent", "b", "c"}));
    EXPECT_EQ(enumerated, (Log{"b", "c"}));
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->onExit();
}

// A walk over a layer's children whose callback, at the first child, takes the layer out of the
// tree, where the tree held it alone: the walk still reaches every child it began with, and the
// layer and its children go only once it is over.
TEST_F(NodeCallbackTest, AWalkWhoseCallbackLetsGoOfTheNodeItWalksFinishesFirst) {
    struct Case {
        const char* name;
        // What the walk tells each child, in the log.
        const char* entry;
        // Arms the first child to take the layer out, when the walk's own callback does not.
        std::function<void(HookNode* first, std::function<void()> leave)> arm;
        std::function<void(Node* root, Node* layer, const std::function<void()>& leave)> walk;
    };
    // Every child is named, and reported as seen, by the enumeration's callback.
    const auto enumerate = [this](const char* pattern) {
        return [this, pattern](Node*, Node* layer, const std::function<void()>& leave) {
            layer->enumerateChildren(pattern, [this, &leave](Node* child) {
                log.push_back("seen:" + child->getName());
                if (child->getName() == "e0") {
                    leave();
                }
                return false;
            });
        };
    };
    const std::vector<Case> cases = {
        {"enumerateChildren", "seen", nullptr, enumerate("e[0-9]")},
        {"enumerateChildren at any depth", "seen", nullptr, enumerate("//e[0-9]")},
        {"removeAllChildren, from the first child's exit", "exit",
         [](HookNode* first, auto leave) { first->setOnExitCallback(leave); },
         [](Node*, Node* layer, auto&) { layer->removeAllChildren(); }},
        {"removeAllChildren, from the first child's exit override, before the base's", "exit",
         [](HookNode* first, auto leave) { first->beforeExit = leave; },
         [](Node*, Node* layer, auto&) { layer->removeAllChildren(); }},
        {"removeAllChildren, from the first child's cleanup", "exit",
         [](HookNode* first, auto leave) { first->onCleanup = leave; },
         [](Node*, Node* layer, auto&) { layer->removeAllChildren(); }},
        {"onExit of the layer's parent", "exit",
         [](HookNode* first, auto leave) { first->setOnExitCallback(leave); },
         [](Node* root, Node*, auto&) { root->onExit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const RefPtr<HookNode> root(HookNode::create("root", &log));
        HookNode* layer = HookNode::create("layer", &log);
        for (const char* name : {"e0", "e1", "e2"}) {
            layer->addChild(HookNode::create(name, &log));
        }
        root->addChild(layer);
        root->onEnter();
        const std::function<void()> leave = [layer] { layer->removeFromParent(); };
        if (c.arm) {
            c.arm(static_cast<HookNode*>(layer->getChildByName("e0")), leave);
        }
        drainPool();

        log.clear();
        c.walk(root.get(), layer, leave);
        EXPECT_EQ(root->getChildrenCount(), 0u);
        for (const char* name : {"e0", "e1", "e2"}) {
            EXPECT_EQ(count(log, c.entry, name), 1) << name;
        }
        EXPECT_TRUE(noneAfterTheFirstGone(log, c.entry));
        Log gone = entries(log, "gone");
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(gone, (Log{"e0", "e1", "e2", "layer"}));
        if (root->isRunning()) {
            root->onExit();
        }
    }
}

// A call made on a node whose child's own call, in the middle of it, takes the node out of the
// tree that held it alone, in the node and in every class that overrides the call: the call,
// the override's own work after its base's part among it, finishes on the node, which goes only
// once the call is over, and every child ends where the call puts it.
TEST_F(NodeCallbackTest, ACallWhoseChildTakesItsNodeOutFinishesInEveryOverride) {
    enum class Call { RemoveChild, RemoveAllChildren, AddChild };
    struct Case {
        std::string name;
        // Makes the node the call is made on, under root (perhaps under a holder of its own),
        // where the tree alone holds it.
        std::function<Node*(Node* root)> place;
        // Makes a child of the kind the node takes.
        std::function<Node*()> child;
        Call call;
    };
    const auto texture = RefPtr<Texture2D>::adopt(new Texture2D());
    const auto sprite = [] { return static_cast<Node*>(Sprite::create()); };
    const auto plain = [] { return Node::create(); };
    const auto under = [](Node* node) {
        return [node](Node* root) {
            root->addChild(node);
            return node;
        };
    };
    const auto batch = [&texture](Node* root) {
        Node* node = SpriteBatchNode::createWithTexture(texture.get());
        root->addChild(node);
        return node;
    };
    // A sprite in a batch, which the batch holds alone.
    const auto batchedSprite = [&texture](Node* root) {
        Node* holder = SpriteBatchNode::createWithTexture(texture.get());
        root->addChild(holder);
        Node* node = Sprite::create();
        holder->addChild(node);
        return node;
    };
    std::vector<Case> cases;
    for (const Call call : {Call::RemoveChild, Call::RemoveAllChildren, Call::AddChild}) {
        const std::string name = call == Call::RemoveChild         ? ", removeChild"
                                 : call == Call::RemoveAllChildren ? ", removeAllChildren"
                                                                   : ", addChild";
        cases.push_back({"Node" + name, [under](Node* root) { return under(Node::create())(root); },
                         plain, call});
        cases.push_back({"SpriteBatchNode" + name, batch, sprite, call});
        cases.push_back({"batched Sprite" + name, batchedSprite, sprite, call});
        if (call != Call::AddChild) {
            cases.push_back({"Menu" + name,
                             [under](Node* root) { return under(Menu::create())(root); }, plain,
                             call});
        }
    }
    cases.push_back({"Scene, removeAllChildren",
                     [under](Node* root) { return under(Scene::create())(root); }, plain,
                     Call::RemoveAllChildren});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const RefPtr<Node> root(Node::create());
        Node* node = c.place(root.get());
        markGone(node, "node", &log);
        const RefPtr<Node> first(c.child());
        const RefPtr<Node> second(c.child());
        if (c.call != Call::AddChild) {
            node->addChild(first.get());
            node->addChild(second.get());
        }
        root->onEnter();
        drainPool();
        // The first child's own call takes the node out, once.
        const auto leave = [node] { node->removeFromParent(); };
        if (c.call == Call::AddChild) {
            first->setOnEnterCallback([&first, leave] {
                first->setOnEnterCallback(nullptr);
                leave();
            });
        } else {
            first->setOnExitCallback([&first, leave] {
                first->setOnExitCallback(nullptr);
                leave();
            });
        }

        switch (c.call) {
            case Call::RemoveChild:
                node->removeChild(first.get());
                break;
            case Call::RemoveAllChildren:
                node->removeAllChildren();
                break;
            case Call::AddChild:
                node->addChild(first.get());
                break;
        }
        EXPECT_EQ(count(log, "gone", "node"), 1);
        // The node went with its children, or they left it.
        EXPECT_EQ(first->getParent(), nullptr);
        EXPECT_FALSE(first->isRunning());
        if (c.call == Call::RemoveAllChildren) {
            EXPECT_EQ(second->getParent(), nullptr);
        }
        root->onExit();
    }
}

// A call that throws out of a removal, from a child's onExit or its cleanup, after the children
// before it left, or after it moved itself into another parent: once the throw is out, parents
// and children agree both ways (each child in a vector has that node as its parent, and a node
// with a parent is in its vector once), and a later removal of all takes every child out once.
TEST_F(NodeCallbackTest, AThrowOutOfARemovalLeavesParentsAndChildrenAgreeing) {
    struct Thrown {};
    struct Case {
        const char* name;
        // Arms b to throw (and perhaps to move itself into other first).
        std::function<void(HookNode* b, Node* other)> arm;
        bool removesAll;
    };
    const auto throwing = [] { throw Thrown(); };
    const std::vector<Case> cases = {
        {"removeAllChildren, from b's onExit",
         [throwing](HookNode* b, Node*) { b->setOnExitCallback(throwing); }, true},
        {"removeAllChildren, from b's cleanup",
         [throwing](HookNode* b, Node*) { b->onCleanup = throwing; }, true},
        {"removeAllChildren, from b's cleanup once it moved itself",
         [throwing](HookNode* b, Node* other) {
             b->setOnExitCallback([b, other] { other->addChild(b); });
             b->onCleanup = throwing;
         },
         true},
        {"removeChild, from b's cleanup once it moved itself",
         [throwing](HookNode* b, Node* other) {
             b->setOnExitCallback([b, other] { other->addChild(b); });
             b->onCleanup = throwing;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        const RefPtr<HookNode> parent(HookNode::create("parent", &log));
        const RefPtr<HookNode> other(HookNode::create("other", &log));
        std::vector<RefPtr<HookNode>> children;
        for (const char* name : {"a", "b", "c"}) {
            children.emplace_back(HookNode::create(name, &log));
            parent->addChild(children.back().get());
        }
        parent->onEnter();
        other->onEnter();
        HookNode* b = children[1].get();
        c.arm(b, other.get());
        drainPool();

        if (c.removesAll) {
            EXPECT_THROW(parent->removeAllChildren(), Thrown);
        } else {
            EXPECT_THROW(parent->removeChild(b), Thrown);
        }
        for (Node* node : {static_cast<Node*>(parent.get()), static_cast<Node*>(other.get())}) {
            for (Node* child : node->getChildren()) {
                EXPECT_EQ(child->getParent(), node) << child->getName();
            }
        }
        for (const RefPtr<HookNode>& child : children) {
            if (Node* at = child->getParent()) {
                const Vector<Node*>& siblings = at->getChildren();
                EXPECT_EQ(std::count(siblings.begin(), siblings.end(), child.get()), 1)
                    << child->getName();
            }
        }

        b->setOnExitCallback(nullptr);
        b->onCleanup = nullptr;
        log.clear();
        parent->removeAllChildren();
        other->removeAllChildren();
        EXPECT_EQ(parent->getChildrenCount(), 0u);
        for (const RefPtr<HookNode>& child : children) {
            EXPECT_EQ(child->getParent(), nullptr);
            EXPECT_LE(count(log, "exit", child->getName()), 1);
        }
        parent->onExit();
        other->onExit();
    }
}

// Overrides that do not call the base's lifecycle call, as they must: for a node with a timer and
// a listener, and a child that has them too, removed before its scene goes or staying to the end,
// nothing is freed early or kept once the scene goes, and every node hears the calls it hears in
// turn: an onEnter heard is followed by one onExit, and a child its parent did not enter hears
// no transition.
TEST_F(NodeCallbackTest, AnOverrideThatSkipsTheBaseFreesNothingEarlyAndGoesWithItsScene) {
    using Skips = BaseSkippingNode::Skips;
    struct Case {
        const char* name;
        Skips skips;
    };
    const std::vector<Case> cases = {
        {"onEnter", Skips::OnEnter},
        {"onEnterTransitionDidFinish", Skips::OnEnterTransitionDidFinish},
        {"onExitTransitionDidStart", Skips::OnExitTransitionDidStart},
        {"onExit", Skips::OnExit},
        {"cleanup", Skips::Cleanup},
    };
    EventDispatcher* dispatcher = director->getEventDispatcher();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        int heard = 0;
        Scene* scene = Scene::create();
        for (const char* name : {"stays", "leaves"}) {
            BaseSkippingNode* node = BaseSkippingNode::create(c.skips, name, &log);
            HookNode* child = HookNode::create(std::string(name) + "-child", &log);
            node->addChild(child);
            for (Node* busy : std::initializer_list<Node*>{node, child}) {
                busy->scheduleUpdate();
                dispatcher->addListenerForNode(
                    EventListenerCustom::create("ping", [&heard](EventCustom*) { ++heard; }), busy);
            }
            scene->addChild(node);
        }
        director->runFirstScene(scene);
        drainPool();
        director->mainLoop();
        EventCustom ping("ping");
        dispatcher->dispatchEvent(&ping);

        scene->getChildByName("leaves")->removeFromParent();
        director->mainLoop();
        dispatcher->dispatchEvent(&ping);
        director->replaceScene(Scene::create());
        director->mainLoop();
        director->mainLoop();
        drainPool();

        for (const char* name : {"stays", "leaves"}) {
            EXPECT_EQ(count(log, "enter", name), 1) << name;
            EXPECT_EQ(count(log, "exit", name), 1) << name;
        }
        EXPECT_EQ(firstCallOutOfTurn(log), "");
        Log gone = entries(log, "gone");
        std::sort(gone.begin(), gone.end());
        EXPECT_EQ(gone, (Log{"leaves", "leaves-child", "stays", "stays-child"}));
        director->reset();
    }
}

// A call that throws out of a walk the walk had to copy for leaves nothing behind: what the copy
// held goes, and the walks after it reach every child once.
TEST_F(NodeCallbackTest, AWalkLeftByAnExceptionLetsGoOfWhatItHeld) {
    const RefPtr<HookNode> parent(HookNode::create("parent", &log));
    for (const char* name : {"a", "b", "c"}) {
        parent->addChild(HookNode::create(name, &log));
    }
    drainPool();
    struct Thrown {};
    log.clear();
    EXPECT_THROW(parent->enumerateChildren("[a-z]",
                                           [&parent](Node* child) -> bool {
                                               parent->removeChildByName("c");
                                               if (child->getName() == "a") {
                                                   throw Thrown();
                                               }
                                               return false;
                                           }),
                 Thrown);
    // c, held by the copy only, is gone with the walk.
    EXPECT_EQ(entries(log, "gone"), Log{"c"});

    Log seen;
    parent->enumerateChildren("[a-z]", [&](Node* child) {
        seen.push_back(child->getName());
        parent->removeChildByName("a");
        return false;
    });
    EXPECT_EQ(seen, (Log{"a", "b"}));
    log.clear();
    visit(parent.get());
    EXPECT_EQ(entries(log, "draw"), (Log{"parent", "b"}));
}

}  // namespace
}  // namespace engine
