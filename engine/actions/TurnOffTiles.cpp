#include "engine/actions/TurnOffTiles.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

TurnOffTiles::~TurnOffTiles() {
    std::free(_tilesOrder);
}

TurnOffTiles* TurnOffTiles::create(float duration, const Size& gridSize) {
    auto* action = new (std::nothrow) TurnOffTiles();
    return autoreleasedOrNull(action,
                              action != nullptr && action->initWithDuration(duration, gridSize, 0));
}

bool TurnOffTiles::initWithDuration(float duration, const Size& gridSize, uint32_t seed) {
    if (!GridAction::initWithDuration(duration, gridSize)) {
        return false;
    }
    _seed = seed;
    return true;
}

TurnOffTiles* TurnOffTiles::clone() const {
    auto* action = new (std::nothrow) TurnOffTiles();
    return autoreleasedOrNull(
        action, action != nullptr && action->initWithDuration(_duration, _gridSize, _seed));
}

void TurnOffTiles::shuffle(uint32_t* array, uint32_t count) {
    for (int64_t i = static_cast<int64_t>(count) - 1; i >= 0; --i) {
        const auto j = static_cast<uint32_t>(std::rand() % (i + 1));
        const uint32_t swap = array[i];
        array[i] = array[j];
        array[j] = swap;
    }
}

void TurnOffTiles::startWithTarget(Node* target) {
    TiledGrid3DAction::startWithTarget(target);

    if (_seed != kUnseeded) {
        // Shared with everything else that calls rand: reseeding is what makes every start
        // switch the tiles off in the same order.
        std::srand(_seed);
    }

    std::free(_tilesOrder);
    _tilesOrder = nullptr;
    _tilesCount = 0;
    // Without a grid of this action's size there are no tiles to order.
    if (_tiledGrid == nullptr) {
        return;
    }
    const auto count =
        static_cast<uint32_t>(_gridSize.width) * static_cast<uint32_t>(_gridSize.height);
    _tilesOrder = static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t)));
    if (_tilesOrder == nullptr) {
        return;
    }
    _tilesCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        _tilesOrder[i] = i;
    }
    shuffle(_tilesOrder, _tilesCount);
}

void TurnOffTiles::update(float time) {
    if (_tiledGrid == nullptr) {
        return;
    }
    const auto l = static_cast<uint32_t>(time * static_cast<float>(_tilesCount));
    // Tile number k is tile ((unsigned)(k / grid height), k % grid height), whose 12 floats
    // start at float 12 k: the order indexes the blocks directly.
    GLfloat* vertices = _tiledGrid->getVertices();
    const GLfloat* original = _tiledGrid->getOriginalVertices();
    const uint32_t off = l < _tilesCount ? l : _tilesCount;
    for (uint32_t i = 0; i < off; ++i) {
        std::memset(vertices + static_cast<std::size_t>(_tilesOrder[i]) * 12, 0, sizeof(Quad3));
    }
    for (uint32_t i = off; i < _tilesCount; ++i) {
        const std::size_t first = static_cast<std::size_t>(_tilesOrder[i]) * 12;
        std::memcpy(vertices + first, original + first, sizeof(Quad3));
    }
}

void TurnOffTiles::turnOnTile(const Vec2& pos) {
    setTile(pos, getOriginalTile(pos));
}

void TurnOffTiles::turnOffTile(const Vec2& pos) {
    setTile(pos, Quad3());
}

}  // namespace engine
