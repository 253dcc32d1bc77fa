#pragma once

#include "engine/actions/FadeOutUpTiles.h"

namespace engine {

/// Shrinks rows of tiles away from the top downward.
class FadeOutDownTiles : public FadeOutUpTiles {
public:
    static FadeOutDownTiles* create(float duration, const Size& gridSize);

    FadeOutDownTiles* clone() const override;
    float testFunc(const Vec2& pos, float time) override;

protected:
    FadeOutDownTiles() = default;
};

}  // namespace engine
