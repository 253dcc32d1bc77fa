#pragma once

#include "engine/actions/FadeTo.h"
#include "engine/core/RefPtr.h"

namespace engine {

/// Fades its node out, to 0; or, when it is the reverse of a fade-in, back to the opacity
/// that fade started from.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);

    /// Links the fade whose starting opacity this one returns to; the link is retained.
    void setReverseAction(FadeTo* ac);

    /// A new fade-out of the same duration, without a link.
    FadeOut* clone() const override;
    /// A fade-in of the same duration, linked back to this one.
    FadeTo* reverse() const override;
    void startWithTarget(Node* target) override;

protected:
    FadeOut() = default;

    RefPtr<FadeTo> _reverseAction;
};

}  // namespace engine
