/*
 * A transition that hides the change of scenes behind a coloured layer. The layer fades in over
 * half the duration. The scenes swap while it is fully covering them. It then fades out over the
 * other half, and the transition finishes. If the layer cannot be made, the scenes swap and the
 * transition finishes at once.
 */
#include "engine/actions/TransitionFade.h"

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/FadeIn.h"
#include "engine/actions/FadeOut.h"
#include "engine/actions/Sequence.h"
#include "engine/core/Log.h"
#include "engine/scene/LayerColor.h"

namespace engine {

TransitionFade* TransitionFade::create(float t, Scene* scene, const Color3B& color) {
    auto* transition = new (std::nothrow) TransitionFade();
    return autoreleasedOrNull(
        transition, transition != nullptr && transition->initWithDuration(t, scene, color));
}

TransitionFade* TransitionFade::create(float t, Scene* scene) {
    return create(t, scene, Color3B::BLACK);
}

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

void TransitionFade::startTransition() {
    LayerColor* layer = LayerColor::create(_color);
    // Until hideOutShowIn runs at the halfway point, only the outgoing scene shows under the
    // rising layer.
    _inScene->setVisible(false);
    if (layer == nullptr) {
        logMessage("TransitionFade: the fade layer cannot be made; the scenes switch at once");
        hideOutShowIn();
        finish();
        return;
    }
    // The kSceneFade tag is what onExit uses to find and remove the layer.
    addChild(layer, 2, kSceneFade);
    // Example: a 2-second transition fades in for 1 second, swaps the scenes, then fades out for 1
    // second before finishing.
    runTransitionAction(layer, Sequence::create(FadeIn::create(_duration / 2),
                                                CallFunc::create([this] { hideOutShowIn(); }),
                                                FadeOut::create(_duration / 2),
                                                CallFunc::create([this] { finish(); }), nullptr));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    removeChildByTag(kSceneFade, false);
}

}  // namespace engine
