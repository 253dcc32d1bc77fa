/*
 * Plays an animation's frames on a sprite over one loop's duration times the loop count.
 * Initialisation turns each frame's accumulated delay units into a split time, the fraction of a
 * loop at which that frame appears. Each update scales the time to loops, starts the frames over
 * when a new loop begins, and shows every frame whose split time has passed, sending a
 * frame-displayed event for a frame with user info. Stop can put back the frame the sprite had at
 * the start.
 */
#include "engine/actions/Animate.h"

#include <climits>
#include <cmath>
#include <new>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventDispatcher.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationFrame.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

Animate::~Animate() {
    // The animation, the frame to restore and the event go in this order, so that what they
    // were the last to hold (frames, textures and their GL names) is freed in this order too.
    _animation.reset();
    _origFrame.reset();
    _frameDisplayedEvent.reset();
}

Animate* Animate::create(Animation* animation) {
    auto* animate = new (std::nothrow) Animate();
    return autoreleasedOrNull(animate, animate != nullptr && animate->initWithAnimation(animation));
}

bool Animate::initWithAnimation(Animation* animation) {
    if (animation == nullptr) {
        logMessage("Animate: cannot play a null animation");
        return false;
    }
    const float singleDuration = animation->getDuration();
    // The whole run covers every loop: a 0.5 second animation with 3 loops lasts 1.5 seconds.
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    _origFrame.reset();
    _executedLoops = 0;

    const Vector<AnimationFrame*>& frames = animation->getFrames();
    _splitTimes.clear();
    _splitTimes.reserve(frames.size());
    float accumulatedDelta = 0.0f;
    // Seconds per delay unit; with delay units 1, 1 and 2 over 0.8 seconds, one unit is 0.2 s and
    // the split times come out 0, 0.25 and 0.5.
    const float newUnitOfTimeValue = singleDuration / animation->getTotalDelayUnits();
    // Exactly this form: any other moves frame changes by one update at the boundaries.
    for (AnimationFrame* frame : frames) {
        const float value = (accumulatedDelta * newUnitOfTimeValue) / singleDuration;
        accumulatedDelta += frame->getDelayUnits();
        _splitTimes.push_back(value);
    }
    return true;
}

void Animate::setAnimation(Animation* animation) {
    _animation = animation;
}

Animate* Animate::clone() const {
    return create(_animation->clone());
}

Animate* Animate::reverse() const {
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    // Back to front, testing the index before decrementing it, so an empty list runs no turn; a
    // null frame or a failed clone ends the copy with fewer frames.
    for (std::size_t i = frames.size(); i-- > 0;) {
        AnimationFrame* frame = frames.at(i);
        if (frame == nullptr) {
            break;
        }
        AnimationFrame* copy = frame->clone();
        if (copy == nullptr) {
            break;
        }
        reversed.pushBack(copy);
    }
    Animation* animation =
        Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (animation == nullptr) {
        return nullptr;
    }
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Cleared so that a frame remembered by an earlier run is never put back on this one.
    _origFrame.reset();
    auto* sprite = dynamic_cast<Sprite*>(target);
    // Remembered so that update and stop can cast the target without testing it again.
    _targetIsSprite = sprite != nullptr;
    if (target != nullptr && sprite == nullptr) {
        logMessage("Animate: the node is not a sprite; the animation shows nothing on it");
    }
    if (sprite != nullptr && _animation->getRestoreOriginalFrame()) {
        _origFrame = sprite->getSpriteFrame();
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    if (_animation->getRestoreOriginalFrame() && _target != nullptr && _targetIsSprite &&
        _origFrame != nullptr) {
        static_cast<Sprite*>(_target)->setSpriteFrame(_origFrame.get());
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    // An animate shared by two runs keeps being updated after the other run's stop cleared its
    // node; it then shows nothing.
    if (_target == nullptr || !_targetIsSprite) {
        return;
    }

    // The last update (t = 1) is not wrapped, so the last loop plays to its end.
    if (t < 1.0f) {
        // With 3 loops, t = 0.5 becomes 1.5: loop 1 has begun, the frames start over and the
        // fraction 0.5 is used within it.
        t *= static_cast<float>(_animation->getLoops());
        // Whole loops passed, held to the counter's range.
        const unsigned int loopNumber =
            t >= static_cast<float>(UINT_MAX) ? UINT_MAX : static_cast<unsigned int>(t);
        // At most one loop is counted per update, so after a step that passes several, the counter
        // catches up over the following updates.
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            _executedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }

    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    const int numberOfFrames = static_cast<int>(frames.size());
    // Every frame from _nextFrame whose split time has come is shown in turn, each sending its
    // event; with split times 0, 0.25 and 0.5 and t = 0.3, frames 0 and 1 are set and _nextFrame
    // becomes 2.
    for (int i = _nextFrame; i < numberOfFrames; i++) {
        if (static_cast<std::size_t>(i) >= _splitTimes.size()) {
            break;
        }
        if (_splitTimes[i] > t) {
            break;
        }
        AnimationFrame* frame = frames.at(static_cast<std::size_t>(i));
        static_cast<Sprite*>(_target)->setSpriteFrame(frame->getSpriteFrame());
        _nextFrame = i + 1;

        const ValueMap& userInfo = frame->getUserInfo();
        if (!userInfo.empty()) {
            // The event is made on first need and then reused; if it cannot be made, only the
            // event is skipped, since the frame is already shown.
            if (_frameDisplayedEvent == nullptr) {
                _frameDisplayedEvent = RefPtr<EventCustom>::adopt(
                    new (std::nothrow) EventCustom("CCAnimationFrameDisplayedNotification"));
                if (_frameDisplayedEvent == nullptr) {
                    continue;
                }
            }
            _frameDisplayedEventInfo.target = _target;
            _frameDisplayedEventInfo.userInfo = &userInfo;
            _frameDisplayedEvent->setUserData(&_frameDisplayedEventInfo);
            if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
                dispatcher->dispatchEvent(_frameDisplayedEvent.get());
            }
            // A listener may have stopped this run.
            if (_target == nullptr) {
                break;
            }
        }
    }
}

}  // namespace engine
