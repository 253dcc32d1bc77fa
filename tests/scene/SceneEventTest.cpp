#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/events/EventAcceleration.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/events/EventTouch.h"
#include "engine/events/Touch.h"
#include "engine/renderer/Camera.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"

namespace engine {
namespace {

using test::SceneFixture;
using Log = std::vector<std::string>;

// A layer that logs the handlers its listeners reach.
class RecordingLayer : public Layer {
public:
    static RecordingLayer* create(Log* log) {
        auto* layer = new RecordingLayer(log);
        layer->init();
        layer->autorelease();
        return layer;
    }

    bool onTouchBegan(Touch*, Event*) override {
        _log->push_back("touchBegan");
        return true;
    }
    void onTouchesBegan(const std::vector<Touch*>& touches, Event*) override {
        _log->push_back("touchesBegan " + std::to_string(touches.size()));
    }
    void onAcceleration(Acceleration* acceleration, Event*) override {
        _log->push_back("acceleration " + std::to_string(acceleration->z));
    }
    void onKeyPressed(EventKeyboard::KeyCode keyCode, Event*) override {
        _log->push_back("key " + std::to_string(keyCode));
    }

private:
    explicit RecordingLayer(Log* log) : _log(log) {}
    Log* _log;
};

class SceneEventTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        dispatcher = director->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
    }

    void TearDown() override {
        for (Touch* touch : touches) {
            touch->release();
        }
        SceneFixture::TearDown();
    }

    // Runs the scene and draws the frame that makes it the running one.
    Scene* runScene() {
        Scene* scene = Scene::create();
        director->runFirstScene(scene);
        director->drawFrame();
        return scene;
    }

    EventListenerCustom* listenFor(Node* node, const std::string& tag) {
        auto* listener = EventListenerCustom::create("e", [this, node, tag](EventCustom* event) {
            log.push_back(tag);
            EXPECT_EQ(event->getCurrentTarget(), node) << tag;
        });
        if (node != nullptr) {
            dispatcher->addListenerForNode(listener, node);
        }
        return listener;
    }

    // Nodes each the only child of the one before, held by the autorelease pool.
    static std::vector<Node*> makeChain(int depth) {
        std::vector<Node*> chain;
        for (int i = 0; i < depth; ++i) {
            chain.push_back(Node::create());
            if (i > 0) {
                chain[i - 1]->addChild(chain[i]);
            }
        }
        return chain;
    }

    void listenFixed(int priority, const std::string& tag) {
        dispatcher->addListenerWithPriority(listenFor(nullptr, tag), priority);
    }

    Log post(const std::string& name = "e") {
        log.clear();
        EventCustom event(name);
        dispatcher->dispatchEvent(&event);
        return log;
    }

    void touchBegan() {
        auto* touch = new Touch();
        touch->setTouchInfo(0, 1, 2);
        touches.push_back(touch);
        EventTouch event;
        event.setTouches({touch});
        dispatcher->dispatchEvent(&event);
    }

    EventDispatcher* dispatcher = nullptr;
    std::vector<Touch*> touches;
    Log log;
};

TEST_F(SceneEventTest, NodeListenersRunFromTheNodeDrawnLastBetweenTheFixedPriorities) {
    Scene* scene = runScene();
    Node* first = Node::create();
    Node* behind = Node::create();
    Node* second = Node::create();
    first->addChild(behind, -1);
    scene->addChild(first);
    scene->addChild(second);
    listenFixed(2, "f2");
    listenFor(first, "first");
    listenFixed(-1, "f-1");
    listenFor(second, "second");
    listenFor(behind, "behind");
    listenFixed(1, "f1");

    // The later sibling is drawn over the earlier one, a child behind its parent under it.
    EXPECT_EQ(post(), (Log{"f-1", "second", "first", "behind", "f1", "f2"}));

    // A higher global Z draws the first node last.
    first->setGlobalZOrder(1);
    EXPECT_EQ(post(), (Log{"f-1", "first", "second", "behind", "f1", "f2"}));

    // Moving the child in front of its parent.
    behind->setLocalZOrder(1);
    first->setGlobalZOrder(0);
    EXPECT_EQ(post(), (Log{"f-1", "second", "behind", "first", "f1", "f2"}));
}

TEST_F(SceneEventTest, NodeListenersOfATreeEnteredAtOnceRunInSceneGraphOrder) {
    Scene* scene = runScene();
    // a > b > c > d, with c behind b: drawn a, c, d, b.
    const std::vector<Node*> chain = makeChain(4);
    Node* a = chain[0];
    Node* b = chain[1];
    Node* c = chain[2];
    Node* d = chain[3];
    c->setLocalZOrder(-1);
    a->retain();
    listenFor(a, "a");
    listenFor(c, "c");
    listenFor(d, "d");
    listenFor(b, "b");
    // Ordered while the tree is outside the scene, so only its entry can order it again.
    EXPECT_TRUE(post().empty());

    scene->addChild(a);
    EXPECT_EQ(post(), (Log{"b", "d", "c", "a"}));

    // Moved in front of b while outside the scene, then back in: drawn a, b, c, d.
    a->removeFromParent();
    c->setLocalZOrder(1);
    EXPECT_TRUE(post().empty());
    scene->addChild(a);
    director->drawFrame();
    EXPECT_EQ(post(), (Log{"d", "c", "b", "a"}));
    a->release();
}

TEST_F(SceneEventTest, AReorderedNodeReordersTheListenersOfItsWholeSubtree) {
    Scene* scene = runScene();
    // a > b > c beside s, each of c and s listening.
    const std::vector<Node*> chain = makeChain(3);
    Node* a = chain[0];
    Node* c = chain[2];
    Node* s = Node::create();
    scene->addChild(a);
    scene->addChild(s);
    listenFor(c, "c");
    listenFor(s, "s");
    EXPECT_EQ(post(), (Log{"s", "c"}));

    // c is marked inside the marked a: each mark still reaches it.
    c->setLocalZOrder(-1);
    a->setLocalZOrder(1);
    director->drawFrame();
    EXPECT_EQ(post(), (Log{"c", "s"}));

    // The mark of a node outlives the removal of its own listeners.
    a->setLocalZOrder(-1);
    dispatcher->removeListenersForNode(a);
    director->drawFrame();
    EXPECT_EQ(post(), (Log{"s", "c"}));
}

TEST_F(SceneEventTest, AMarkedNodeMayEndBeforeTheNextDispatch) {
    Scene* scene = runScene();
    listenFor(scene, "scene");
    auto* other = new EventDispatcher();
    const std::vector<std::pair<const char*, std::function<void(Node*)>>> marks = {
        {"reordered", [](Node* node) { node->setLocalZOrder(2); }},
        {"entered and exited",
         [scene](Node* node) {
             scene->addChild(node);
             node->removeFromParent();
         }},
        // Its end is told to its own dispatcher only.
        {"of another dispatcher",
         [this, other](Node* node) {
             node->setEventDispatcher(other);
             dispatcher->setDirtyForNode(node);
         }},
    };
    for (const auto& [name, mark] : marks) {
        SCOPED_TRACE(name);
        Node* node = Node::create();
        node->addChild(Node::create());
        mark(node);
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        // Under AddressSanitizer, a walk from a node that ended is a use after free.
        EXPECT_EQ(post(), Log{"scene"});
    }
    other->release();
}

TEST_F(SceneEventTest, NodeListenersAreOrderedOnlyOnceASceneRuns) {
    Scene* scene = Scene::create();
    Node* first = Node::create();
    Node* second = Node::create();
    scene->addChild(first);
    scene->addChild(second);
    listenFor(first, "first");
    listenFor(second, "second");
    // Not running yet: unpaused by hand, called in the order they were added.
    first->resume();
    second->resume();
    EXPECT_EQ(post(), (Log{"first", "second"}));

    director->runFirstScene(scene);
    director->drawFrame();
    EXPECT_EQ(post(), (Log{"second", "first"}));
}

TEST_F(SceneEventTest, NodeListenersRunWhileTheNodeRunsAndGoWithIt) {
    Scene* scene = runScene();
    Node* node = Node::create();
    node->retain();
    EventListenerCustom* listener = listenFor(node, "node");
    listener->retain();

    EXPECT_TRUE(post().empty());  // paused until the node enters
    scene->addChild(node);
    EXPECT_EQ(post(), Log{"node"});
    node->pause();
    EXPECT_TRUE(post().empty());
    node->resume();
    EXPECT_EQ(post(), Log{"node"});
    node->removeFromParent();
    EXPECT_TRUE(post().empty());

    node->release();
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(listener->getReferenceCount(), 1u);  // this test's only
    listener->release();

    // A node given another dispatcher takes its listeners off the old one.
    Node* moved = Node::create();
    scene->addChild(moved);
    EventListenerCustom* movedListener = listenFor(moved, "moved");
    auto* other = new EventDispatcher();
    moved->setEventDispatcher(other);
    EXPECT_EQ(moved->getEventDispatcher(), other);
    EXPECT_FALSE(movedListener->isRegistered());
    EXPECT_TRUE(post().empty());
    moved->removeFromParent();
    other->release();
}

TEST_F(SceneEventTest, LayerSwitchesMakeAndDropTheirListeners) {
    Scene* scene = runScene();
    RecordingLayer* layer = RecordingLayer::create(&log);
    scene->addChild(layer);

    // Changing the mode while touch is off makes no listener.
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    layer->setTouchMode(Layer::TouchMode::ALL_AT_ONCE);
    log.clear();
    touchBegan();
    EXPECT_TRUE(log.empty());

    layer->setTouchEnabled(true);
    touchBegan();
    EXPECT_EQ(log, Log{"touchesBegan 1"});

    // One by one, swallowing: a fixed all-at-once listener behind it gets nothing left.
    auto* behind = EventListenerTouchAllAtOnce::create();
    behind->onTouchesBegan = [this](const std::vector<Touch*>&, Event*) {
        log.push_back("behind");
    };
    dispatcher->addListenerWithPriority(behind, 1);
    layer->setTouchMode(Layer::TouchMode::ONE_BY_ONE);
    log.clear();
    touchBegan();
    EXPECT_EQ(log, Log{"touchBegan"});

    layer->setSwallowsTouches(false);
    log.clear();
    touchBegan();
    EXPECT_EQ(log, (Log{"touchBegan", "behind"}));

    layer->setTouchEnabled(false);
    log.clear();
    touchBegan();
    EXPECT_EQ(log, Log{"behind"});
    dispatcher->removeListener(behind);

    layer->setKeyboardEnabled(true);
    EXPECT_TRUE(layer->isKeypadEnabled());
    EventKeyboard key(42, true);
    log.clear();
    dispatcher->dispatchEvent(&key);
    EXPECT_EQ(log, Log{"key 42"});
    layer->setKeypadEnabled(false);
    log.clear();
    dispatcher->dispatchEvent(&key);
    EXPECT_TRUE(log.empty());

    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(layer->isAccelerometerEnabled());
    Acceleration sample;
    sample.z = -1;
    EventAcceleration acceleration(sample);
    log.clear();
    dispatcher->dispatchEvent(&acceleration);
    EXPECT_EQ(log, Log{"acceleration -1.000000"});
    layer->setAccelerometerEnabled(false);
    log.clear();
    dispatcher->dispatchEvent(&acceleration);
    EXPECT_TRUE(log.empty());

    // A layer whose listeners were emptied behind its back still switches off safely.
    layer->setTouchEnabled(true);
    dispatcher->removeAllListeners();
    layer->setTouchEnabled(false);
}

TEST_F(SceneEventTest, TheDefaultCameraFollowsAProjectionChange) {
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);

    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    director->setProjection(Director::Projection::_3D);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
}

TEST_F(SceneEventTest, TheDirectorPostsItsEventsInFrameOrderWithItselfAsUserData) {
    runScene();
    for (const char* name : {Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT,
                             Director::EVENT_AFTER_DRAW, Director::EVENT_PROJECTION_CHANGED}) {
        dispatcher->addCustomListener(name, [this, name](EventCustom* event) {
            log.push_back(name);
            EXPECT_EQ(event->getUserData(), director);
        });
    }
    log.clear();
    director->drawFrame();
    EXPECT_EQ(log, (Log{"director_after_update", "director_after_visit", "director_after_draw"}));

    // Paused: no update, so no after-update.
    director->pause();
    log.clear();
    director->drawFrame();
    EXPECT_EQ(log, (Log{"director_after_visit", "director_after_draw"}));
    director->resume();

    log.clear();
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(log, Log{"director_projection_changed"});
}

TEST_F(SceneEventTest, ResetRemovesEveryListenerButThoseOfTheInternalIds) {
    dispatcher->addCustomListener("e", [this](EventCustom*) { log.push_back("e"); });
    dispatcher->addCustomListener("event_come_to_foreground",
                                  [this](EventCustom*) { log.push_back("foreground"); });
    director->reset();
    EXPECT_TRUE(post("e").empty());
    EXPECT_EQ(post("event_come_to_foreground"), Log{"foreground"});
}

}  // namespace
}  // namespace engine
