#include "engine/scene/AnimationFrame.h"

#include <new>

#include "engine/scene/SpriteFrame.h"

namespace engine {

AnimationFrame::AnimationFrame() : _spriteFrame(nullptr), _delayUnits(0.0f) {}

AnimationFrame::~AnimationFrame() {
    if (_spriteFrame != nullptr) {
        _spriteFrame->release();
    }
}

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits,
                                       const ValueMap& userInfo) {
    AnimationFrame* frame = new (std::nothrow) AnimationFrame();
    if (frame == nullptr) {
        return nullptr;
    }
    frame->initWithSpriteFrame(spriteFrame, delayUnits, userInfo);
    frame->autorelease();
    return frame;
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits,
                                         const ValueMap& userInfo) {
    setSpriteFrame(spriteFrame);
    _delayUnits = delayUnits;
    if (&userInfo != &_userInfo) {
        _userInfo = userInfo;
    }
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* spriteFrame) {
    if (spriteFrame != nullptr) {
        spriteFrame->retain();
    }
    if (_spriteFrame != nullptr) {
        _spriteFrame->release();
    }
    _spriteFrame = spriteFrame;
}

AnimationFrame* AnimationFrame::clone() const {
    SpriteFrame* spriteFrame = _spriteFrame != nullptr ? _spriteFrame->clone() : nullptr;
    return create(spriteFrame, _delayUnits, _userInfo);
}

}  // namespace engine
