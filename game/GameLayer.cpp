#include "game/GameLayer.h"

#include <new>

GameLayer* GameLayer::create() {
    GameLayer* layer = new (std::nothrow) GameLayer();
    return engine::autoreleasedOrNull(layer, layer != nullptr && layer->init());
}

bool GameLayer::init() {
    if (!engine::LayerColor::init()) {
        return false;
    }
    setupGUI();
    return true;
}
