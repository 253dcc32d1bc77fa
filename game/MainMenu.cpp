#include "game/MainMenu.h"

#include <new>

MainMenu* MainMenu::create() {
    MainMenu* layer = new (std::nothrow) MainMenu();
    return engine::autoreleasedOrNull(layer, layer != nullptr && layer->init());
}

bool MainMenu::init() {
    if (!engine::LayerColor::init()) {
        return false;
    }
    setupGUI();
    return true;
}
