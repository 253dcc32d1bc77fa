/*
 * Scales both scenes about their centres: the outgoing one shrinks to half over a quarter of the
 * duration and jumps a window width left over the next quarter. The incoming one waits half the
 * duration at half scale one width to the right, jumps back to the origin and grows to full size,
 * then calls finish.
 */
#include "engine/actions/TransitionJumpZoom.h"

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/JumpBy.h"
#include "engine/actions/ScaleTo.h"
#include "engine/actions/Sequence.h"
#include "engine/core/Director.h"

namespace engine {

TransitionJumpZoom* TransitionJumpZoom::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionJumpZoom();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionJumpZoom::startTransition() {
    const Size size = _director->getWinSize();
    _inScene->setScale(0.5f);
    _inScene->setPosition(size.width, 0);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    // Two hops of height width / 4 over −width; with an 800-wide window that is 200 high, bringing
    // the incoming scene from x = 800 to 0.
    JumpBy* jump = JumpBy::create(_duration / 4, Vec2(-size.width, 0), size.width / 4, 2);
    ActionInterval* scaleIn = ScaleTo::create(_duration / 4, 1.0f);
    ActionInterval* scaleOut = ScaleTo::create(_duration / 4, 0.5f);

    // The incoming scene jumps with a copy: one jump object stepped on two scenes would lose its
    // target to whichever sequence stops it first.
    ActionInterval* jumpZoomOut = Sequence::create(scaleOut, jump, nullptr);
    ActionInterval* jumpZoomIn =
        Sequence::create(jump != nullptr ? jump->clone() : nullptr, scaleIn, nullptr);
    // The delay equals the outgoing part (d/4 + d/4), so the incoming jump starts as the outgoing
    // one ends, and the whole timeline lasts d.
    ActionInterval* delay = DelayTime::create(_duration / 2);

    runTransitionAction(_outScene.get(), jumpZoomOut);
    runTransitionAction(
        _inScene.get(),
        Sequence::create(delay, jumpZoomIn, CallFunc::create([this] { finish(); }), nullptr));
}

}  // namespace engine
