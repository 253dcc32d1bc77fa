#pragma once

#include <cstdint>

#include "engine/actions/TiledGrid3DAction.h"

namespace engine {

/// Switches tiles off one by one in a random order that is the same on every start: the C
/// library generator is seeded with the action's seed when it starts.
class TurnOffTiles : public TiledGrid3DAction {
public:
    /// The seed that leaves the generator as it is.
    static constexpr uint32_t kUnseeded = 0xFFFFFFFFu;

    /// Seed 0.
    static TurnOffTiles* create(float duration, const Size& gridSize);

    ~TurnOffTiles() override;

    bool initWithDuration(float duration, const Size& gridSize, uint32_t seed);

    /// The same duration, grid size and seed.
    TurnOffTiles* clone() const override;
    /// Seeds the generator and shuffles the tile order.
    void startWithTarget(Node* target) override;
    /// The first t of the shuffled tiles are off, the rest on.
    void update(float time) override;

    /// A fair shuffle of the first count entries.
    void shuffle(uint32_t* array, uint32_t count);
    void turnOnTile(const Vec2& pos);
    void turnOffTile(const Vec2& pos);

    uint32_t getTilesCount() const { return _tilesCount; }
    /// The tile numbers in the order they switch off; null before a start.
    const uint32_t* getTilesOrder() const { return _tilesOrder; }

protected:
    TurnOffTiles() : _seed(0), _tilesCount(0), _tilesOrder(nullptr) {}

    TurnOffTiles(const TurnOffTiles&) = delete;
    TurnOffTiles& operator=(const TurnOffTiles&) = delete;

    uint32_t _seed;
    uint32_t _tilesCount;
    uint32_t* _tilesOrder;
};

}  // namespace engine
