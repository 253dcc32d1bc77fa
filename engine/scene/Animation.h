#pragma once

#include "engine/core/Clonable.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/scene/AnimationFrame.h"
#include "engine/scene/SpriteFrame.h"

namespace engine {

/// Sprite frames shown one after another, each for its number of delay units, with one length
/// in seconds per unit; the animate action plays it on a sprite.
class Animation : public Ref, public Clonable {
public:
    /// Each sprite frame shown for one delay unit. Null only when memory runs out.
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames,
                                             float delayPerUnit = 0.0f, unsigned int loops = 1);
    /// Null only when memory runs out.
    static Animation* create(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                             unsigned int loops = 1);

    ~Animation() override;

    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit,
                              unsigned int loops);
    /// Takes the frames (retained) in place of the ones held; their delay units are added to
    /// the total.
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                 unsigned int loops);

    /// A new autoreleased animation sharing the same frame objects, with the same timing,
    /// loops and restore flag.
    Animation* clone() const override;

    /// The length of one loop in seconds: total delay units × seconds per unit.
    float getDuration() const;

    float getTotalDelayUnits() const { return _totalDelayUnits; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    unsigned int getLoops() const { return _loops; }

protected:
    Animation();

    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    float _totalDelayUnits;
    float _delayPerUnit;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame;
    unsigned int _loops;
};

}  // namespace engine
