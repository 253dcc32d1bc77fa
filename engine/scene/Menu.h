#pragma once

#include <string>

#include "engine/core/Vector.h"
#include "engine/scene/Layer.h"
#include "engine/scene/MenuItem.h"

namespace engine {

class EventListenerTouchOneByOne;

/// A window-sized layer of menu items. It places its lower-left corner at the window's centre;
/// with the anchor point counting for its position it covers the window. It follows one touch at a
/// time: the item under the finger is selected, and activated when the finger is lifted on it.
/// A touch that begins on an item is claimed and swallowed, so later listeners never see it;
/// other touches pass on.
class Menu : public Layer {
public:
    enum class State {
        WAITING,
        TRACKING_TOUCH,
    };

    /// An empty menu.
    static Menu* create();
    /// The items up to the first null, in order: Menu::create(play, quit, nullptr).
    template <class... Items>
    static Menu* create(MenuItem* item, Items... items) {
        MenuItem* const list[] = {item, static_cast<MenuItem*>(items)...};
        Vector<MenuItem*> arrayOfItems;
        for (MenuItem* each : list) {
            if (each == nullptr) {
                break;
            }
            arrayOfItems.pushBack(each);
        }
        return createWithArray(arrayOfItems);
    }
    /// The items with local z-orders 0, 1, 2... in their order.
    static Menu* createWithArray(const Vector<MenuItem*>& arrayOfItems);

    ~Menu() override;

    /// "<Menu | Tag = %d>" with the tag.
    std::string getDescription() const override;

    bool init() override;
    bool initWithArray(const Vector<MenuItem*>& arrayOfItems);

    /// A touch being followed is dropped: its item is unselected.
    void onExit() override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    /// A disabled menu claims no touch; nothing else changes.
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool value) { _enabled = value; }

    State getState() const { return _state; }
    MenuItem* getSelectedItem() const { return _selectedItem; }

protected:
    /// Removing the selected item forgets it.
    void doRemoveChild(Node* child, bool cleanup) override;
    /// Forgets the selected item and stops following the touch.
    void doRemoveAllChildren(bool cleanup) override;

    Menu();

    /// The topmost visible, enabled item whose rectangle holds the touch, or null.
    MenuItem* getItemForTouch(Touch* touch);

    bool _enabled = false;
    State _state = State::WAITING;
    // Not retained: the children hold the items, and removing one forgets it here.
    MenuItem* _selectedItem = nullptr;
};

}  // namespace engine
