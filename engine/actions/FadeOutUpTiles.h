#pragma once

#include "engine/actions/FadeOutTRTiles.h"

namespace engine {

/// Shrinks rows of tiles away from the bottom upward; tiles shrink in height only.
class FadeOutUpTiles : public FadeOutTRTiles {
public:
    static FadeOutUpTiles* create(float duration, const Size& gridSize);

    FadeOutUpTiles* clone() const override;
    float testFunc(const Vec2& pos, float time) override;
    void transformTile(const Vec2& pos, float distance) override;

protected:
    FadeOutUpTiles() = default;
};

}  // namespace engine
