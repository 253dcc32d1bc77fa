/*
 * Exercises the game's screen switching and button helpers on a launched game fixture.
 * createTransition maps numeric types to transition scene classes, and showLayerInScene puts a
 * layer on a new scene with or without such a transition. The tests run frames until the handover
 * ends, then check that the new scene is at rest and accepts input. Other tests step a button's
 * bounce through the director's action manager, and cycle through the goTo functions while feeding
 * touches, so that a listener left by a released screen would be reached.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/actions/ActionManager.h"
#include "engine/actions/TransitionCrossFade.h"
#include "engine/actions/TransitionFade.h"
#include "engine/actions/TransitionFadeBL.h"
#include "engine/actions/TransitionFadeDown.h"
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
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/platform/ios/GLView.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/GameLayer.h"
#include "game/MainMenu.h"
#include "game/ResultLayer.h"
#include "game/SceneSwitch.h"
#include "tests/game/GameFixture.h"

namespace {

using startup_screens = GameFixture;

/// The screen the running scene shows, or null.
CommonLayer* runningScreen() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (scene == nullptr) {
        return nullptr;
    }
    // Only direct children of the running scene are searched, and the first CommonLayer found is
    // returned.
    for (engine::Node* child : scene->getChildren()) {
        if (auto* screen = dynamic_cast<CommonLayer*>(child)) {
            return screen;
        }
    }
    return nullptr;
}

TEST_F(startup_screens, TransitionTypesMakeTheirTransitionsOfFourTenthsOfASecond) {
    launch();
    // Types 3 through 27 each name one transition class, while -1, 0, 1, 2 and 28 must give null.
    const struct {
        int type;
        const std::type_info* transition;
    } made[] = {{3, &typeid(engine::TransitionRotoZoom)},
                {4, &typeid(engine::TransitionJumpZoom)},
                {5, &typeid(engine::TransitionMoveInL)},
                {6, &typeid(engine::TransitionMoveInR)},
                {7, &typeid(engine::TransitionMoveInT)},
                {8, &typeid(engine::TransitionMoveInB)},
                {9, &typeid(engine::TransitionSlideInL)},
                {10, &typeid(engine::TransitionSlideInR)},
                {11, &typeid(engine::TransitionSlideInB)},
                {12, &typeid(engine::TransitionSlideInT)},
                {13, &typeid(engine::TransitionShrinkGrow)},
                {14, &typeid(engine::TransitionFlipX)},
                {15, &typeid(engine::TransitionFlipY)},
                {16, &typeid(engine::TransitionFlipAngular)},
                {17, &typeid(engine::TransitionZoomFlipX)},
                {18, &typeid(engine::TransitionZoomFlipY)},
                {19, &typeid(engine::TransitionZoomFlipAngular)},
                {20, &typeid(engine::TransitionFade)},
                {21, &typeid(engine::TransitionCrossFade)},
                {22, &typeid(engine::TransitionTurnOffTiles)},
                {23, &typeid(engine::TransitionSplitCols)},
                {24, &typeid(engine::TransitionSplitRows)},
                {25, &typeid(engine::TransitionFadeBL)},
                {26, &typeid(engine::TransitionFadeDown)},
                {27, &typeid(engine::TransitionFadeUp)}};
    for (const auto& m : made) {
        SCOPED_TRACE(m.type);
        engine::TransitionScene* transition = createTransition(m.type, engine::Scene::create());
        ASSERT_NE(transition, nullptr);
        // typeid of the dereferenced pointer gives the dynamic type, so a subclass of the expected
        // class would fail this exact match.
        EXPECT_EQ(typeid(*transition), *m.transition);
        EXPECT_FLOAT_EQ(transition->getDuration(), 0.4f);
    }
    // Type 2 is outside the table: the direct-switch test below shows it switches with no
    // transition, so it makes none here.
    for (int type : {-1, 0, 1, 2, 28}) {
        EXPECT_EQ(createTransition(type, engine::Scene::create()), nullptr) << type;
    }
}

TEST_F(startup_screens, FlipAndTileTransitionTypesRunToTheirEndAndLeaveTheScreenAtRest) {
    launch();
    runFrames(2);
    for (int type : {14, 15, 16, 17, 18, 19, 22, 23, 24, 25, 26, 27}) {
        SCOPED_TRACE(type);
        engine::Layer* layer = engine::Layer::create();
        layer->setName("screen");
        showLayerInScene(layer, type);
        runFrames(1);
        // One frame in, the running scene must be the transition scene itself.
        EXPECT_NE(dynamic_cast<engine::TransitionScene*>(director()->getRunningScene()), nullptr);
        // 0.4 s of transition and the handover.
        runFrames(30);
        engine::Scene* scene = director()->getRunningScene();
        // After the handover the layer is a direct child of the running scene, and that scene must
        // keep no position, scale or visibility change from the transition.
        ASSERT_EQ(layer->getParent(), scene);
        EXPECT_TRUE(scene->isVisible());
        EXPECT_EQ(scene->getPosition().x, 0.0f);
        EXPECT_EQ(scene->getPosition().y, 0.0f);
        EXPECT_EQ(scene->getScaleX(), 1.0f);
        // memcmp compares bit patterns, so a negative zero or any tiny residue left by the
        // animation fails where a float compare might pass.
        EXPECT_EQ(std::memcmp(scene->getNodeToParentTransform().m, engine::Mat4::IDENTITY.m,
                              sizeof(engine::Mat4::IDENTITY.m)),
                  0);
        // Input is on again.
        int heard = 0;
        engine::EventDispatcher* dispatcher = director()->getEventDispatcher();
        // The listener captures a local by reference, so it is removed before the loop moves on. A
        // count of exactly one shows the dispatcher takes events again after the transition.
        engine::EventListenerCustom* listener =
            dispatcher->addCustomListener("probe", [&heard](engine::EventCustom*) { ++heard; });
        engine::EventCustom probe("probe");
        dispatcher->dispatchEvent(&probe);
        dispatcher->removeListener(listener);
        EXPECT_EQ(heard, 1);
    }
}

TEST_F(startup_screens, ATypeWithoutTransitionSwitchesDirectlyAndAFailedScreenKeepsTheRunningOne) {
    launch();
    runFrames(2);
    engine::Scene* menuScene = director()->getRunningScene();

    // stdout is captured to check that a null layer is reported by name instead of being shown.
    testing::internal::CaptureStdout();
    showLayerInScene(nullptr, kCrossFadeTransition);
    runFrames(2);
    const std::string log = testing::internal::GetCapturedStdout();
    // The running scene is still the menu's, untouched by the failed call.
    EXPECT_EQ(director()->getRunningScene(), menuScene);
    EXPECT_NE(log.find("showLayerInScene"), std::string::npos) << log;

    GameLayer* game = GameLayer::create();
    game->setName("game");
    // Type 2 makes no transition, so a single frame is enough for the game scene to run.
    showLayerInScene(game, 2);
    runFrames(1);
    engine::Scene* scene = director()->getRunningScene();
    EXPECT_EQ(dynamic_cast<engine::TransitionScene*>(scene), nullptr);
    EXPECT_EQ(runningScreen(), game);
    // The new scene takes the layer's name.
    EXPECT_EQ(scene->getName(), "game");
}

TEST_F(startup_screens, AButtonBouncesOnceAndThenCallsBack) {
    launch();
    runFrames(2);
    CommonLayer* screen = runningScreen();
    ASSERT_NE(screen, nullptr);
    engine::Node* button = engine::Node::create();
    screen->addChild(button);
    button->setScale(0.8f);

    std::vector<engine::Ref*> calls;
    const std::function<void(engine::Ref*)> pressed = [&calls](engine::Ref* sender) {
        calls.push_back(sender);
    };
    screen->animateButton(button, pressed);
    // A null button is ignored: the callback list below ends up holding only the real button.
    screen->animateButton(nullptr, pressed);
    engine::ActionManager* actions = director()->getActionManager();
    // A timed action's first step is its start, whatever the time step.
    actions->update(0.0f);
    // Expected scales at each 0.1 s step. 0.64, 0.96 and 0.72 are the rest scale 0.8 times 0.8,
    // 1.2 and 0.9, and the bounce ends back on 0.8.
    const float steps[] = {0.64f, 0.96f, 0.72f, 0.8f};
    for (float scale : steps) {
        SCOPED_TRACE(scale);
        // A second press while the bounce runs is dropped.
        screen->animateButton(button, pressed);
        actions->update(0.1f);
        EXPECT_NEAR(button->getScaleX(), scale, 1e-5);
        EXPECT_NEAR(button->getScaleY(), scale, 1e-5);
    }
    // The small extra step passes the bounce's end. Only then does it call back, once, with the
    // button as sender and the tagged action gone.
    actions->update(0.01f);
    EXPECT_EQ(calls, std::vector<engine::Ref*>{button});
    EXPECT_EQ(button->getActionByTag(CommonLayer::kButtonBounceTag), nullptr);
    // A further long step must not fire the callback again.
    actions->update(0.5f);
    EXPECT_EQ(calls.size(), 1u);

    // Without a callback the bounce runs alone; once over, a press bounces again.
    screen->animateButton(button, nullptr);
    // The bounce is tagged even when it carries no callback.
    EXPECT_NE(button->getActionByTag(CommonLayer::kButtonBounceTag), nullptr);
    actions->update(0.0f);
    actions->update(0.5f);
    EXPECT_NEAR(button->getScaleX(), 0.8f, 1e-5);
}

TEST_F(startup_screens, ScreenSwitchesLeaveNoListenerOfAFreedScreen) {
    launch();
    runFrames(2);
    // The touch id and position are passed by address as arrays holding one touch.
    const std::intptr_t id = 1;
    float x = 320;
    float y = 480;
    // 0.4 s of cross-fade, the handover, and the old screen's release.
    const std::function<void()> switches[] = {goToGame, goToResult, goToGame, goToResult,
                                              goToMainMenu};
    CommonLayer* previous = runningScreen();
    for (const auto& go : switches) {
        go();
        runFrames(40);
        CommonLayer* current = runningScreen();
        ASSERT_NE(current, nullptr);
        EXPECT_NE(current, previous);
        previous = current;
        // A listener left behind by a freed screen would call into freed memory here.
        engine::GLView* view = director()->getOpenGLView();
        // A full tap is dispatched and a frame run after every switch, so any touch listener still
        // registered by a released screen is reached.
        view->beginTouches(1, &id, &x, &y);
        view->endTouches(1, &id, &x, &y);
        runFrames(1);
    }
}

}  // namespace
