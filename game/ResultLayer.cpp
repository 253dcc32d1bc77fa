#include "game/ResultLayer.h"

#include <new>

ResultLayer* ResultLayer::create() {
    ResultLayer* layer = new (std::nothrow) ResultLayer();
    return engine::autoreleasedOrNull(layer, layer != nullptr && layer->init());
}

bool ResultLayer::init() {
    if (!engine::LayerColor::init()) {
        return false;
    }
    setupGUI();
    return true;
}
