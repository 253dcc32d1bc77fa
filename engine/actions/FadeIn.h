#pragma once

#include "engine/actions/FadeTo.h"
#include "engine/core/RefPtr.h"

namespace engine {

/// Fades its node in, to 255; or, when it is the reverse of a fade-out, back to the opacity
/// that fade started from.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);

    /// Links the fade whose starting opacity this one returns to; the link is retained.
    void setReverseAction(FadeTo* ac);

    /// A new fade-in of the same duration, without a link.
    FadeIn* clone() const override;
    /// A fade-out of the same duration, linked back to this one.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeIn() = default;

    RefPtr<FadeTo> _reverseAction;
};

}  // namespace engine
