#pragma once

#include "engine/actions/FadeOutTRTiles.h"

namespace engine {

/// Shrinks tiles away from the top-right corner toward the bottom-left one.
class FadeOutBLTiles : public FadeOutTRTiles {
public:
    static FadeOutBLTiles* create(float duration, const Size& gridSize);

    FadeOutBLTiles* clone() const override;
    float testFunc(const Vec2& pos, float time) override;

protected:
    FadeOutBLTiles() = default;
};

}  // namespace engine
