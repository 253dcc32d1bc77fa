#include "engine/actions/TransitionCrossFade.h"

#include <GLES2/gl2.h>

#include <new>

#include "engine/actions/CallFunc.h"
#include "engine/actions/FadeTo.h"
#include "engine/actions/Sequence.h"
#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/renderer/RenderTexture.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"

#ifndef GL_DEPTH24_STENCIL8_OES
#define GL_DEPTH24_STENCIL8_OES 0x88F0
#endif

namespace engine {

namespace {

// A picture of the scene as it stands, the size of the window, centred on it; null when the
// render texture cannot be made.
RenderTexture* pictureOf(Scene* scene, const Size& size) {
    RenderTexture* texture =
        RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                              Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    if (texture == nullptr) {
        return nullptr;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(size.width / 2, size.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

}  // namespace

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene) {
    auto* transition = new (std::nothrow) TransitionCrossFade();
    return autoreleasedOrNull(transition,
                              transition != nullptr && transition->initWithDuration(t, scene));
}

void TransitionCrossFade::startTransition() {
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    const Size size = _director->getWinSize();
    RenderTexture* inTexture = pictureOf(_inScene.get(), size);
    RenderTexture* outTexture = inTexture != nullptr ? pictureOf(_outScene.get(), size) : nullptr;
    if (layer == nullptr || outTexture == nullptr) {
        // Without its pictures there is nothing to fade: the incoming scene takes over at once,
        // and the switch comes as after any transition.
        logMessage(
            "TransitionCrossFade: the pictures of %d x %d points cannot be made; the "
            "scenes switch at once",
            static_cast<int>(size.width), static_cast<int>(size.height));
        hideOutShowIn();
        finish();
        return;
    }

    // The incoming picture is added under the fading one and shows through as it clears.
    inTexture->getSprite()->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    outTexture->getSprite()->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);

    // Runs once the layer is added, below: the sprite is not running before.
    runTransitionAction(outTexture->getSprite(),
                        Sequence::create(FadeTo::create(_duration, 0),
                                         CallFunc::create([this] { hideOutShowIn(); }),
                                         CallFunc::create([this] { finish(); }), nullptr));
    addChild(layer, 2, kSceneFade);
}

void TransitionCrossFade::onExit() {
    removeChildByTag(kSceneFade, false);
    TransitionScene::onExit();
}

void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {}

}  // namespace engine
