#pragma once

#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Value.h"

namespace engine {

class Animation;
class EventCustom;
class SpriteFrame;

/// Plays an animation on a sprite: as time passes it shows each frame whose turn has come, and
/// sends "CCAnimationFrameDisplayedNotification" for every shown frame that carries user info.
/// A finished animation ends on its last frame; the original frame comes back at stop only, and
/// only when the animation asks for it.
class Animate : public ActionInterval {
public:
    /// What the frame-displayed event carries as its user data.
    struct DisplayedEventInfo {
        Node* target = nullptr;
        const ValueMap* userInfo = nullptr;
    };

    /// Null (with a log line) when the animation is null.
    static Animate* create(Animation* animation);

    ~Animate() override;

    /// Lasts one loop times the loops; refuses a null animation.
    bool initWithAnimation(Animation* animation);

    Animation* getAnimation() { return _animation.get(); }
    const Animation* getAnimation() const { return _animation.get(); }
    /// Retains the new animation, then releases the old one.
    void setAnimation(Animation* animation);

    /// Plays a clone of the animation.
    Animate* clone() const override;
    /// Plays clones of the frames in the opposite order, with the same timing.
    Animate* reverse() const override;
    /// On a node that is not a sprite the action runs its time and changes nothing.
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Animate() = default;

    Animate(const Animate&) = delete;
    Animate& operator=(const Animate&) = delete;

    /// The normalised start time of each frame of one loop, in frame order.
    std::vector<float> _splitTimes;
    /// The first frame of the current loop not yet shown.
    int _nextFrame = 0;
    RefPtr<SpriteFrame> _origFrame;
    /// Loops begun after the first.
    unsigned int _executedLoops = 0;
    RefPtr<Animation> _animation;
    RefPtr<EventCustom> _frameDisplayedEvent;
    DisplayedEventInfo _frameDisplayedEventInfo;
    /// Whether the node of this run is a sprite; frames are shown only on sprites.
    bool _targetIsSprite = false;
};

}  // namespace engine
