#pragma once

#include "engine/core/Director.h"

namespace engine {

/// The Director driven by the display refresh: one main loop per frame-driver callback.
class DisplayLinkDirector : public Director {
public:
    DisplayLinkDirector() : _invalid(false) {}

    void mainLoop() override;
    void setAnimationInterval(double interval) override;
    void startAnimation() override;
    void stopAnimation() override;

    bool isInvalid() const { return _invalid; }

protected:
    bool _invalid;
};

}  // namespace engine
