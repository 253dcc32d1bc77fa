#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/TransitionFade.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Console.h"
#include "engine/core/Director.h"
#include "engine/core/DisplayLinkDirector.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "host/app/RunLoop.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/DestructionLog.h"

namespace engine {
namespace {

using test::DirectorFixture;
using test::ProbeNode;
using test::SceneFixture;
using Log = std::vector<std::string>;

// Turns its node to an angle over its duration, and logs each step.
class TurnTo : public ActionInterval {
public:
    static TurnTo* create(float duration, float angle, Log* log = nullptr) {
        auto* action = new TurnTo(angle, log);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    TurnTo* clone() const override { return create(getDuration(), _angle, _log); }
    FiniteTimeAction* reverse() const override { return nullptr; }
    void update(float t) override {
        if (_log != nullptr) {
            _log->push_back("action");
        }
        if (_target != nullptr) {
            _target->setRotation(_angle * t);
        }
    }

private:
    TurnTo(float angle, Log* log) : _angle(angle), _log(log) {}
    float _angle;
    Log* _log;
};

// Whether the probe of that name was told onEnter and onExit in turn, starting with onEnter, that
// its transition finished only in between, and that it has left by the end of the log.
::testing::AssertionResult enterAndExitAlternate(const Log& log, const std::string& name) {
    bool entered = false;
    for (const std::string& entry : log) {
        const bool enter = entry == "enter:" + name;
        const bool exit = entry == "exit:" + name;
        const bool finished = entry == "entered:" + name;
        if ((enter && entered) || (exit && !entered) || (finished && !entered)) {
            return ::testing::AssertionFailure() << entry << " out of turn";
        }
        entered = enter || (entered && !exit);
    }
    if (entered) {
        return ::testing::AssertionFailure() << name << " has not left";
    }
    return ::testing::AssertionSuccess();
}

// A scene holding one probe, so that the scene's lifecycle shows in the log.
Scene* probedScene(const std::string& name, Log* log) {
    Scene* scene = Scene::create();
    scene->addChild(ProbeNode::create(name, log));
    return scene;
}

class DirectorSceneTest : public SceneFixture {
protected:
    // One display refresh, as the frame driver delivers it.
    void frame() { host::RunLoop::main().runRefreshes(1); }

    // Only the lifecycle entries of the log.
    Log lifecycle() const {
        Log entries;
        for (const std::string& entry : log) {
            if (entry.rfind("draw:", 0) != 0 && entry.rfind("update:", 0) != 0) {
                entries.push_back(entry);
            }
        }
        return entries;
    }

    Log log;
    // Written by the objects a test makes as they go, which may be after the test's body.
    Log gone;
};

TEST_F(DirectorSceneTest, FirstSceneEntersInTheNextFrame) {
    Scene* scene = probedScene("first", &log);
    director->runFirstScene(scene);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    EXPECT_TRUE(log.empty());
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_TRUE(scene->isRunning());
    EXPECT_EQ(lifecycle(), (Log{"enter:first", "entered:first"}));
    EXPECT_EQ(scene->getCameras().size(), 1u);
}

TEST_F(DirectorSceneTest, ReplaceSceneExitsAndCleansUpTheOutgoingScene) {
    Scene* first = probedScene("first", &log);
    director->runFirstScene(first);
    frame();
    Scene* second = probedScene("second", &log);
    first->retain();
    const unsigned int held = first->getReferenceCount();

    log.clear();
    director->replaceScene(second);
    EXPECT_EQ(director->getRunningScene(), first);
    frame();
    EXPECT_EQ(lifecycle(), (Log{"exiting:first", "exit:first", "cleanup:first", "enter:second",
                                "entered:second"}));
    EXPECT_EQ(director->getRunningScene(), second);
    EXPECT_FALSE(first->isRunning());
    // Neither the stack nor the Director hold the outgoing scene any more.
    EXPECT_EQ(first->getReferenceCount(), held - 2);
    first->release();
}

TEST_F(DirectorSceneTest, ReplacingTwiceInOneFrameDropsTheFirstPendingScene) {
    director->runFirstScene(probedScene("first", &log));
    frame();
    Scene* pending = probedScene("pending", &log);
    Scene* last = probedScene("last", &log);
    pending->retain();
    const unsigned int held = pending->getReferenceCount();

    log.clear();
    director->replaceScene(pending);
    director->replaceScene(pending);  // already pending: nothing
    director->replaceScene(last);
    EXPECT_EQ(lifecycle(), Log{"cleanup:pending"});
    EXPECT_EQ(pending->getReferenceCount(), held);
    frame();
    EXPECT_EQ(director->getRunningScene(), last);
    EXPECT_FALSE(pending->isRunning());
    pending->release();

    director->replaceScene(nullptr);
    director->runFirstScene(nullptr);
    EXPECT_EQ(director->getRunningScene(), last);
}

TEST_F(DirectorSceneTest, ReplacingTheRunningSceneWithItselfKeepsItAlive) {
    Scene* scene = probedScene("only", &log);
    director->runFirstScene(scene);
    frame();
    log.clear();
    director->replaceScene(scene);
    frame();
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_TRUE(scene->isRunning());
    EXPECT_EQ(lifecycle(),
              (Log{"exiting:only", "exit:only", "cleanup:only", "enter:only", "entered:only"}));
}

// Pending after a replacement with itself, the running scene is not dropped by a later
// replacement: it runs on until the switch, which tells it once that it leaves.
TEST_F(DirectorSceneTest, ReplacingTheRunningSceneWithItselfThenAnotherExitsItOnceInTheSwitch) {
    Scene* first = probedScene("first", &log);
    director->runFirstScene(first);
    frame();
    Scene* last = probedScene("last", &log);
    log.clear();
    director->replaceScene(first);
    director->replaceScene(last);
    EXPECT_TRUE(first->isRunning());
    frame();
    EXPECT_EQ(director->getRunningScene(), last);
    EXPECT_EQ(lifecycle(),
              (Log{"exiting:first", "exit:first", "cleanup:first", "enter:last", "entered:last"}));
}

TEST_F(DirectorSceneTest, EndExitsCleansUpAndReleasesTheRunningScene) {
    Scene* scene = probedScene("only", &log);
    director->runFirstScene(scene);
    frame();
    scene->retain();
    log.clear();
    director->end();
    frame();
    EXPECT_EQ(lifecycle(), (Log{"exit:only", "cleanup:only"}));
    EXPECT_EQ(scene->getReferenceCount(), 1u);
    scene->release();
}

// Records, when it dies, what the Director still holds.
class DirectorWitness : public Node {
public:
    static DirectorWitness* create(Log* log) {
        auto* node = new DirectorWitness(log);
        node->autorelease();
        return node;
    }
    ~DirectorWitness() override {
        const Director* director = Director::getExistingInstance();
        if (director == nullptr) {
            _log->push_back("no director");
            return;
        }
        for (const auto& [name, held] :
             {std::pair{"scene", director->getRunningScene() != nullptr},
              std::pair{"scheduler", director->getScheduler() != nullptr},
              std::pair{"action manager", director->getActionManager() != nullptr},
              std::pair{"event dispatcher", director->getEventDispatcher() != nullptr}}) {
            if (held) {
                _log->push_back(name);
            }
        }
    }

private:
    explicit DirectorWitness(Log* log) : _log(log) {}
    Log* _log;
};

TEST_F(DirectorSceneTest, PurgeLetsGoOfTheNotificationNodeAfterTheSceneBeforeTheMachinery) {
    director->runFirstScene(probedScene("only", &log));
    director->setNotificationNode(DirectorWitness::create(&log));
    frame();
    log.clear();
    director->end();
    frame();
    EXPECT_EQ(lifecycle(), (Log{"exit:only", "cleanup:only", "scheduler", "action manager",
                                "event dispatcher"}));
}

// A node whose draw queues a command of its own and then runs a hook once; the command runs
// another hook when the renderer executes it.
class HookedCommandNode : public Node {
public:
    static HookedCommandNode* create() {
        auto* node = new HookedCommandNode();
        node->init();
        node->autorelease();
        return node;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _command.init(_globalZOrder, transform, flags);
        _command.func = [this] { runOnce(&onRender); };
        renderer->addCommand(&_command);
        runOnce(&onDraw);
    }

    std::function<void()> onDraw;
    std::function<void()> onRender;

private:
    // The hook is taken out of its slot first: what it lets go may take this node with it.
    static void runOnce(std::function<void()>* slot) {
        if (*slot) {
            const std::function<void()> hook = std::move(*slot);
            *slot = nullptr;
            hook();
        }
    }

    CustomCommand _command{this};
};

// A reset or a restart, then what a game does to start over: a new scene run and the animation
// started. Asked for by any callback, inside a frame or outside one, the new scene runs in the
// frames that follow and they go on drawing it; the game may build it before the call, held by
// nothing but the autorelease pool, and finish it after.
TEST_F(DirectorSceneTest, ASceneRunAfterAResetOrRestartRunsWhereverItIsAskedFor) {
    struct Call {
        const char* name;
        std::function<void(Director*)> call;
        // A reset unschedules the action manager as it does everything else; a restart
        // schedules it again.
        bool actionsStep;
    };
    const std::vector<Call> calls = {
        {"reset", [](Director* d) { d->reset(); }, false},
        {"restart", [](Director* d) { d->restart(); }, true},
    };
    struct Asker {
        const char* name;
        // Arranges for the call in the running scene, or makes it at once.
        std::function<void(Director*, Scene*, const std::function<void()>&)> ask;
    };
    const std::vector<Asker> askers = {
        {"an action's callback",
         [](Director*, Scene* running, const std::function<void()>& startOver) {
             running->getChildren().at(0)->runAction(
                 Sequence::create(DelayTime::create(0), CallFunc::create(startOver), nullptr));
         }},
        {"a per-frame update",
         [](Director* d, Scene*, const std::function<void()>& startOver) {
             static int key;
             d->getScheduler()->schedulePerFrame(
                 [d, startOver](float) {
                     d->getScheduler()->unscheduleUpdate(&key);
                     startOver();
                 },
                 &key, 5, false);
         }},
        {"a node's draw",
         [](Director*, Scene* running, const std::function<void()>& startOver) {
             HookedCommandNode* node = HookedCommandNode::create();
             node->onDraw = startOver;
             running->addChild(node);
         }},
        {"a touch, outside a frame",
         [](Director* d, Scene*, const std::function<void()>& startOver) {
             EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
             listener->onTouchBegan = [startOver](Touch*, Event*) {
                 startOver();
                 return true;
             };
             d->getEventDispatcher()->addListenerWithPriority(listener, 1);
             const std::intptr_t id = 1;
             const float x = 320;
             const float y = 480;
             d->getOpenGLView()->beginTouches(1, &id, &x, &y);
             d->getOpenGLView()->endTouches(1, &id, &x, &y);
         }},
        {"a plain call, outside a frame",
         [](Director*, Scene*, const std::function<void()>& startOver) { startOver(); }},
    };
    for (const Call& c : calls) {
        for (const Asker& asker : askers) {
            SCOPED_TRACE(std::string(c.name) + " from " + asker.name);
            log.clear();
            director->runFirstScene(probedScene("old", &log));
            frame();
            Scene* next = nullptr;
            Node* probe = nullptr;
            Director* const d = director;
            const std::function<void()> startOver = [d, c, &next, &probe, this] {
                Scene* built = probedScene("next", &log);
                c.call(d);
                probe = built->getChildren().at(0);
                probe->runAction(TurnTo::create(1, 90));
                d->runFirstScene(built);
                d->startAnimation();
                next = built;
            };
            asker.ask(director, director->getRunningScene(), startOver);
            for (int i = 0; i < 3 && next == nullptr; ++i) {
                frame();
            }
            ASSERT_NE(next, nullptr);
            frame();
            frame();

            EXPECT_EQ(director->getRunningScene(), next);
            EXPECT_TRUE(next->isRunning());
            EXPECT_TRUE(probe->isRunning());
            EXPECT_EQ(std::count(log.begin(), log.end(), "enter:next"), 1);
            EXPECT_FALSE(static_cast<DisplayLinkDirector*>(director)->isInvalid());
            log.clear();
            viewLog.clear();
            frame();
            EXPECT_EQ(std::count(log.begin(), log.end(), "draw:next"), 1);
            EXPECT_EQ(std::count(viewLog.begin(), viewLog.end(), "swap"), 1);
            EXPECT_EQ(probe->getRotation() > 0, c.actionsStep);

            // The next case starts from a Director without a scene, its actions stepped.
            director->restart();
        }
    }
}

// Starting over (a reset, a new scene run and the animation started, as a splash screen does once
// it has appeared) from a callback of the scenes being switched, by a plain replacement or through
// a transition: the new scene runs, entered once, and every scene of the switch is freed once the
// frame is over, none before (AddressSanitizer).
TEST_F(DirectorSceneTest, StartingOverFromACallbackOfTheScenesBeingSwitchedRunsTheNewScene) {
    // The scenes of one switch, each with a child. The Director enters the arriving scene and
    // exits the leaving one: the transition both, or, without one, the incoming and the outgoing
    // scene (the arriving scene's row then repeats the incoming scene's).
    struct Switch {
        Node* outgoing;
        Node* outgoingChild;
        Node* incoming;
        Node* incomingChild;
        Node* arriving;
        Node* leaving;
    };
    using Setter = void (Node::*)(const std::function<void()>&);
    struct Place {
        const char* name;
        Node* Switch::*node;
        Setter callback;
        // The callback clears itself before it starts over.
        bool disarms;
    };
    const std::vector<Place> places = {
        {"the outgoing scene's exit-transition-started callback", &Switch::outgoing,
         &Node::setOnExitTransitionDidStartCallback, false},
        {"the onEnter of the scene that arrives", &Switch::arriving, &Node::setOnEnterCallback,
         false},
        {"the incoming scene's onEnter", &Switch::incoming, &Node::setOnEnterCallback, false},
        {"the onEnter of a child of the incoming scene", &Switch::incomingChild,
         &Node::setOnEnterCallback, false},
        {"the incoming scene's transition-finished callback, which disarms itself",
         &Switch::incoming, &Node::setOnEnterTransitionDidFinishCallback, true},
        {"the incoming scene's transition-finished callback, left set", &Switch::incoming,
         &Node::setOnEnterTransitionDidFinishCallback, false},
        {"the onExit of a node of the outgoing scene", &Switch::outgoingChild,
         &Node::setOnExitCallback, false},
        {"the onExit of the scene that leaves", &Switch::leaving, &Node::setOnExitCallback, false},
    };
    for (const bool throughTransition : {false, true}) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(place.name) +
                         (throughTransition ? ", through a transition" : ", replaced plainly"));
            gone.clear();
            log.clear();
            const auto scene = [this](const char* name) {
                auto* made = new test::Logged<Scene>(&gone, name);
                made->init();
                made->autorelease();
                return made;
            };
            // A probe, so that its lifecycle calls show in the log.
            const auto node = [this](Node* parent, const char* name) {
                auto* made = new test::Logged<ProbeNode>(&gone, name, &log);
                made->init();
                made->setName(name);
                parent->addChild(made);
                made->release();
                return made;
            };
            Scene* const outgoing = scene("outgoing");
            Node* const outgoingChild = node(outgoing, "outgoing child");
            director->runFirstScene(outgoing);
            frame();
            Scene* const incoming = scene("incoming");
            Node* const incomingChild = node(incoming, "incoming child");
            Scene* replacement = incoming;
            Log expectedGone{"outgoing", "outgoing child", "incoming", "incoming child", "new"};
            if (throughTransition) {
                auto* transition = new test::Logged<TransitionFade>(&gone, "transition");
                ASSERT_TRUE(transition->initWithDuration(0.2f, incoming, Color3B::BLACK));
                transition->autorelease();
                replacement = transition;
                expectedGone.push_back("transition");
            }
            const Switch s{outgoing,    outgoingChild,
                           incoming,    incomingChild,
                           replacement, throughTransition ? replacement : outgoing};

            int startedOver = 0;
            Scene* fresh = nullptr;
            Director* const d = director;
            Node* const armed = s.*place.node;
            (armed->*place.callback)([d, &startedOver, &fresh, &scene, this, armed, &place] {
                if (place.disarms) {
                    (armed->*place.callback)(nullptr);
                }
                ++startedOver;
                d->reset();
                fresh = scene("new");
                fresh->addChild(ProbeNode::create("new", &log));
                d->runFirstScene(fresh);
                d->startAnimation();
            });
            director->replaceScene(replacement);
            for (int i = 0; i < 40; ++i) {
                frame();
            }

            EXPECT_EQ(startedOver, 1);
            EXPECT_EQ(director->getRunningScene(), fresh);
            ASSERT_NE(fresh, nullptr);
            EXPECT_TRUE(fresh->isRunning());
            EXPECT_EQ(std::count(log.begin(), log.end(), "enter:new"), 1);
            EXPECT_TRUE(enterAndExitAlternate(log, "outgoing child"));
            EXPECT_TRUE(enterAndExitAlternate(log, "incoming child"));
            log.clear();
            frame();
            EXPECT_EQ(log, Log{"draw:new"});

            // The next case starts from a Director without a scene, its actions stepped.
            director->restart();
            ReleasePoolManager::getInstance()->getCurrentPool()->clear();
            std::sort(gone.begin(), gone.end());
            std::sort(expectedGone.begin(), expectedGone.end());
            EXPECT_EQ(gone, expectedGone);
        }
    }
}

// A scene whose onEnter and onExit overrides log the call, then do their work (a hook, run
// once) before the base class's call, as a subclass may.
class EarlyWorkScene : public Scene {
public:
    static EarlyWorkScene* create(const std::string& label, Log* log) {
        auto* scene = new EarlyWorkScene(label, log);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override {
        work("enter", &beforeEnter);
        Scene::onEnter();
    }
    void onExit() override {
        work("exit", &beforeExit);
        Scene::onExit();
    }
    void onEnterTransitionDidFinish() override {
        _log->push_back("entered:" + _label);
        Scene::onEnterTransitionDidFinish();
    }

    std::function<void()> beforeEnter;
    std::function<void()> beforeExit;

private:
    EarlyWorkScene(std::string label, Log* log) : _label(std::move(label)), _log(log) {}
    void work(const char* call, std::function<void()>* hook) {
        _log->push_back(std::string(call) + ":" + _label);
        if (const std::function<void()> once = std::exchange(*hook, nullptr)) {
            once();
        }
    }

    std::string _label;
    Log* _log;
};

// A scene's override that starts over, or asks for another scene, before its base class's
// onEnter or onExit: the scene it left neither runs nor enters its children, it is told onEnter
// and onExit in turn, and the new scene runs.
TEST_F(DirectorSceneTest, WorkAnOverrideDoesBeforeItsBaseCallSeesItsSceneEnteredOrExited) {
    struct Work {
        const char* name;
        std::function<void(Director*, Scene*)> run;
    };
    const std::vector<Work> works = {
        {"restarts and runs a new scene",
         [](Director* d, Scene* fresh) {
             d->restart();
             d->runFirstScene(fresh);
             d->startAnimation();
         }},
        {"resets and runs a new scene",
         [](Director* d, Scene* fresh) {
             d->reset();
             d->runFirstScene(fresh);
             d->startAnimation();
         }},
        {"replaces the scene", [](Director* d, Scene* fresh) { d->replaceScene(fresh); }},
    };
    struct Route {
        const char* name;
        // The work is in onExit, and the scene runs first, then is replaced; otherwise it is in
        // onEnter, and the scene comes in by the route.
        bool inExit;
        bool runFirst;
        bool fade;
    };
    const std::vector<Route> routes = {
        {"onEnter of the first scene run", false, true, false},
        {"onEnter of a scene replacing the running one", false, false, false},
        {"onEnter of the incoming scene of a fade", false, false, true},
        {"onExit of a scene replaced", true, true, false},
        {"onExit of the outgoing scene of a fade", true, true, true},
    };
    for (const Route& route : routes) {
        for (const Work& work : works) {
            SCOPED_TRACE(std::string("the ") + route.name + " " + work.name);
            log.clear();
            const RefPtr<EarlyWorkScene> hooked(EarlyWorkScene::create("hooked", &log));
            hooked->addChild(ProbeNode::create("hooked child", &log));
            const RefPtr<EarlyWorkScene> fresh(EarlyWorkScene::create("fresh", &log));
            int startedOver = 0;
            Director* const d = director;
            const std::function<void()> startOver = [d, &work, &fresh, &startedOver] {
                ++startedOver;
                work.run(d, fresh.get());
            };
            // Brought in by the route: plainly, or under a fade.
            const auto bringIn = [this, &route](Scene* scene) {
                if (!route.fade) {
                    director->replaceScene(scene);
                    return;
                }
                TransitionFade* transition = TransitionFade::create(0.2f, scene, Color3B::BLACK);
                ASSERT_NE(transition, nullptr);
                director->replaceScene(transition);
            };
            if (route.inExit) {
                director->runFirstScene(hooked.get());
                frame();
                hooked->beforeExit = startOver;
                bringIn(EarlyWorkScene::create("after", &log));
            } else {
                hooked->beforeEnter = startOver;
                if (route.runFirst) {
                    director->runFirstScene(hooked.get());
                } else {
                    director->runFirstScene(EarlyWorkScene::create("before", &log));
                    frame();
                    bringIn(hooked.get());
                }
            }
            for (int i = 0; i < 40; ++i) {
                frame();
            }

            EXPECT_EQ(startedOver, 1);
            EXPECT_EQ(director->getRunningScene(), fresh.get());
            EXPECT_TRUE(fresh->isRunning());
            EXPECT_EQ(std::count(log.begin(), log.end(), "enter:fresh"), 1);
            EXPECT_FALSE(hooked->isRunning());
            EXPECT_FALSE(hooked->getChildren().at(0)->isRunning());
            for (const char* name : {"hooked", "hooked child", "before", "after"}) {
                EXPECT_TRUE(enterAndExitAlternate(log, name));
            }

            // The next case starts from a Director without a scene.
            director->restart();
            ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        }
    }
}

// What the notification node and the statistics labels queue is drawn by the frame's last render;
// a command of that render, or the node's own draw, may let them go before it.
TEST_F(DirectorSceneTest, TheFrameHoldsWhatItsLastRenderDrawsUntilItIsOver) {
    struct Case {
        const char* name;
        bool stats;
        std::function<void(HookedCommandNode*)> arrange;
    };
    const std::vector<Case> cases = {
        {"the notification node lets itself go in its draw", false,
         [](HookedCommandNode* node) {
             node->onDraw = [] { Director::getInstance()->setNotificationNode(nullptr); };
         }},
        {"a command before the statistics resets the Director", true,
         [](HookedCommandNode* node) {
             node->onRender = [] { Director::getInstance()->reset(); };
         }},
        {"a command before the statistics restarts the Director", true,
         [](HookedCommandNode* node) {
             node->onRender = [] { Director::getInstance()->restart(); };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director->setDisplayStats(c.stats);
        director->markStatsLabelsOutdated();
        director->runFirstScene(probedScene("scene", &log));
        HookedCommandNode* node = HookedCommandNode::create();
        director->setNotificationNode(node);
        // The first frame builds the statistics labels; then only the Director holds them and
        // the node.
        director->drawFrame();
        ReleasePoolManager::getInstance()->getCurrentPool()->clear();
        ASSERT_EQ(director->getFPSLabel() != nullptr, c.stats);

        c.arrange(node);
        director->drawFrame();
        if (c.stats) {
            EXPECT_EQ(director->getFPSLabel(), nullptr);
            EXPECT_EQ(director->getRunningScene(), nullptr);
        } else {
            EXPECT_EQ(director->getNotificationNode(), nullptr);
        }
        director->setNotificationNode(nullptr);
        director->restart();
    }
}

TEST_F(DirectorSceneTest, FrameCountsWhatTheSceneDrewThenVisitsTheNotificationNode) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    scene->addChild(ProbeNode::create("scene", &log));
    scene->addChild(LayerColor::create(Color4B(0, 0, 255, 128)));
    director->setNotificationNode(ProbeNode::create("notification", &log));
    director->runFirstScene(scene);
    frame();
    frame();
    const Renderer* renderer = director->getRenderer();
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 8u);
    Log draws;
    for (const std::string& entry : log) {
        if (entry.rfind("draw:", 0) == 0) {
            draws.push_back(entry);
        }
    }
    EXPECT_EQ(draws, (Log{"draw:scene", "draw:notification", "draw:scene", "draw:notification"}));
    director->setNotificationNode(nullptr);
}

TEST_F(DirectorSceneTest, ActionsStepBeforeTheNodesOwnUpdate) {
    Scene* scene = Scene::create();
    ProbeNode* node = ProbeNode::create("node", &log);
    scene->addChild(node);
    node->scheduleUpdate();
    node->runAction(TurnTo::create(1, 90, &log));
    director->runFirstScene(scene);
    frame();
    log.clear();
    frame();
    Log steps;
    for (const std::string& entry : log) {
        if (entry == "action" || entry == "update:node") {
            steps.push_back(entry);
        }
    }
    EXPECT_EQ(steps, (Log{"action", "update:node"}));
}

TEST_F(DirectorSceneTest, ConsolePrintsTheSceneGraph) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    Console* console = director->getConsole();
    auto reply = [&] {
        director->getScheduler()->update(0);
        std::string bytes;
        char buffer[4096];
        ssize_t received;
        while ((received = recv(fds[1], buffer, sizeof(buffer), MSG_DONTWAIT)) > 0) {
            bytes.append(buffer, static_cast<size_t>(received));
        }
        return bytes;
    };

    ASSERT_TRUE(console->runCommand(fds[0], "scenegraph"));
    EXPECT_EQ(reply(), "\nTotal Nodes: 0\n> ");

    Scene* scene = Scene::create();
    Node* child = Node::create();
    child->setTag(3);
    child->addChild(LayerColor::create());
    scene->addChild(child);
    director->runFirstScene(scene);
    frame();
    ASSERT_TRUE(console->runCommand(fds[0], "scenegraph"));
    EXPECT_EQ(
        reply(),
        "\n <Scene | tag = -1>\n- <Node | Tag = -1\n- <Node | Tag = 3\n-- <LayerColor | Tag = "
        "-1>\nTotal Nodes: 4\n> ");
    close(fds[0]);
    close(fds[1]);
}

// The real frame loop drawing into a view of 64 × 64 pixels.
class LayerColorPixelTest : public DirectorFixture {};

TEST_F(LayerColorPixelTest, OverlappingLayersBlendAndATurnedLayerShowsItsEdge) {
    CCEAGLView* view = gl.createView(64, 64, 1);
    ASSERT_NE(view, nullptr);
    Director* director = Director::getInstance();
    director->setGLView(GLViewImpl::createWithEAGLView(view));

    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(255, 0, 0, 128)));
    LayerColor* turned = LayerColor::create(Color4B(0, 0, 255, 128));
    turned->setContentSize(Size(32, 32));
    turned->setIgnoreAnchorPointForPosition(false);
    turned->setPosition(32, 32);
    turned->runAction(TurnTo::create(0.05f, 45));
    scene->addChild(turned);
    director->runFirstScene(scene);
    host::RunLoop::main().runRefreshes(8);
    ASSERT_FLOAT_EQ(turned->getRotation(), 45.0f);

    const host::PixelImage image = GLTestContext::readViewPixels(view);
    ASSERT_EQ(image.width, 64);
    // Pixel (x, y), counted from the lower left as GL counts, against a colour, within 2 levels.
    auto pixelIs = [&](int x, int y, std::vector<int> expected) -> ::testing::AssertionResult {
        const std::uint8_t* p = image.pixel(x, image.height - 1 - y);
        for (std::size_t i = 0; i < 3; ++i) {
            if (std::abs(p[i] - expected[i]) > 2) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") is " << int(p[0]) << " " << int(p[1])
                       << " " << int(p[2]);
            }
        }
        return ::testing::AssertionSuccess();
    };
    const std::vector<int> redOnly{128, 0, 0};
    const std::vector<int> blueOverRed{64, 0, 128};
    // Only the red layer: a corner of the window, and a corner of the square before it turned.
    EXPECT_TRUE(pixelIs(2, 2, redOnly));
    EXPECT_TRUE(pixelIs(45, 45, redOnly));
    // Blue over red: the centre, and points of the turned square beyond the unturned one.
    EXPECT_TRUE(pixelIs(32, 32, blueOverRed));
    EXPECT_TRUE(pixelIs(51, 32, blueOverRed));
    EXPECT_TRUE(pixelIs(32, 51, blueOverRed));
}

}  // namespace
}  // namespace engine
