#pragma once

#include "engine/actions/TransitionScene.h"

namespace engine {

/// A transition with an orientation: the flips turn their scenes over one way or the other.
class TransitionSceneOriented : public TransitionScene {
public:
    static TransitionSceneOriented* create(float t, Scene* scene, Orientation orientation);

    bool initWithDuration(float t, Scene* scene, Orientation orientation);

    Orientation getOrientation() const { return _orientation; }

protected:
    /// How a flip turns: the cameras' zenith angles and azimuths, and whether the scenes zoom.
    struct Flip {
        float inAngleZ;
        float deltaZ;
        float inAngleX;
        float outAngleX;
        bool zoom;
        /// The zoomed angular flip shows the incoming scene once more before it finishes.
        bool showAgain;
    };

    TransitionSceneOriented() = default;

    /// The zenith turn of a sideways or angular flip: right over turns by 90 degrees from 270,
    /// otherwise by -90 from 90.
    void sidewaysTurn(Flip* flip) const;
    /// The zenith turn of an upward flip: up over turns by 90 from 270, otherwise by -90 from 90.
    void upwardTurn(Flip* flip) const;
    /// The outgoing scene turns away in the first half, then the incoming one, hidden until
    /// then, turns in (zooming from half its size when the flip zooms) and finishes.
    void runFlip(const Flip& flip);

    Orientation _orientation = Orientation::LEFT_OVER;
};

}  // namespace engine
