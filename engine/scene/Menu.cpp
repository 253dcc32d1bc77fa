/*
 * Turns a full-window layer into a touch menu over its MenuItem children. A one-by-one, swallowing
 * touch listener made in initWithArray drives a two-state machine: a touch that begins on an item
 * moves from WAITING to TRACKING_TOUCH and selects it, moves change the selection as the finger
 * crosses items, an end activates the selected item and a cancel only unselects it; both return to
 * WAITING. _selectedItem is cleared when its item is removed or the menu exits mid-touch.
 */
#include "engine/scene/Menu.h"

#include <new>

#include "engine/core/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListenerTouchOneByOne.h"
#include "engine/events/Touch.h"
#include "engine/io/StringUtils.h"

namespace engine {

Menu::Menu() = default;

Menu::~Menu() = default;

Menu* Menu::create() {
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& arrayOfItems) {
    Menu* menu = new (std::nothrow) Menu();
    return autoreleasedOrNull(menu, menu != nullptr && menu->initWithArray(arrayOfItems));
}

bool Menu::init() {
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& arrayOfItems) {
    if (!Layer::init()) {
        return false;
    }
    _enabled = true;

    // The menu covers the window, so its items' positions are window coordinates.
    const Size& size = _director->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(size);
    setPosition(size.width / 2, size.height / 2);

    int z = 0;
    for (MenuItem* item : arrayOfItems) {
        addChild(item, z);
        ++z;
    }

    _state = State::WAITING;
    _selectedItem = nullptr;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
    if (listener == nullptr) {
        return false;
    }
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* touch, Event* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
    listener->onTouchCancelled = [this](Touch* touch, Event* event) {
        onTouchCancelled(touch, event);
    };
    // Tied to the node: paused and resumed with it, removed when it goes.
    _eventDispatcher->addListenerForNode(listener, this);
    return true;
}

std::string Menu::getDescription() const {
    return formatString("<Menu | Tag = %d>", _tag);
}

// Clears the selection if it is the child being removed, so a touch still in progress has no item
// to activate.
void Menu::doRemoveChild(Node* child, bool cleanup) {
    if (child != nullptr && child == _selectedItem) {
        _selectedItem = nullptr;
    }
    Layer::doRemoveChild(child, cleanup);
}

void Menu::doRemoveAllChildren(bool cleanup) {
    // The selected item goes with the children; the touch it was under is no longer followed.
    _selectedItem = nullptr;
    _state = State::WAITING;
    Layer::doRemoveAllChildren(cleanup);
}

// Leaving mid-touch unselects the item, so it is not left selected and the next touch starts from
// WAITING.
void Menu::onExit() {
    if (_state == State::TRACKING_TOUCH) {
        if (_selectedItem != nullptr) {
            _selectedItem->unselected();
            _selectedItem = nullptr;
        }
        _state = State::WAITING;
    }
    Layer::onExit();
}

MenuItem* Menu::getItemForTouch(Touch* touch) {
    const Vec2 touchLocation = touch->getLocation();
    // From the last child to the first: the item drawn on top answers first.
    for (std::size_t i = _children.size(); i-- > 0;) {
        auto* item = dynamic_cast<MenuItem*>(_children.at(i));
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        const Vec2 local = item->convertToNodeSpace(touchLocation);
        Rect area = item->rect();
        // The touch is in the item's own space, where its area starts at (0, 0), so the rect's
        // origin is replaced.
        area.origin = Vec2(0.0f, 0.0f);
        if (area.containsPoint(local)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event*) {
    // A second touch is refused while one is tracked, as is any touch when the menu or an ancestor
    // is hidden or the menu is disabled.
    if (_state != State::WAITING || !_visible || !_enabled) {
        return false;
    }
    for (Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) {
            return false;
        }
    }

    _selectedItem = getItemForTouch(touch);
    if (_selectedItem == nullptr) {
        return false;
    }
    // Returning true claims the touch, and with swallowing on it is kept from the listeners below.
    _state = State::TRACKING_TOUCH;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event*) {
    MenuItem* currentItem = getItemForTouch(touch);
    // Moving off every item leaves no selection, so an end there activates nothing.
    if (currentItem == _selectedItem) {
        return;
    }
    if (_selectedItem != nullptr) {
        _selectedItem->unselected();
    }
    _selectedItem = currentItem;
    if (_selectedItem != nullptr) {
        _selectedItem->selected();
    }
}

void Menu::onTouchEnded(Touch*, Event*) {
    // The callback may remove the item, the menu or the whole scene: both are held until it
    // returns.
    const RefPtr<Menu> menu(this);
    if (_selectedItem != nullptr) {
        const RefPtr<MenuItem> item(_selectedItem);
        item->unselected();
        item->activate();
    }
    _state = State::WAITING;
}

void Menu::onTouchCancelled(Touch*, Event*) {
    // Retains the menu around the unselect call, as onTouchEnded does with RefPtr.
    retain();
    if (_selectedItem != nullptr) {
        _selectedItem->unselected();
    }
    _state = State::WAITING;
    release();
}

}  // namespace engine
