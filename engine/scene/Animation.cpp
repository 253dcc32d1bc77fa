/*
 * Builds animations from sprite frames or ready animation frames and derives their length. Each
 * init stores the timing and loop count and adds every frame's delay units to a running total, and
 * getDuration multiplies that total by seconds per unit. clone reuses create, so the copy shares
 * the frame objects.
 */
#include "engine/scene/Animation.h"

#include <new>

namespace engine {

Animation::Animation()
    : _totalDelayUnits(0.0f), _delayPerUnit(0.0f), _restoreOriginalFrame(false), _loops(0) {}

Animation::~Animation() = default;

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned int loops) {
    Animation* animation = new (std::nothrow) Animation();
    if (animation == nullptr) {
        return nullptr;
    }
    animation->initWithSpriteFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops) {
    Animation* animation = new (std::nothrow) Animation();
    if (animation == nullptr) {
        return nullptr;
    }
    animation->initWithAnimationFrames(frames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit,
                                     unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    // Each sprite frame becomes a one-unit frame, and a frame that cannot be made is skipped and
    // adds no delay; three frames at 0.1 s per unit give 0.3 s.
    for (SpriteFrame* spriteFrame : frames) {
        AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
        if (frame == nullptr) {
            continue;
        }
        _frames.pushBack(frame);
        _totalDelayUnits += 1.0f;
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    // Delay units may differ per frame: frames of 1, 2 and 1 units at 0.1 s give a total of 4 and
    // a duration of 0.4 s.
    for (AnimationFrame* frame : _frames) {
        _totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

Animation* Animation::clone() const {
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    if (copy != nullptr) {
        // create does not take the restore flag, so it is copied afterwards.
        copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    }
    return copy;
}

float Animation::getDuration() const {
    return _totalDelayUnits * _delayPerUnit;
}

}  // namespace engine
