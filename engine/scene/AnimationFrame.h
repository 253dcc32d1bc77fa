#pragma once

#include "engine/core/Clonable.h"
#include "engine/core/Ref.h"
#include "engine/core/RefPtr.h"
#include "engine/core/Value.h"

namespace engine {

class SpriteFrame;

/// One step of an animation: a sprite frame shown for a number of delay units, with a map sent
/// along when the animate action shows it.
class AnimationFrame : public Ref, public Clonable {
public:
    /// Null only when memory runs out.
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits,
                                  const ValueMap& userInfo);

    ~AnimationFrame() override;

    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    /// A new autoreleased frame showing a clone of the sprite frame for as long, with the same
    /// user info.
    AnimationFrame* clone() const override;

    SpriteFrame* getSpriteFrame() const { return _spriteFrame.get(); }
    /// Retains the new sprite frame before it releases the old one.
    void setSpriteFrame(SpriteFrame* spriteFrame);
    float getDelayUnits() const { return _delayUnits; }
    const ValueMap& getUserInfo() const { return _userInfo; }

protected:
    AnimationFrame();

    AnimationFrame(const AnimationFrame&) = delete;
    AnimationFrame& operator=(const AnimationFrame&) = delete;

    RefPtr<SpriteFrame> _spriteFrame;
    float _delayUnits = 0.0f;
    ValueMap _userInfo;
};

}  // namespace engine
