#pragma once

#include <cstdint>

#include "engine/actions/ActionInterval.h"

namespace engine {

/// Fades its node to an opacity from the one it has when the action starts.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);

    bool initWithDuration(float duration, uint8_t opacity);

    FadeTo* clone() const override;
    /// Null: a fade to an opacity has no reverse.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    FadeTo() = default;

    uint8_t _toOpacity = 0;
    uint8_t _fromOpacity = 0;

    // A fade-in or fade-out reads the opacity its linked partner started from.
    friend class FadeIn;
    friend class FadeOut;
};

}  // namespace engine
