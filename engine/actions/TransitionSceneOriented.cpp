/*
 * Keeps the flip orientation for subclasses and builds their two-part orbit-camera timeline.
 * sidewaysTurn or upwardTurn fill the z angles of a Flip from the orientation, and runFlip uses
 * them. The outgoing scene turns away in the first half of the duration and is hidden. The
 * incoming one, hidden until then, turns in during the second half, zoomed or not, and calls
 * finish.
 */
#include "engine/actions/TransitionSceneOriented.h"

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Hide.h"
#include "engine/actions/OrbitCamera.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Show.h"
#include "engine/actions/Spawn.h"

namespace engine {

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene,
                                                         Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionSceneOriented();
    return autoreleasedOrNull(
        transition, transition != nullptr && transition->initWithDuration(t, scene, orientation));
}

// The base setup runs first; when it fails, false is returned before the orientation is stored.
bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation) {
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    _orientation = orientation;
    return true;
}

// RIGHT_OVER gives deltaZ 90 and an incoming start at 270, so the incoming scene turns from 270 to
// 360. Any other orientation gives −90 and 90, turning from 90 to 0.
void TransitionSceneOriented::sidewaysTurn(Flip* flip) const {
    const bool rightOver = _orientation == Orientation::RIGHT_OVER;
    flip->deltaZ = rightOver ? 90.0f : -90.0f;
    flip->inAngleZ = rightOver ? 270.0f : 90.0f;
}

// UP_OVER shares the value 0 with LEFT_OVER, yet here it gives the +90 and 270 that sidewaysTurn
// gives only for the value 1.
void TransitionSceneOriented::upwardTurn(Flip* flip) const {
    const bool upOver = _orientation == Orientation::UP_OVER;
    flip->deltaZ = upOver ? 90.0f : -90.0f;
    flip->inAngleZ = upOver ? 270.0f : 90.0f;
}

void TransitionSceneOriented::runFlip(const Flip& flip) {
    const float half = _duration / 2;
    // Hidden until the Show in its timeline, so the incoming scene does not appear while the
    // outgoing one turns.
    _inScene->setVisible(false);

    ActionInterval* inCamera =
        OrbitCamera::create(half, 1, 0, flip.inAngleZ, flip.deltaZ, flip.inAngleX, 0);
    ActionInterval* outCamera = OrbitCamera::create(half, 1, 0, 0, flip.deltaZ, flip.outAngleX, 0);
    CallFunc* finishing = CallFunc::create([this] { finish(); });

    Action* inAction = nullptr;
    Action* outAction = nullptr;
    // With zoom, the incoming scene starts at half scale and grows to 1 as it turns, while the
    // outgoing one shrinks to half as it turns away.
    if (flip.zoom) {
        _inScene->setScale(0.5f);
        FiniteTimeAction* turnIn =
            Spawn::create(inCamera, ScaleTo::create(half, 1), Show::create(), nullptr);
        inAction = flip.showAgain
                       ? Sequence::create(DelayTime::create(half), turnIn, Show::create(),
                                          finishing, nullptr)
                       : Sequence::create(DelayTime::create(half), turnIn, finishing, nullptr);
        // Turning, hiding and waiting half the duration make both timelines last the full
        // duration: with 2 s, the outgoing scene turns from 0 to 1 s, and the incoming one turns
        // from 1 to 2 s and then finishes.
        outAction = Sequence::create(Spawn::create(outCamera, ScaleTo::create(half, 0.5f), nullptr),
                                     Hide::create(), DelayTime::create(half), nullptr);
    } else {
        inAction =
            Sequence::create(DelayTime::create(half), Show::create(), inCamera, finishing, nullptr);
        outAction = Sequence::create(outCamera, Hide::create(), DelayTime::create(half), nullptr);
    }
    if (inAction == nullptr || outAction == nullptr) {
        // Half a timeline would leave a callback behind the handover: none runs, and the
        // transition hands over at once.
        runTransitionAction(_inScene.get(), nullptr);
        return;
    }
    runTransitionAction(_inScene.get(), inAction);
    runTransitionAction(_outScene.get(), outAction);
}

}  // namespace engine
