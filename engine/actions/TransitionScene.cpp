#include "engine/actions/TransitionScene.h"

#include <utility>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/events/EventDispatcher.h"

namespace engine {

TransitionScene::~TransitionScene() {
    // The incoming scene is let go before the outgoing one, and both before the actions this
    // transition started: when the transition holds the last references, the scenes (and the
    // screens on them) end in this order.
    _inScene.reset();
    _outScene.reset();
}

bool TransitionScene::initWithDuration(float t, Scene* scene) {
    if (scene == nullptr) {
        logMessage("TransitionScene: the incoming scene is null");
        return false;
    }
    // It would show itself, and a transition under way would lose its scenes.
    if (_entered || _director->leavesWithRunningScene(this)) {
        logMessage("TransitionScene: the transition runs; it is not set up again");
        return false;
    }
    // A running transition may not have entered its incoming scene yet (its outgoing scene is
    // told first that it starts to leave): that scene is taken too. An incoming transition
    // enters its own incoming scene, and so on: none of them may run, nor be this transition.
    for (const Scene* next = scene; next != nullptr;) {
        if (next == this || next->isEntered() || _director->leavesWithRunningScene(next)) {
            logMessage("TransitionScene: the incoming scene is already running");
            return false;
        }
        const auto* transition = dynamic_cast<const TransitionScene*>(next);
        next = transition != nullptr ? transition->_inScene.get() : nullptr;
    }
    if (!Scene::init()) {
        return false;
    }

    _duration = t;
    _handedOver = false;
    _outSceneHadLeft = false;
    _outScenePassedOn = false;
    Scene* outScene = _director->getRunningScene();
    _outSceneIsStandIn = outScene == nullptr;
    if (_outSceneIsStandIn) {
        outScene = Scene::create();
        if (outScene == nullptr) {
            return false;
        }
    }
    // Both scenes are held before either old one goes: an old scene may be the last holder of a
    // new one (the transition set up again with its scenes swapped).
    RefPtr<Scene> keptIn(scene);
    RefPtr<Scene> keptOut(outScene);
    _inScene = std::move(keptIn);
    _outScene = std::move(keptOut);
    sceneOrder();
    return true;
}

void TransitionScene::sceneOrder() {
    _isInSceneOnTop = true;
}

void TransitionScene::startTransition() {}

void TransitionScene::onEnter() {
    // Before any call out, as the transition's exit and cleanup go by them: an outgoing scene
    // that has left already (the transition was asked for while it left, or run after another
    // scene) was let go, and is cleaned up, by whatever made it leave.
    _outSceneHadLeft = !_outSceneIsStandIn && !_outScene->isEntered();
    _outScenePassedOn = false;
    // Each call below may make the transition leave (a reset, or another scene run, asked for
    // by a callback): it then goes no further, and the subclass's part does not start.
    Scene::onEnter();
    if (!_entered) {
        return;
    }
    _director->getEventDispatcher()->setDispatchEnabled(false);
    // The empty scene that stands in when nothing ran before has never entered: it enters now,
    // or the actions run on it would wait for ever, and with them the transitions that end
    // through it. Any other outgoing scene is the one that ran; when it has left already (the
    // transition was asked for while it left), it is not entered again, nor told again that it
    // starts to leave.
    if (_outSceneIsStandIn && !_outScene->isEntered()) {
        _outScene->callMarked(true);
    }
    // An incoming transition made while the same scene ran shows that scene too, and tells it
    // that it leaves, as it enters and leaves itself: the scene hears each call once. Nothing
    // comes between this and that transition's entry.
    const TransitionScene* incoming = incomingTransition();
    _outScenePassedOn = incoming != nullptr && incoming->leavesWith(_outScene.get());
    if (_outScene->isEntered() && !_outScenePassedOn) {
        _outScene->callInEntry<&Node::onExitTransitionDidStart>();
        if (!_entered) {
            return;
        }
    }
    _inScene->callMarked(true);
    if (!_entered) {
        return;
    }
    startTransition();
}

void TransitionScene::onExit() {
    Scene::onExit();
    // A transition this one handed over to runs on, and keeps input off until it leaves itself.
    const TransitionScene* incoming = incomingTransition();
    if (!_handedOver || incoming == nullptr || !incoming->isEntered()) {
        _director->getEventDispatcher()->setDispatchEnabled(true);
    }

    // Only a scene that has entered is told that it leaves: a transition that leaves during its
    // onEnter may not have entered the incoming scene yet, and one that a reset overtook while it
    // left has seen the incoming scene exited already.
    if (!_handedOver) {
        // Left before the Director took the incoming scene (replaced or reset, before its end or
        // after it but before the handover): nothing it started may call back into it once it is
        // gone, and the incoming scene, entered but never run, leaves with the outgoing one.
        stopTimeline();
        _isSendCleanupToScene = _director->isSendCleanupToScene();
        // As its end would have left them, but both shown: either may run on, or come back.
        putScenesAtRest();
    }
    if (_outScene->isEntered() && !_outScenePassedOn) {
        _outScene->callMarked(false);
    }
    if (!_handedOver && _inScene->isEntered()) {
        _inScene->callMarked(false);
    }
}

void TransitionScene::stopTimeline() {
    ActionManager* actionManager = _director->getActionManager();
    for (Action* action : _startedActions) {
        actionManager->removeAction(action);
    }
    _startedActions.clear();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (!_isSendCleanupToScene) {
        return;
    }
    // A scene that has entered again meanwhile (run again by a call made as the transition
    // handed over) keeps what that entry started. An outgoing scene passed on to the incoming
    // transition is cleaned up by that one, and one that had left by what made it leave.
    for (Scene* scene : {_outSceneHadLeft || _outScenePassedOn ? nullptr : _outScene.get(),
                         _handedOver ? nullptr : _inScene.get()}) {
        if (scene != nullptr && !scene->isEntered()) {
            scene->cleanup();
        }
    }
}

bool TransitionScene::leavesWith(const Scene* scene) const {
    if (scene == _outScene.get() || (!_handedOver && scene == _inScene.get())) {
        return true;
    }
    // So do the scenes of a transition it shows: the one it replaced (its outgoing scene), and
    // an incoming transition until the handover.
    for (const Scene* shown : {_outScene.get(), _handedOver ? nullptr : _inScene.get()}) {
        const auto* transition = dynamic_cast<const TransitionScene*>(shown);
        if (transition != nullptr && transition->leavesWith(scene)) {
            return true;
        }
    }
    return false;
}

const TransitionScene* TransitionScene::incomingTransition() const {
    return dynamic_cast<const TransitionScene*>(_inScene.get());
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    drawScenes(renderer, transform, flags, _outScene.get());
}

void TransitionScene::drawScenes(Renderer* renderer, const Mat4& transform, uint32_t flags,
                                 Node* outgoing) {
    Scene::draw(renderer, transform, flags);
    auto visitOutgoing = [&] {
        if (outgoing != nullptr) {
            outgoing->visit(renderer, transform, flags);
        }
    };
    if (_isInSceneOnTop) {
        visitOutgoing();
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        visitOutgoing();
    }
}

void TransitionScene::putScenesAtRest() {
    for (Scene* scene : {_inScene.get(), _outScene.get()}) {
        scene->setVisible(true);
        scene->setPosition(0, 0);
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->setAdditionalTransform(nullptr);
    }
}

void TransitionScene::finish() {
    // The actions that step after the one that calls this in the same frame would otherwise
    // take their last step from the scenes at rest (a move by adds its last part again). The
    // action under way ends its step.
    stopTimeline();
    putScenesAtRest();
    _outScene->setVisible(false);

    // Not now: finish runs inside an action's step, and the switch would free this transition
    // under it.
    schedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene), 0);
}

void TransitionScene::setNewScene(float) {
    // The handover is the request the game made with this transition, and asks for nothing once
    // overtaken: when the transition no longer runs (another one shows it as its outgoing scene)
    // or another scene was asked for since. It then leaves with what runs instead. A transition
    // that ended before it ran (the incoming scene of a transition still under way) asks again at
    // each update, and hands over once it runs.
    const bool sendCleanup = _director->isSendCleanupToScene();
    if (!_director->handOver(this, _inScene.get())) {
        return;
    }
    unschedule(static_cast<ScheduleSelector>(&TransitionScene::setNewScene));
    _isSendCleanupToScene = sendCleanup;
    _handedOver = true;
    // A scene that comes back later must not come back hidden.
    _outScene->setVisible(true);
}

void TransitionScene::hideOutShowIn() {
    _inScene->setVisible(true);
    _outScene->setVisible(false);
}

void TransitionScene::runTransitionAction(Node* target, Action* action) {
    // Nothing started once the transition has left would be stopped.
    if (!_entered) {
        return;
    }
    if (!_outScene->isEntered()) {
        // The outgoing scene left before the transition began: it is not shown again, and its
        // actions stay paused, so a timeline run on it would never end. Nothing runs (a part
        // started on the incoming scene would outlive the handover), and the transition hands
        // over at once.
        hideOutShowIn();
        finish();
        return;
    }
    if (action == nullptr) {
        // Without its timeline the transition would never end: it hands over at once.
        logMessage("TransitionScene: an action of the transition cannot be made");
        hideOutShowIn();
        finish();
        return;
    }
    _startedActions.pushBack(action);
    target->runAction(action);
}

}  // namespace engine
