#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/RepeatForever.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/TransitionCrossFade.h"
#include "engine/actions/TransitionFade.h"
#include "engine/actions/TransitionFadeBL.h"
#include "engine/actions/TransitionFadeDown.h"
#include "engine/actions/TransitionFadeTR.h"
#include "engine/actions/TransitionFadeUp.h"
#include "engine/actions/TransitionFlipAngular.h"
#include "engine/actions/TransitionFlipX.h"
#include "engine/actions/TransitionFlipY.h"
#include "engine/actions/TransitionJumpZoom.h"
#include "engine/actions/TransitionMoveInB.h"
#include "engine/actions/TransitionMoveInL.h"
#include "engine/actions/TransitionMoveInR.h"
#include "engine/actions/TransitionMoveInT.h"
#include "engine/actions/TransitionRotoZoom.h"
#include "engine/actions/TransitionSceneOriented.h"
#include "engine/actions/TransitionShrinkGrow.h"
#include "engine/actions/TransitionSlideInB.h"
#include "engine/actions/TransitionSlideInL.h"
#include "engine/actions/TransitionSlideInR.h"
#include "engine/actions/TransitionSlideInT.h"
#include "engine/actions/TransitionSplitCols.h"
#include "engine/actions/TransitionSplitRows.h"
#include "engine/actions/TransitionTurnOffTiles.h"
#include "engine/actions/TransitionZoomFlipAngular.h"
#include "engine/actions/TransitionZoomFlipX.h"
#include "engine/actions/TransitionZoomFlipY.h"
#include "engine/core/AutoreleasePool.h"
#include "engine/core/Director.h"
#include "engine/core/Scheduler.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchAllAtOnce.h"
#include "engine/events/Touch.h"
#include "engine/image/Image.h"
#include "engine/platform/ios/Application.h"
#include "engine/platform/ios/CCEAGLView.h"
#include "engine/platform/ios/GLViewImpl.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Menu.h"
#include "engine/scene/MenuItem.h"
#include "host/app/Application.h"
#include "host/gl/Window.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/GLViewAppDelegate.h"
#include "tests/support/ImageEncoders.h"
#include "tests/support/TransitionFixture.h"

namespace engine {
namespace {

using test::atRest;
using Log = std::vector<std::string>;
using test::ProbeNode;

// A scene that writes its lifecycle calls and its end into a shared log.
class RecordingScene : public Scene {
public:
    static RecordingScene* create(const std::string& name, Log* log) {
        auto* scene = new RecordingScene(name, log);
        scene->init();
        scene->autorelease();
        return scene;
    }
    ~RecordingScene() override { record("free"); }

    void onEnter() override {
        record("enter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        record("entered");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        record("exiting");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        record("exit");
        Scene::onExit();
    }
    void cleanup() override {
        record("cleanup");
        Scene::cleanup();
    }

private:
    RecordingScene(std::string name, Log* log) : _label(std::move(name)), _log(log) {}
    void record(const char* what) { _log->push_back(std::string(what) + ":" + _label); }

    std::string _label;
    Log* _log;
};

// The game's cross-fade, writing its own lifecycle calls into the log as "T".
class RecordingCrossFade : public TransitionCrossFade {
public:
    static RecordingCrossFade* create(float t, Scene* scene, Log* log) {
        auto* transition = new RecordingCrossFade(log);
        if (!transition->initWithDuration(t, scene)) {
            delete transition;
            return nullptr;
        }
        transition->autorelease();
        return transition;
    }
    ~RecordingCrossFade() override { _log->push_back("free:T"); }

    void onEnter() override {
        _log->push_back("enter:T");
        TransitionCrossFade::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        _log->push_back("entered:T");
        TransitionCrossFade::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        _log->push_back("exiting:T");
        TransitionCrossFade::onExitTransitionDidStart();
    }
    void onExit() override {
        _log->push_back("exit:T");
        TransitionCrossFade::onExit();
    }
    void cleanup() override {
        _log->push_back("cleanup:T");
        TransitionCrossFade::cleanup();
    }

private:
    explicit RecordingCrossFade(Log* log) : _log(log) {}
    Log* _log;
};

using Factory = std::function<TransitionScene*(float, Scene*)>;

struct Kind {
    const char* name;
    Factory create;
    bool inOnTop;
};

// Every transition, with the scene its class puts on top.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"RotoZoom", [](float t, Scene* s) { return TransitionRotoZoom::create(t, s); }, true},
        {"JumpZoom", [](float t, Scene* s) { return TransitionJumpZoom::create(t, s); }, true},
        {"MoveInL", [](float t, Scene* s) { return TransitionMoveInL::create(t, s); }, true},
        {"MoveInR", [](float t, Scene* s) { return TransitionMoveInR::create(t, s); }, true},
        {"MoveInT", [](float t, Scene* s) { return TransitionMoveInT::create(t, s); }, true},
        {"MoveInB", [](float t, Scene* s) { return TransitionMoveInB::create(t, s); }, true},
        {"SlideInL", [](float t, Scene* s) { return TransitionSlideInL::create(t, s); }, false},
        {"SlideInR", [](float t, Scene* s) { return TransitionSlideInR::create(t, s); }, true},
        {"SlideInT", [](float t, Scene* s) { return TransitionSlideInT::create(t, s); }, false},
        {"SlideInB", [](float t, Scene* s) { return TransitionSlideInB::create(t, s); }, true},
        {"ShrinkGrow", [](float t, Scene* s) { return TransitionShrinkGrow::create(t, s); }, true},
        {"Fade", [](float t, Scene* s) { return TransitionFade::create(t, s); }, true},
        {"CrossFade", [](float t, Scene* s) { return TransitionCrossFade::create(t, s); }, true},
    };
    return all;
}

// The bottom-left tile wave, which has no factory of its own.
class FadeTRForTest : public TransitionFadeTR {
public:
    static FadeTRForTest* create(float t, Scene* scene) {
        auto* transition = new FadeTRForTest();
        return autoreleasedOrNull(transition, transition->initWithDuration(t, scene));
    }
};

template <class T>
Factory factory() {
    return [](float t, Scene* s) -> TransitionScene* { return T::create(t, s); };
}

// Every transition the engine has, by name.
const std::vector<std::pair<const char*, Factory>>& everyKind() {
    static const std::vector<std::pair<const char*, Factory>> all = {
        {"RotoZoom", factory<TransitionRotoZoom>()},
        {"JumpZoom", factory<TransitionJumpZoom>()},
        {"MoveInL", factory<TransitionMoveInL>()},
        {"MoveInR", factory<TransitionMoveInR>()},
        {"MoveInT", factory<TransitionMoveInT>()},
        {"MoveInB", factory<TransitionMoveInB>()},
        {"SlideInL", factory<TransitionSlideInL>()},
        {"SlideInR", factory<TransitionSlideInR>()},
        {"SlideInT", factory<TransitionSlideInT>()},
        {"SlideInB", factory<TransitionSlideInB>()},
        {"ShrinkGrow", factory<TransitionShrinkGrow>()},
        {"Fade", factory<TransitionFade>()},
        {"CrossFade", factory<TransitionCrossFade>()},
        {"SceneOriented",
         [](float t, Scene* s) -> TransitionScene* {
             return TransitionSceneOriented::create(t, s, TransitionScene::Orientation::LEFT_OVER);
         }},
        {"FlipX", factory<TransitionFlipX>()},
        {"FlipY", factory<TransitionFlipY>()},
        {"FlipAngular", factory<TransitionFlipAngular>()},
        {"ZoomFlipX", factory<TransitionZoomFlipX>()},
        {"ZoomFlipY", factory<TransitionZoomFlipY>()},
        {"ZoomFlipAngular", factory<TransitionZoomFlipAngular>()},
        {"TurnOffTiles", factory<TransitionTurnOffTiles>()},
        {"SplitCols", factory<TransitionSplitCols>()},
        {"SplitRows", factory<TransitionSplitRows>()},
        {"FadeTR", factory<FadeTRForTest>()},
        {"FadeBL", factory<TransitionFadeBL>()},
        {"FadeUp", factory<TransitionFadeUp>()},
        {"FadeDown", factory<TransitionFadeDown>()},
    };
    return all;
}

// A scene of one colour with a probe that logs "draw:<name>" when it is drawn.
Scene* colouredScene(const std::string& name, const Color4B& color, Log* draws) {
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(color));
    scene->addChild(ProbeNode::create(name, draws));
    return scene;
}

// Only the draw entries of a probe log.
Log drawsIn(const Log& log) {
    Log draws;
    for (const std::string& entry : log) {
        if (entry.rfind("draw:", 0) == 0) {
            draws.push_back(entry);
        }
    }
    return draws;
}

// Whether the transition runs to an end of its own: the flips' base has no timeline, and never
// ends.
bool endsByItself(const std::string& kind) {
    return kind != "SceneOriented";
}

// The factory of a kind, by name.
const Factory& kindNamed(const std::string& name) {
    for (const auto& [kind, create] : everyKind()) {
        if (name == kind) {
            return create;
        }
    }
    ADD_FAILURE() << "no transition " << name;
    return everyKind().front().second;
}

// Writes the node's lifecycle calls into the log, as the recording scenes do, through its
// callbacks: for a transition of any kind.
void recordCalls(Node* node, const std::string& name, Log* log) {
    node->setOnEnterCallback([log, name] { log->push_back("enter:" + name); });
    node->setOnEnterTransitionDidFinishCallback([log, name] { log->push_back("entered:" + name); });
    node->setOnExitTransitionDidStartCallback([log, name] { log->push_back("exiting:" + name); });
    node->setOnExitCallback([log, name] { log->push_back("exit:" + name); });
}

// Follows each scene's lifecycle calls in the log: onEnter and onExit alternate; within an entry
// the scene hears at most once that it starts to leave and that its transition finished; it is
// cleaned up at most once after it leaves. At the end only the running scene has entered, and it
// has heard that its transition finished.
::testing::AssertionResult callsInOrder(const Log& log, const std::string& running) {
    struct State {
        bool entered = false;
        bool finished = false;
        bool exiting = false;
        bool cleaned = false;
    };
    std::map<std::string, State> scenes;
    std::string calls;
    for (const std::string& entry : log) {
        calls += " " + entry;
        const std::size_t colon = entry.find(':');
        const std::string call = entry.substr(0, colon);
        State& scene = scenes[entry.substr(colon + 1)];
        bool inOrder = true;
        if (call == "enter") {
            inOrder = !scene.entered;
            scene = State();
            scene.entered = true;
        } else if (call == "exit") {
            inOrder = scene.entered;
            scene.entered = false;
        } else if (call == "entered") {
            inOrder = scene.entered && !scene.finished;
            scene.finished = true;
        } else if (call == "exiting") {
            inOrder = scene.entered && !scene.exiting;
            scene.exiting = true;
        } else if (call == "cleanup") {
            inOrder = !scene.entered && !scene.cleaned;
            scene.cleaned = true;
        }
        if (!inOrder) {
            return ::testing::AssertionFailure() << entry << " out of order in" << calls;
        }
    }
    for (const auto& [name, scene] : scenes) {
        if (scene.entered != (name == running) || (name == running && !scene.finished)) {
            return ::testing::AssertionFailure()
                   << name << (scene.entered ? " runs" : " does not run")
                   << (scene.finished ? "" : " unfinished") << " at the end of" << calls;
        }
    }
    return ::testing::AssertionSuccess();
}

// Calls its function from a Scheduler timer at the given tick, once.
class TickTimer : public Ref {
public:
    TickTimer(int tick, std::function<void()> function)
        : _tick(tick), _function(std::move(function)) {}

    void fire(float) {
        if (++_ticks == _tick) {
            Director::getInstance()->getScheduler()->unschedule(
                static_cast<ScheduleSelector>(&TickTimer::fire), this);
            _function();
        }
    }

private:
    int _tick;
    int _ticks = 0;
    std::function<void()> _function;
};

class TransitionTest : public test::TransitionFixture {
protected:
    // Runs frames until the scene runs, at most limit; answers how many it took (limit + 1 when
    // it never came).
    int framesUntilRunning(Scene* scene, int limit) {
        for (int n = 1; n <= limit; ++n) {
            frame();
            if (director->getRunningScene() == scene) {
                return n;
            }
        }
        return limit + 1;
    }

    // What a user sees once no transition runs: the scene asked for last runs, shown at rest,
    // input is on, and every scene of the log heard its calls in order.
    void expectRunsAtRestWithInputOn(Scene* scene, const std::string& name) {
        EXPECT_EQ(director->getRunningScene(), scene);
        EXPECT_TRUE(atRest(scene)) << name;
        EXPECT_TRUE(callsInOrder(log, name));
        const int before = touchesReceived;
        tap(50, 50);
        EXPECT_EQ(touchesReceived, before + 1);
    }

    // Members: the scenes still running write into them when the Director is purged.
    Log log;
    Log probes;
};

TEST_F(TransitionTest, CrossFadeEntersExitsAndFreesTheScenesInOrder) {
    auto* a = RecordingScene::create("A", &log);
    a->addChild(ProbeNode::create("A", &probes));
    director->runFirstScene(a);
    frame();
    auto* b = RecordingScene::create("B", &log);
    b->addChild(ProbeNode::create("B", &probes));
    b->retain();

    log.clear();
    probes.clear();
    auto* t = RecordingCrossFade::create(0.4f, b, &log);
    ASSERT_NE(t, nullptr);
    director->replaceScene(t);
    frame();
    ASSERT_EQ(director->getRunningScene(), t);
    // The switch draws both scenes once, into the pictures; then neither is drawn until the
    // transition is over.
    EXPECT_EQ(drawsIn(probes), (Log{"draw:B", "draw:A"}));
    probes.clear();

    const int frames = framesUntilRunning(b, 60);
    // 0.4 s of fading at 60 steps a second, the first step at 0, and the switch one Scheduler
    // update after the fade ends; the float sum of the steps may fall either side of 0.4.
    EXPECT_GE(frames, 25);
    EXPECT_LE(frames, 27);
    EXPECT_EQ(drawsIn(probes), (Log{"draw:B"}));  // the frame of the switch

    // The incoming scene learns that its transition finished once it runs, after the
    // transition has left and before it is cleaned up.
    EXPECT_EQ(log, (Log{"enter:T", "exiting:A", "enter:B", "entered:T", "exiting:T", "exit:T",
                        "exit:A", "entered:B", "cleanup:T", "cleanup:A", "free:T", "free:A"}));
    EXPECT_TRUE(b->isRunning());
    EXPECT_TRUE(atRest(b));
    EXPECT_EQ(b->getReferenceCount(), 3u);  // the test, the scene stack and the running scene
    b->release();
}

TEST_F(TransitionTest, CrossFadeBlendsThePicturesFromTheOutgoingColourToTheIncoming) {
    show(colouredScene("A", Color4B(255, 0, 0, 255), nullptr));
    Scene* b = colouredScene("B", Color4B(0, 0, 255, 255), nullptr);
    director->replaceScene(TransitionCrossFade::create(0.4f, b));

    std::vector<std::array<int, 3>> middle;
    while (director->getRunningScene() != b && middle.size() < 60) {
        frame();
        const host::PixelImage image = GLTestContext::readViewPixels(view);
        const std::uint8_t* p = image.pixel(32, 32);
        middle.push_back({p[0], p[1], p[2]});
    }
    ASSERT_EQ(director->getRunningScene(), b);
    ASSERT_GE(middle.size(), 25u);

    // Red at the start, blue at the end, and never a step back in between.
    EXPECT_GE(middle.front()[0], 250);
    EXPECT_LE(middle.front()[2], 5);
    EXPECT_LE(middle.back()[0], 5);
    EXPECT_GE(middle.back()[2], 250);
    for (std::size_t i = 1; i < middle.size(); ++i) {
        EXPECT_LE(middle[i][0], middle[i - 1][0]) << "frame " << i;
        EXPECT_GE(middle[i][2], middle[i - 1][2]) << "frame " << i;
        EXPECT_LE(middle[i][1], 2) << "frame " << i;
    }
    // About 0.2 s in, both colours show.
    const auto& half = middle[middle.size() / 2];
    EXPECT_GT(half[0], 20);
    EXPECT_GT(half[2], 20);
}

TEST_F(TransitionTest, TapsDuringATransitionReachNoListenerAndTheFirstAfterIsDelivered) {
    test::writeWhitePng(bundle, "button.png", 20, 20);
    Log activated;
    show(Scene::create());
    Scene* b = Scene::create();
    MenuItemImage* item = MenuItemImage::create("button.png", "button.png",
                                                [&](Ref*) { activated.push_back("item"); });
    ASSERT_NE(item, nullptr);
    item->setPosition(16, 16);
    Menu* menu = Menu::create(item, nullptr);
    menu->setIgnoreAnchorPointForPosition(false);
    menu->setPosition(32, 32);
    b->addChild(menu);

    director->replaceScene(TransitionCrossFade::create(0.2f, b));
    for (int n = 0; n < 10; ++n) {
        frame();
        tap(16, 16);  // on the item
        tap(50, 50);  // off it
    }
    ASSERT_NE(director->getRunningScene(), b);
    EXPECT_TRUE(activated.empty());
    EXPECT_EQ(touchesReceived, 0);

    ASSERT_LE(framesUntilRunning(b, 30), 30);
    tap(16, 16);
    EXPECT_EQ(activated, Log{"item"});
    EXPECT_EQ(touchesReceived, 0);  // the menu swallowed it
    tap(50, 50);
    EXPECT_EQ(touchesReceived, 1);
}

TEST_F(TransitionTest, EveryTransitionHandsOverAtRestAndDrawsItsScenesInOrder) {
    constexpr float kDuration = 0.2f;
    // Every transition after a running scene, and first one with no scene running before (its
    // outgoing scene is a new empty one) whose timeline ends through the outgoing scene.
    std::vector<std::pair<const Kind*, bool>> runs = {{&kinds()[6], false}};
    for (const Kind& kind : kinds()) {
        runs.emplace_back(&kind, true);
    }
    for (const auto& [kindPointer, afterAScene] : runs) {
        const Kind& kind = *kindPointer;
        SCOPED_TRACE(std::string(kind.name) + (afterAScene ? "" : " as the first scene"));
        Log& draws = probes;
        draws.clear();
        Scene* a = nullptr;
        if (afterAScene) {
            a = colouredScene("A", Color4B(255, 0, 0, 255), &draws);
            a->retain();
            show(a);
        }
        Scene* b = colouredScene("B", Color4B(0, 0, 255, 255), &draws);
        TransitionScene* t = kind.create(kDuration, b);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->isInSceneOnTop(), kind.inOnTop);
        director->replaceScene(t);

        frame();  // the switch to the transition
        ASSERT_EQ(director->getRunningScene(), t);
        draws.clear();
        frame();
        if (a != nullptr) {
            const std::string name(kind.name);
            Log expected = kind.inOnTop ? Log{"draw:A", "draw:B"} : Log{"draw:B", "draw:A"};
            if (name == "CrossFade") {
                expected = {};  // only the pictures show
            } else if (name == "Fade") {
                expected = {"draw:A"};  // the incoming scene shows once the colour covers all
            }
            EXPECT_EQ(drawsIn(draws), expected);
        }

        const int frames = framesUntilRunning(b, 40);
        EXPECT_GE(frames, 12);
        EXPECT_LE(frames, 15);
        EXPECT_TRUE(atRest(b));
        if (a != nullptr) {
            EXPECT_TRUE(a->isVisible());
            EXPECT_FALSE(a->isRunning());
            a->release();
        }
        const int before = touchesReceived;
        tap(50, 50);
        EXPECT_EQ(touchesReceived, before + 1);
    }
}

TEST_F(TransitionTest, OddDurationsStillHandOver) {
    show(Scene::create());
    for (const Kind& kind : kinds()) {
        for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
            SCOPED_TRACE(std::string(kind.name) + " of " + std::to_string(duration));
            Scene* b = Scene::create();
            director->replaceScene(kind.create(duration, b));
            EXPECT_LE(framesUntilRunning(b, 10), 5);
            EXPECT_TRUE(atRest(b));
        }
    }
}

TEST_F(TransitionTest, NullOrRunningIncomingScenesMakeNoTransition) {
    Scene* running = Scene::create();
    show(running);
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        EXPECT_EQ(kind.create(0.4f, nullptr), nullptr);
        EXPECT_EQ(kind.create(0.4f, running), nullptr);
    }
    EXPECT_EQ(TransitionFade::create(0.4f, running, Color3B::WHITE), nullptr);
    EXPECT_EQ(director->getRunningScene(), running);

    // A transition replaced halfway by another keeps running, with both its scenes, under the
    // new one: neither may be the incoming scene of a third.
    auto* first = TransitionFade::create(0.4f, Scene::create());
    director->replaceScene(first);
    frame();
    frame();
    director->replaceScene(TransitionFade::create(0.4f, Scene::create()));
    frame();
    ASSERT_TRUE(first->isRunning());
    for (Scene* underneath : {first->getOutScene(), first->getInScene()}) {
        ASSERT_TRUE(underneath->isRunning());
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(kind.name);
            EXPECT_EQ(kind.create(0.4f, underneath), nullptr);
        }
    }
}

TEST_F(TransitionTest, JumpZoomMovesAnIncomingSceneThatRunsActionsOfItsOwn) {
    show(Scene::create());
    Scene* b = Scene::create();
    // Running an action already, the incoming scene is stepped before the outgoing one.
    b->runAction(RepeatForever::create(DelayTime::create(1)));
    director->replaceScene(TransitionJumpZoom::create(0.4f, b));
    frame();
    ASSERT_EQ(b->getPositionX(), 64);
    // At 0.3 s the incoming scene has jumped from the right edge to its place.
    for (int n = 0; n < 19; ++n) {
        frame();
    }
    EXPECT_NEAR(b->getPositionX(), 0, 6);
}

TEST_F(TransitionTest, ATransitionReplacedHalfwayStopsWhatItStartedAndLetsTheScenesGo) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        auto* a = RecordingScene::create("A", &log);
        show(a);
        auto* b = RecordingScene::create("B", &log);
        director->replaceScene(kind.create(0.4f, b));
        for (int n = 0; n < 12; ++n) {
            frame();
        }
        log.clear();

        Scene* c = Scene::create();
        director->replaceScene(c);
        frame();
        ASSERT_EQ(director->getRunningScene(), c);
        EXPECT_TRUE(c->isRunning());
        // Both scenes leave, are cleaned up and freed with the transition.
        EXPECT_EQ(log, (Log{"exit:A", "exit:B", "cleanup:A", "cleanup:B", "free:B", "free:A"}));
        // Well past the transition's end: nothing of it may run any more.
        for (int n = 0; n < 30; ++n) {
            frame();
        }
        EXPECT_EQ(director->getRunningScene(), c);
        int received = touchesReceived;
        tap(50, 50);
        EXPECT_EQ(touchesReceived, received + 1);
    }
}

// A transition that leaves while it enters (the incoming scene's onEnter callback resets the
// Director and starts over) starts none of its timeline, which would keep the scenes it runs on
// for ever: every kind lets both scenes go with itself.
TEST_F(TransitionTest, ATransitionLeftWhileItEntersStartsNothingAndLetsTheScenesGo) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        show(RecordingScene::create("A", &log));
        auto* b = RecordingScene::create("B", &log);
        Director* const d = director;
        b->setOnEnterCallback([d] {
            d->reset();
            d->runFirstScene(Scene::create());
            d->startAnimation();
        });
        director->replaceScene(kind.create(0.4f, b));
        log.clear();
        frame();
        frame();
        ASSERT_NE(director->getRunningScene(), nullptr);
        EXPECT_TRUE(director->getRunningScene()->isRunning());
        EXPECT_EQ(log, (Log{"exiting:A", "enter:B", "exit:A", "exit:B", "cleanup:A", "cleanup:B",
                            "free:B", "free:A"}));

        // The next kind starts from a Director without a scene, its actions stepped.
        director->restart();
    }
}

// A transition that has finished hands its incoming scene over in a later Scheduler update. A
// reset or a replacement that comes first leaves it with the incoming scene entered but never
// run: the scene leaves with the transition, and what runs next is what was asked for last.
TEST_F(TransitionTest, AResetOrReplacementBeforeAFinishedTransitionHandsOverLetsItsScenesGo) {
    struct Case {
        const char* name;
        std::function<void(Director*, Scene*)> overtake;
    };
    const std::vector<Case> cases = {
        {"a reset and a new scene run",
         [](Director* d, Scene* next) {
             d->reset();
             d->runFirstScene(next);
             d->startAnimation();
         }},
        {"a replacement", [](Director* d, Scene* next) { d->replaceScene(next); }},
    };
    for (const Case& c : cases) {
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            show(RecordingScene::create("A", &log));
            const RefPtr<Scene> b(RecordingScene::create("B", &log));
            TransitionScene* transition = kind.create(0.4f, b.get());
            director->replaceScene(transition);
            frame();
            frame();
            ASSERT_TRUE(b->isRunning());
            transition->finish();
            log.clear();

            Scene* next = RecordingScene::create("C", &log);
            c.overtake(director, next);
            for (int n = 0; n < 4; ++n) {
                frame();
            }
            EXPECT_EQ(director->getRunningScene(), next);
            EXPECT_FALSE(b->isRunning());
            EXPECT_EQ(std::count(log.begin(), log.end(), "exit:B"), 1);
            EXPECT_EQ(std::count(log.begin(), log.end(), "entered:B"), 0);

            // The next case starts from a Director without a scene, its actions stepped.
            director->restart();
        }
    }
}

// The outgoing scene hears that it starts to leave before the transition enters the incoming
// scene: a transition to that same scene asked for then would enter it a second time under the
// first, and is refused as one to a running scene is. The incoming scene enters once.
TEST_F(TransitionTest, ATransitionToTheSceneBeingEnteredAskedForAsTheOutgoingSceneLeavesIsRefused) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const RefPtr<Scene> a(RecordingScene::create("A", &log));
        show(a.get());
        const RefPtr<Scene> b(RecordingScene::create("B", &log));
        TransitionScene* second = nullptr;
        Scene* const out = a.get();
        a->setOnExitTransitionDidStartCallback([this, out, &b, &second, &kind] {
            out->setOnExitTransitionDidStartCallback(nullptr);
            second = kind.create(0.1f, b.get());
            if (second != nullptr) {
                director->replaceScene(second);
            }
        });
        log.clear();
        director->replaceScene(kind.create(0.1f, b.get()));
        EXPECT_LE(framesUntilRunning(b.get(), 40), 40);
        EXPECT_EQ(second, nullptr);
        EXPECT_TRUE(b->isRunning());
        EXPECT_EQ(std::count(log.begin(), log.end(), "enter:B"), 1);

        director->restart();
    }
}

// A scene the running transition shows (its outgoing scene, or its incoming one before the
// handover), asked for again and then overtaken by another replacement or a reset before the
// next frame, is not told that it leaves while the transition still shows it: it leaves once,
// with the transition.
TEST_F(TransitionTest, AScenePendingWhileItsTransitionShowsItLeavesOnceWithTheTransition) {
    struct Case {
        const char* name;
        std::function<void(Director*, Scene*)> overtake;
        // A replacement takes effect at the next frame's switch, a reset at once.
        bool atOnce;
    };
    const std::vector<Case> cases = {
        {"replaced", [](Director* d, Scene* next) { d->replaceScene(next); }, false},
        {"reset",
         [](Director* d, Scene* next) {
             d->reset();
             d->runFirstScene(next);
             d->startAnimation();
         },
         true},
    };
    for (const Case& c : cases) {
        for (const char* pending : {"A", "B"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + pending + " pending");
            const RefPtr<Scene> a(RecordingScene::create("A", &log));
            show(a.get());
            const RefPtr<Scene> b(RecordingScene::create("B", &log));
            director->replaceScene(TransitionFade::create(0.4f, b.get()));
            frame();
            frame();
            ASSERT_TRUE(a->isRunning());
            ASSERT_TRUE(b->isRunning());
            log.clear();

            director->replaceScene(pending[0] == 'A' ? a.get() : b.get());
            Scene* next = RecordingScene::create("C", &log);
            c.overtake(director, next);
            if (!c.atOnce) {
                // Still the transition's scenes until the switch.
                EXPECT_TRUE(a->isRunning());
                EXPECT_TRUE(b->isRunning());
            }
            for (int n = 0; n < 4; ++n) {
                frame();
            }
            EXPECT_EQ(director->getRunningScene(), next);
            EXPECT_FALSE(a->isRunning());
            EXPECT_FALSE(b->isRunning());
            for (const char* scene : {"A", "B"}) {
                EXPECT_EQ(std::count(log.begin(), log.end(), std::string("exit:") + scene), 1)
                    << scene;
                EXPECT_LE(std::count(log.begin(), log.end(), std::string("cleanup:") + scene), 1)
                    << scene;
            }

            director->restart();
        }
    }
}

// The incoming scene learns that its transition finished once it is the running scene: a
// transition it asks for then starts from it, back to the scene the first one left, which
// enters once.
TEST_F(TransitionTest, ATransitionBackFromTheIncomingScenesFinishedCallbackStartsFromIt) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const RefPtr<Scene> a(RecordingScene::create("A", &log));
        show(a.get());
        const RefPtr<Scene> b(RecordingScene::create("B", &log));
        RefPtr<TransitionScene> back;
        Scene* const from = b.get();
        Scene* const to = a.get();
        b->setOnEnterTransitionDidFinishCallback([this, from, to, &back, &kind] {
            from->setOnEnterTransitionDidFinishCallback(nullptr);
            EXPECT_EQ(director->getRunningScene(), from);
            back = kind.create(0.1f, to);
            director->replaceScene(back.get());
        });
        director->replaceScene(kind.create(0.1f, b.get()));
        log.clear();
        EXPECT_LE(framesUntilRunning(a.get(), 40), 40);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->getOutScene(), b.get());
        EXPECT_TRUE(a->isRunning());
        EXPECT_FALSE(b->isRunning());
        EXPECT_EQ(std::count(log.begin(), log.end(), "enter:A"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "exit:A"), 1);
        EXPECT_EQ(std::count(log.begin(), log.end(), "exit:B"), 1);
    }
}

// A transition asked for by the outgoing scene's onExit callback, in a switch it overtakes, starts
// from that scene, which has left and stays the running scene until the transition runs. The
// transition never enters it again: it leaves once, is cleaned up once, and the transition still
// hands over, the scene it left neither shown nor moved.
TEST_F(TransitionTest, ATransitionAskedForWhileTheRunningSceneLeavesNeverEntersItAgain) {
    struct Case {
        const char* name;
        // Makes A leave through a switch to B.
        std::function<void(Director*, const Kind&, Scene* b)> leave;
    };
    const std::vector<Case> cases = {
        {"a plain replacement", [](Director* d, const Kind&, Scene* b) { d->replaceScene(b); }},
        // The running scene that has left is then the first transition.
        {"the end of a transition",
         [](Director* d, const Kind& kind, Scene* b) { d->replaceScene(kind.create(0.05f, b)); }},
    };
    for (const Case& c : cases) {
        for (const Kind& kind : kinds()) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            const RefPtr<Scene> a(RecordingScene::create("A", &log));
            show(a.get());
            Scene* const b = RecordingScene::create("B", &log);
            const RefPtr<Scene> next(RecordingScene::create("C", &log));
            RefPtr<TransitionScene> transition;
            Scene* runningThen = nullptr;
            Scene* const leaving = a.get();
            a->setOnExitCallback([this, leaving, &next, &transition, &runningThen, &kind] {
                leaving->setOnExitCallback(nullptr);
                runningThen = director->getRunningScene();
                transition = kind.create(0.1f, next.get());
                director->replaceScene(transition.get());
            });
            c.leave(director, kind, b);
            log.clear();

            ASSERT_LE(framesUntilRunning(next.get(), 40), 40);
            ASSERT_NE(transition, nullptr);
            EXPECT_EQ(transition->getOutScene(), runningThen);
            EXPECT_EQ(std::count(log.begin(), log.end(), "enter:A"), 0);
            EXPECT_EQ(std::count(log.begin(), log.end(), "enter:B"),
                      std::count(log.begin(), log.end(), "exit:B"));
            EXPECT_EQ(std::count(log.begin(), log.end(), "exiting:A"), 1);
            EXPECT_EQ(std::count(log.begin(), log.end(), "exit:A"), 1);
            EXPECT_EQ(std::count(log.begin(), log.end(), "cleanup:A"), 1);
            EXPECT_FALSE(a->isRunning());
            EXPECT_TRUE(next->isRunning());
            EXPECT_TRUE(atRest(next.get()));

            // The next case starts from a Director without a scene, its actions stepped.
            director->restart();
        }
    }
}

// A node carried from the outgoing scene into the incoming one without cleanup (a HUD that
// stays on screen) keeps its actions and its update when a call of the switch carries it before
// the outgoing scene is cleaned up: its exit calls, and every call of a scene that a transition
// hands over, which hears its transition finish before the transition is cleaned up with its
// outgoing scene. A node that a later call carries was cleaned up with its scene.
TEST_F(TransitionTest, ANodeCarriedOutOfTheOutgoingSceneBeforeItsCleanupKeepsItsActionsAndUpdate) {
    struct Way {
        const char* name;
        std::function<void(Director*, Scene* b)> to;
        bool handsOver;
    };
    const std::vector<Way> ways = {
        {"a plain replacement", [](Director* d, Scene* b) { d->replaceScene(b); }, false},
        {"a cross fade",
         [](Director* d, Scene* b) { d->replaceScene(TransitionCrossFade::create(0.1f, b)); },
         true},
        {"a fade replaced halfway",
         [this](Director* d, Scene* b) {
             d->replaceScene(TransitionFade::create(0.4f, Scene::create()));
             frame();
             frame();
             d->replaceScene(b);
         },
         false},
    };
    struct Point {
        const char* name;
        std::function<void(Scene* a, Scene* b, const std::function<void()>& carry)> hook;
        bool beforeTheCleanup;
    };
    const std::vector<Point> points = {
        {"the outgoing scene's exit start",
         [](Scene* a, Scene*, const std::function<void()>& carry) {
             a->setOnExitTransitionDidStartCallback(carry);
         },
         true},
        {"the outgoing scene's exit",
         [](Scene* a, Scene*, const std::function<void()>& carry) { a->setOnExitCallback(carry); },
         true},
        {"the incoming scene's entry",
         [](Scene*, Scene* b, const std::function<void()>& carry) { b->setOnEnterCallback(carry); },
         false},
        {"the incoming scene's transition finished",
         [](Scene*, Scene* b, const std::function<void()>& carry) {
             b->setOnEnterTransitionDidFinishCallback(carry);
         },
         false},
    };
    for (const Way& way : ways) {
        for (const Point& point : points) {
            SCOPED_TRACE(std::string(point.name) + ", " + way.name);
            const RefPtr<Scene> a(Scene::create());
            ProbeNode* hud = ProbeNode::create("hud", &probes);
            a->addChild(hud);
            hud->runAction(RepeatForever::create(DelayTime::create(1)));
            hud->scheduleUpdate();
            show(a.get());
            const RefPtr<Scene> b(Scene::create());
            Scene* const from = a.get();
            Scene* const to = b.get();
            point.hook(a.get(), b.get(), [hud, from, to] {
                if (hud->getParent() == from) {
                    const RefPtr<Node> held(hud);
                    hud->removeFromParentAndCleanup(false);
                    to->addChild(hud);
                }
            });

            way.to(director, b.get());
            ASSERT_LE(framesUntilRunning(b.get(), 40), 40);
            probes.clear();
            frame();
            frame();
            const bool kept = way.handsOver || point.beforeTheCleanup;
            EXPECT_EQ(hud->getParent(), b.get());
            EXPECT_TRUE(hud->isRunning());
            EXPECT_EQ(hud->getNumberOfRunningActions(), kept ? 1 : 0);
            EXPECT_EQ(std::count(probes.begin(), probes.end(), "update:hud"), kept ? 2 : 0);

            director->restart();
        }
    }
}

// Runs an action on the scene each time it enters, so that a test sees what its entry started.
void startsAnActionAsItEnters(Scene* scene) {
    scene->setOnEnterCallback(
        [scene] { scene->runAction(RepeatForever::create(DelayTime::create(1))); });
}

// A transition cut short ("tap to skip": the scene it shows asked for at once; or another one)
// leaves both its scenes as its end would, shown: neither runs on, or comes back later, hidden,
// moved, scaled or turned. The scene that runs then was cleaned up before it entered afresh, and
// keeps what that entry started.
TEST_F(TransitionTest, ATransitionCutShortLeavesBothScenesAtRestWhateverTheKind) {
    struct Way {
        const char* name;
        // Asks for a scene in the transition's middle and answers it.
        std::function<Scene*(Director*, Scene* a, Scene* b)> cut;
    };
    const std::vector<Way> ways = {
        {"the incoming scene asked for again",
         [](Director* d, Scene*, Scene* b) {
             d->replaceScene(b);
             return b;
         }},
        {"the outgoing scene asked for again",
         [](Director* d, Scene* a, Scene*) {
             d->replaceScene(a);
             return a;
         }},
        {"another scene asked for",
         [](Director* d, Scene*, Scene*) {
             Scene* c = Scene::create();
             startsAnActionAsItEnters(c);
             d->replaceScene(c);
             return c;
         }},
    };
    for (const Way& way : ways) {
        for (const auto& [name, create] : everyKind()) {
            SCOPED_TRACE(std::string(name) + ", " + way.name);
            const RefPtr<Scene> a(Scene::create());
            startsAnActionAsItEnters(a.get());
            show(a.get());
            const RefPtr<Scene> b(Scene::create());
            startsAnActionAsItEnters(b.get());
            director->replaceScene(create(0.4f, b.get()));
            for (int n = 0; n < 12; ++n) {
                frame();
            }

            Scene* next = way.cut(director, a.get(), b.get());
            ASSERT_LE(framesUntilRunning(next, 3), 3);
            frame();
            EXPECT_TRUE(atRest(a.get())) << "the outgoing scene";
            EXPECT_TRUE(atRest(b.get())) << "the incoming scene";
            EXPECT_TRUE(next->isRunning());
            EXPECT_EQ(next->getNumberOfRunningActions(), 1);

            director->restart();
        }
    }
}

// A transition's actions step in the order their scenes first ran actions, so the one that
// finishes the transition may step before another of its actions takes its last step in the same
// frame. A transition that runs to its end still leaves both scenes at rest, whatever the kind, for
// a transition as short as one frame and for a longer one.
TEST_F(TransitionTest, ATransitionThatEndsLeavesItsScenesAtRestWhicheverOfItsActionsStepsFirst) {
    for (const float duration : {1.0f / 60.0f, 0.4f}) {
        for (const auto& [name, create] : everyKind()) {
            if (std::string(name) == "SceneOriented") {
                continue;  // the flips' base has no timeline of its own, and never ends
            }
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(duration) + " s");
            // The outgoing scene's own action makes its actions step first.
            const RefPtr<Scene> a(Scene::create());
            startsAnActionAsItEnters(a.get());
            show(a.get());
            const RefPtr<Scene> b(Scene::create());
            director->replaceScene(create(duration, b.get()));
            ASSERT_LE(framesUntilRunning(b.get(), 40), 40);
            frame();
            EXPECT_TRUE(atRest(b.get())) << "the incoming scene";
            EXPECT_TRUE(atRest(a.get())) << "the outgoing scene";
            EXPECT_EQ(b->getNumberOfRunningActions(), 0);

            director->restart();
        }
    }
}

// A start-over (a reset, then the incoming scene run) from the incoming scene's own onEnter, as
// a transition to it enters, leaves the transition before its own part starts: the scene then
// runs at rest, and nothing of the transition reaches it later.
TEST_F(TransitionTest, AStartOverAsTheTransitionEntersRunsItsSceneAtRestWhateverTheKind) {
    for (const auto& [name, create] : everyKind()) {
        SCOPED_TRACE(name);
        show(Scene::create());
        const RefPtr<Scene> b(Scene::create());
        Director* const d = director;
        Scene* const scene = b.get();
        b->setOnEnterCallback([d, scene] {
            scene->setOnEnterCallback(nullptr);
            d->reset();
            d->runFirstScene(scene);
            d->startAnimation();
        });
        director->replaceScene(create(0.4f, b.get()));
        ASSERT_LE(framesUntilRunning(b.get(), 3), 3);
        for (int n = 0; n < 30; ++n) {
            frame();
        }
        EXPECT_EQ(director->getRunningScene(), b.get());
        EXPECT_TRUE(b->isRunning());
        EXPECT_TRUE(atRest(b.get()));
        EXPECT_EQ(b->getNumberOfRunningActions(), 0);

        director->restart();
    }
}

// A helper that always fades, given a scene already wrapped in a transition: both transitions
// start from the running scene. Whichever ends first, the innermost scene runs at the end, at rest
// and with input on: an inner transition that ends while the outer one runs hands over once it
// runs itself. The running scene leaves once, with the inner transition, and every scene hears
// its calls in order.
TEST_F(TransitionTest, ATransitionToATransitionRunsTheInnermostSceneAtRestWithInputOn) {
    struct Nest {
        std::string outer;
        std::string inner;
    };
    std::vector<Nest> nests;
    for (const auto& [name, create] : everyKind()) {
        if (endsByItself(name)) {
            nests.push_back({"Fade", name});
            if (std::string(name) != "Fade") {
                nests.push_back({name, "SlideInL"});
            }
        }
    }
    for (const Nest& nest : nests) {
        // Shorter than the outer transition, as long, and longer.
        for (const float innerDuration : {0.1f, 0.2f, 0.3f}) {
            SCOPED_TRACE(nest.outer + " of " + nest.inner + " of " + std::to_string(innerDuration) +
                         " s");
            log.clear();
            const RefPtr<Scene> a(RecordingScene::create("A", &log));
            show(a.get());
            const RefPtr<Scene> c(RecordingScene::create("C", &log));
            const RefPtr<TransitionScene> inner(kindNamed(nest.inner)(innerDuration, c.get()));
            ASSERT_NE(inner, nullptr);
            recordCalls(inner.get(), "inner", &log);
            const RefPtr<TransitionScene> outer(kindNamed(nest.outer)(0.2f, inner.get()));
            ASSERT_NE(outer, nullptr);
            recordCalls(outer.get(), "outer", &log);
            director->replaceScene(outer.get());

            ASSERT_LE(framesUntilRunning(c.get(), 60), 60);
            frame();
            frame();
            expectRunsAtRestWithInputOn(c.get(), "C");
            EXPECT_TRUE(atRest(a.get())) << "the scene that ran before";
            EXPECT_FALSE(outer->isRunning());
            EXPECT_FALSE(inner->isRunning());
            EXPECT_EQ(std::count(log.begin(), log.end(), "exit:A"), 1);

            startOver();
        }
    }
}

// A scene asked for through a second transition while a longer first one runs (by a timer or a
// node's update some frames in, or by the outgoing scene as the first starts: input is off, so
// no tap asks) is the last request and runs at the end, whatever the kind. The first transition,
// the second's outgoing scene by then, ends first but no longer runs, so it asks for nothing, and
// leaves with the second, its incoming scene too.
TEST_F(TransitionTest, ATransitionAskedForDuringALongerOneRunsItsSceneWhateverTheKind) {
    struct Asker {
        const char* name;
        // Calls ask at some point of the first transition, from the outgoing scene a.
        std::function<RefPtr<Ref>(Director*, Scene* a, const std::function<void()>& ask)> arm;
    };
    const std::vector<Asker> askers = {
        {"a timer",
         [](Director* d, Scene*, const std::function<void()>& ask) {
             const auto timer = RefPtr<TickTimer>::adopt(new TickTimer(8, ask));
             d->getScheduler()->schedule(static_cast<ScheduleSelector>(&TickTimer::fire),
                                         timer.get(), 0, UINT_MAX - 1, 0, false);
             return RefPtr<Ref>(timer.get());
         }},
        {"a node's update",
         [](Director* d, Scene* a, const std::function<void()>& ask) {
             Node* node = Node::create();
             a->addChild(node);
             auto ticks = std::make_shared<int>(0);
             d->getScheduler()->schedulePerFrame(
                 [ticks, ask](float) {
                     if (++*ticks == 8) {
                         ask();
                     }
                 },
                 node, 0, false);
             return RefPtr<Ref>(node);
         }},
        {"the outgoing scene's exit start",
         [](Director*, Scene* a, const std::function<void()>& ask) {
             a->setOnExitTransitionDidStartCallback([a, ask] {
                 a->setOnExitTransitionDidStartCallback(nullptr);
                 ask();
             });
             return RefPtr<Ref>();
         }},
    };
    for (const Asker& asker : askers) {
        for (const auto& [name, create] : everyKind()) {
            if (!endsByItself(name)) {
                continue;
            }
            SCOPED_TRACE(std::string(name) + ", asked for by " + asker.name);
            log.clear();
            const RefPtr<Scene> a(RecordingScene::create("A", &log));
            show(a.get());
            const RefPtr<Scene> b(RecordingScene::create("B", &log));
            const RefPtr<Scene> c(RecordingScene::create("C", &log));
            RefPtr<TransitionScene> second;
            const Factory& kind = create;
            const RefPtr<Ref> armed = asker.arm(director, a.get(), [this, &second, &kind, &c] {
                second = kind(1.0f, c.get());
                recordCalls(second.get(), "second", &log);
                director->replaceScene(second.get());
            });
            const RefPtr<TransitionScene> first(create(0.5f, b.get()));
            recordCalls(first.get(), "first", &log);
            director->replaceScene(first.get());

            ASSERT_LE(framesUntilRunning(c.get(), 120), 120);
            frame();
            frame();
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->getOutScene(), first.get());
            expectRunsAtRestWithInputOn(c.get(), "C");
            EXPECT_TRUE(atRest(b.get())) << "the scene asked for first";
            EXPECT_FALSE(first->isRunning());
            EXPECT_FALSE(b->isRunning());

            startOver();
        }
    }
}

// A transition that has ended hands over at a later Scheduler update. A scene asked for without a
// transition before that (in the update of the handover, ahead of it, or between the frames) is
// the last request, and runs: the transition asks for nothing, and its incoming scene leaves with
// it.
TEST_F(TransitionTest, ASceneAskedForBetweenATransitionsEndAndItsHandoverRunsWhateverTheKind) {
    for (const bool inTheUpdate : {true, false}) {
        for (const auto& [name, create] : everyKind()) {
            SCOPED_TRACE(std::string(name) + (inTheUpdate ? ", asked for in the update"
                                                          : ", asked for between frames"));
            log.clear();
            const RefPtr<Scene> a(RecordingScene::create("A", &log));
            show(a.get());
            const RefPtr<Scene> b(RecordingScene::create("B", &log));
            const RefPtr<Scene> c(RecordingScene::create("C", &log));
            const RefPtr<TransitionScene> transition(create(0.4f, b.get()));
            recordCalls(transition.get(), "T", &log);
            director->replaceScene(transition.get());
            frame();
            frame();
            // Its timeline's end, as an action calls it; the handover waits for a later update.
            transition->finish();
            frame();
            ASSERT_EQ(director->getRunningScene(), transition.get());

            Scheduler* const scheduler = director->getScheduler();
            if (inTheUpdate) {
                auto asked = std::make_shared<bool>(false);
                scheduler->schedulePerFrame(
                    [this, &c, asked](float) {
                        if (!*asked) {
                            *asked = true;
                            director->replaceScene(c.get());
                        }
                    },
                    this, 0, false);
            } else {
                director->replaceScene(c.get());
            }
            ASSERT_LE(framesUntilRunning(c.get(), 5), 5);
            scheduler->unscheduleUpdate(this);
            frame();
            expectRunsAtRestWithInputOn(c.get(), "C");
            EXPECT_TRUE(atRest(b.get())) << "the transition's incoming scene";
            EXPECT_FALSE(b->isRunning());

            startOver();
        }
    }
}

// A start-over (a reset, then another scene run) at any point of a transition to a transition
// (both under way, the inner one waiting to hand over, or the outer one handed over to it) lets
// every scene of both go in order: the scene run last runs, at rest, with input on.
TEST_F(TransitionTest, AStartOverDuringATransitionToATransitionRunsTheSceneRunLast) {
    for (const int frames : {2, 8, 12, 14, 15, 16}) {
        for (const float innerDuration : {0.1f, 0.3f}) {
            SCOPED_TRACE(std::to_string(frames) + " frames into a fade of a slide of " +
                         std::to_string(innerDuration) + " s");
            log.clear();
            show(RecordingScene::create("A", &log));
            Scene* c = RecordingScene::create("C", &log);
            TransitionScene* inner = TransitionSlideInL::create(innerDuration, c);
            recordCalls(inner, "inner", &log);
            TransitionScene* outer = TransitionFade::create(0.2f, inner);
            recordCalls(outer, "outer", &log);
            director->replaceScene(outer);
            for (int n = 0; n < frames; ++n) {
                frame();
            }

            Scene* d = RecordingScene::create("D", &log);
            director->reset();
            director->runFirstScene(d);
            director->startAnimation();
            listenForTouches();
            frame();
            frame();
            expectRunsAtRestWithInputOn(d, "D");

            startOver();
        }
    }
}

// A transition made while another scene ran, and asked for once a later one runs, does not show
// the running scene: that scene leaves and is cleaned up at the switch, as it would for a plain
// scene, and the transition, whose outgoing scene has left, hands over at once.
TEST_F(TransitionTest, ATransitionMadeBeforeTheRunningSceneRanLetsThatSceneLeave) {
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        log.clear();
        show(RecordingScene::create("A", &log));
        Scene* b = RecordingScene::create("B", &log);
        const RefPtr<TransitionScene> transition(kind.create(0.4f, b));
        recordCalls(transition.get(), "T", &log);
        show(RecordingScene::create("Y", &log));

        director->replaceScene(transition.get());
        ASSERT_LE(framesUntilRunning(b, 5), 5);
        frame();
        expectRunsAtRestWithInputOn(b, "B");
        EXPECT_EQ(std::count(log.begin(), log.end(), "cleanup:Y"), 1);

        startOver();
    }
}

// A transition is not set up again while it runs, nor with an incoming transition that leads to
// a scene that runs, or back to itself: it would show itself, or enter a scene twice. The
// transition under way hands over as it would.
TEST_F(TransitionTest, ATransitionIsNotSetUpToShowItselfOrLeadToARunningScene) {
    show(Scene::create());
    Scene* b = Scene::create();
    TransitionScene* running = TransitionFade::create(0.2f, b);
    director->replaceScene(running);
    frame();
    ASSERT_EQ(director->getRunningScene(), running);
    EXPECT_FALSE(running->initWithDuration(0.2f, Scene::create()));

    // The running transition's incoming scene, one transition in.
    EXPECT_EQ(TransitionFade::create(0.2f, TransitionSlideInL::create(0.2f, b)), nullptr);

    // A pair each the other's incoming scene.
    const RefPtr<TransitionScene> inner(TransitionFade::create(0.2f, Scene::create()));
    const RefPtr<TransitionScene> outer(TransitionFade::create(0.2f, inner.get()));
    ASSERT_NE(outer, nullptr);
    EXPECT_FALSE(inner->initWithDuration(0.2f, outer.get()));
    EXPECT_FALSE(outer->initWithDuration(0.2f, outer.get()));

    EXPECT_LE(framesUntilRunning(b, 30), 30);
    EXPECT_TRUE(atRest(b));
}

// Windows whose pictures cannot be made: none at all, and one beyond the texture limit.
class CrossFadeWithoutPicturesTest : public test::SceneFixture {};

TEST_F(CrossFadeWithoutPicturesTest, HandsOverAtOnce) {
    struct Case {
        const char* name;
        float width;
        float height;
    };
    for (const Case& c : {Case{"no window", 0, 0}, Case{"too wide", 1 << 20, 16}}) {
        SCOPED_TRACE(c.name);
        auto* view = new test::RecordingGLView(&viewLog, c.width, c.height);
        director->setGLView(view);
        view->release();
        Scene* a = Scene::create();
        a->retain();
        director->replaceScene(a);
        host::RunLoop::main().runRefreshes(1);
        ASSERT_EQ(director->getRunningScene(), a);

        Scene* b = Scene::create();
        director->replaceScene(TransitionCrossFade::create(0.4f, b));
        host::RunLoop::main().runRefreshes(3);
        EXPECT_EQ(director->getRunningScene(), b);
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(a->isVisible());
        a->release();
    }
}

class CrossFadeDelegate : public test::GLViewAppDelegate {};
HOST_REGISTER_APPLICATION_DELEGATE(CrossFadeDelegate);

class CrossFadeRunTest : public test::DirectorFixture {};

// The frames land in the build folder ("transition-frames/frame-NNNN.png") for a look.
TEST_F(CrossFadeRunTest, AHeadlessRunWritesARedSceneFadingIntoABlueOne) {
    constexpr int kFrames = 40;
    application.launch = [] {
        Scene* red = Scene::create();
        red->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
        red->runAction(Sequence::create(
            DelayTime::create(0.1f), CallFunc::create([] {
                Scene* blue = Scene::create();
                blue->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
                Director::getInstance()->replaceScene(TransitionCrossFade::create(0.4f, blue));
            }),
            nullptr));
        Director::getInstance()->runFirstScene(red);
        return true;
    };
    const std::filesystem::path folder = std::filesystem::absolute("transition-frames");
    std::filesystem::remove_all(folder);
    host::ApplicationConfig config;
    config.headless = true;
    config.frames = kFrames;
    config.windowSize = host::Size{64, 96};
    config.screenScale = 1;
    config.screenshotDir = folder.string();
    for (int n = 1; n <= kFrames; ++n) {
        config.screenshotFrames.push_back(n);
    }
    char arg0[] = "test";
    char* argv[] = {arg0, nullptr};
    ASSERT_EQ(host::applicationMain(1, argv, "CrossFadeDelegate", config), 0);

    std::vector<std::array<int, 3>> middle;
    for (int n = 1; n <= kFrames; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "frame-%04d.png", n);
        Image* image = new Image();
        ASSERT_TRUE(image->initWithImageFile((folder / name).string())) << name;
        const unsigned char* p =
            image->getData() + (static_cast<std::size_t>(48) * image->getWidth() + 32) * 4;
        middle.push_back({p[0], p[1], p[2]});
        image->release();
    }
    EXPECT_EQ(middle.front(), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(middle.back(), (std::array<int, 3>{0, 0, 255}));
    int mixed = 0;
    for (std::size_t i = 1; i < middle.size(); ++i) {
        EXPECT_LE(middle[i][0], middle[i - 1][0]) << "frame " << i + 1;
        EXPECT_GE(middle[i][2], middle[i - 1][2]) << "frame " << i + 1;
        mixed += middle[i][0] > 5 && middle[i][2] > 5;
    }
    // The 0.4 s of the fade, give or take its first and last frames.
    EXPECT_GE(mixed, 20);
    EXPECT_LE(mixed, 25);
}

}  // namespace
}  // namespace engine
