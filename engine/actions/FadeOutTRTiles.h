#pragma once

#include "engine/actions/TiledGrid3DAction.h"

namespace engine {

/// Shrinks tiles away in a wave from the bottom-left corner toward the top-right one. Each
/// update rewrites every tile from the original picture, so the picture at time t does not
/// depend on earlier updates.
class FadeOutTRTiles : public TiledGrid3DAction {
public:
    static FadeOutTRTiles* create(float duration, const Size& gridSize);

    FadeOutTRTiles* clone() const override;
    void update(float time) override;

    /// How far the tile has faded at the time: 0 is gone, from 0 to 1 shrunk, 1 or more (or not
    /// a number) whole.
    virtual float testFunc(const Vec2& pos, float time);
    /// Shrinks the tile toward its centre: at distance d it keeps d of its width and height.
    virtual void transformTile(const Vec2& pos, float distance);

    void turnOnTile(const Vec2& pos);
    /// Collapses the tile to a point.
    void turnOffTile(const Vec2& pos);

protected:
    FadeOutTRTiles() = default;
};

}  // namespace engine
