/*
 * Creates animation frames and copies them. create builds and initialises a frame and returns it
 * autoreleased; init stores the sprite frame through setSpriteFrame along with the delay units and
 * a copy of the user info; clone builds a fresh frame around a clone of the sprite frame.
 */
#include "engine/scene/AnimationFrame.h"

#include <new>

#include "engine/scene/SpriteFrame.h"

namespace engine {

AnimationFrame::AnimationFrame() = default;

AnimationFrame::~AnimationFrame() = default;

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
    // The address check skips copying a map onto itself when a frame is re-initialised with its
    // own user info.
    if (&userInfo != &_userInfo) {
        _userInfo = userInfo;
    }
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* spriteFrame) {
    _spriteFrame = spriteFrame;
}

AnimationFrame* AnimationFrame::clone() const {
    // A frame with no sprite frame clones to one with none, keeping the same delay and user info.
    SpriteFrame* spriteFrame = _spriteFrame != nullptr ? _spriteFrame->clone() : nullptr;
    return create(spriteFrame, _delayUnits, _userInfo);
}

}  // namespace engine
