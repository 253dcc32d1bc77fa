/*
 * Moves the game between its screens. Each goTo function creates a screen layer and passes it to
 * showLayerInScene. That function wraps the layer in a fresh scene and hands it to the director,
 * through a transition from createTransition when a scene is already running. createTransition
 * maps a type number to one of the engine's transitions, each lasting kTransitionSeconds, and the
 * game's own switches ask only for the cross-fade.
 */
#include "game/SceneSwitch.h"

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
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/GameLayer.h"
#include "game/MainMenu.h"
#include "game/ResultLayer.h"

// Types 3 to 27 each give a transition. Any other number, 0 to 2 or a negative one included, gives
// null, which showLayerInScene takes as "switch without a transition": 21 is the cross-fade, while
// 28 falls to default.
engine::TransitionScene* createTransition(int type, engine::Scene* scene) {
    const float t = kTransitionSeconds;
    switch (type) {
        case 3:
            return engine::TransitionRotoZoom::create(t, scene);
        case 4:
            return engine::TransitionJumpZoom::create(t, scene);
        case 5:
            return engine::TransitionMoveInL::create(t, scene);
        case 6:
            return engine::TransitionMoveInR::create(t, scene);
        case 7:
            return engine::TransitionMoveInT::create(t, scene);
        case 8:
            return engine::TransitionMoveInB::create(t, scene);
        case 9:
            return engine::TransitionSlideInL::create(t, scene);
        case 10:
            return engine::TransitionSlideInR::create(t, scene);
        // Bottom before top: the reverse of the move-in pair.
        case 11:
            return engine::TransitionSlideInB::create(t, scene);
        case 12:
            return engine::TransitionSlideInT::create(t, scene);
        case 13:
            return engine::TransitionShrinkGrow::create(t, scene);
        // The flips, each in its default orientation.
        case 14:
            return engine::TransitionFlipX::create(t, scene);
        case 15:
            return engine::TransitionFlipY::create(t, scene);
        case 16:
            return engine::TransitionFlipAngular::create(t, scene);
        case 17:
            return engine::TransitionZoomFlipX::create(t, scene);
        case 18:
            return engine::TransitionZoomFlipY::create(t, scene);
        case 19:
            return engine::TransitionZoomFlipAngular::create(t, scene);
        case 20:
            return engine::TransitionFade::create(t, scene);
        case 21:
            return engine::TransitionCrossFade::create(t, scene);
        case 22:
            return engine::TransitionTurnOffTiles::create(t, scene);
        case 23:
            return engine::TransitionSplitCols::create(t, scene);
        case 24:
            return engine::TransitionSplitRows::create(t, scene);
        case 25:
            return engine::TransitionFadeBL::create(t, scene);
        case 26:
            return engine::TransitionFadeDown::create(t, scene);
        case 27:
            return engine::TransitionFadeUp::create(t, scene);
        default:
            return nullptr;
    }
}

bool showLayerInScene(engine::Layer* layer, int type) {
    // A screen whose init failed comes back from its create as null. The running scene stays, and
    // the caller learns of it from false.
    if (layer == nullptr) {
        engine::logMessage("showLayerInScene: the screen could not be built; staying on this one");
        return false;
    }
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(layer);
    // The scene takes the layer's name, so the running scene can be told apart by that name.
    scene->setName(layer->getName());
    engine::Director* director = engine::Director::getInstance();
    // A transition goes from one scene to another. On the first switch nothing is running, so the
    // director starts on the plain scene with no transition.
    if (director->getRunningScene() != nullptr) {
        engine::Scene* transition = createTransition(type, scene);
        // A type without a transition falls back to the bare scene, so null is never passed to
        // replaceScene.
        director->replaceScene(transition != nullptr ? transition : scene);
    } else {
        director->runFirstScene(scene);
    }
    return true;
}

bool goToMainMenu() {
    return showLayerInScene(MainMenu::create(), kCrossFadeTransition);
}

void goToGame() {
    // The answer is dropped: a game screen that fails is only logged, and the player stays on the
    // current screen.
    showLayerInScene(GameLayer::create(), kCrossFadeTransition);
}

void goToResult() {
    showLayerInScene(ResultLayer::create(), kCrossFadeTransition);
}
