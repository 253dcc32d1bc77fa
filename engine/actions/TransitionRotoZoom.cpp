/*
 * Spins the outgoing scene twice while shrinking it, then plays that timeline reversed on the
 * incoming scene, which turns and grows back to full size before calling finish.
 */
#include "engine/actions/TransitionRotoZoom.h"

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/RotateBy.h"
#include "engine/actions/ScaleBy.h"
#include "engine/actions/Sequence.h"
#include "engine/actions/Spawn.h"

namespace engine {

TransitionRotoZoom* TransitionRotoZoom::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionRotoZoom();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionRotoZoom::startTransition() {
    // Near zero rather than zero: ScaleBy multiplies the starting scale, so 0.001 reversed back by
    // 1000 returns to 1, where 0 would stay 0.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    // The first half turns 720 degrees and scales by 0.001, and the second half only waits;
    // reversed, the wait comes first, so the incoming scene turns in while the outgoing one has
    // gone.
    ActionInterval* rotoZoom =
        Sequence::create(Spawn::create(ScaleBy::create(_duration / 2, 0.001f),
                                       RotateBy::create(_duration / 2, 360 * 2), nullptr),
                         DelayTime::create(_duration / 2), nullptr);

    runTransitionAction(_outScene.get(), rotoZoom);
    runTransitionAction(
        _inScene.get(),
        Sequence::create(rotoZoom->reverse(), CallFunc::create([this] { finish(); }), nullptr));
}

}  // namespace engine
