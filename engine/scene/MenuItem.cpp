#include "engine/scene/MenuItem.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <new>
#include <utility>

#include "engine/core/HeldCallback.h"
#include "engine/core/Log.h"
#include "engine/core/RefPtr.h"
#include "engine/io/StringUtils.h"
#include "engine/scene/Sprite.h"

namespace engine {

namespace {

void setVisibleIfPresent(Node* node, bool visible) {
    if (node != nullptr) {
        node->setVisible(visible);
    }
}

}  // namespace

// ---- MenuItem ----

MenuItem::MenuItem() : _selected(false), _enabled(false) {}

MenuItem::~MenuItem() = default;

std::string MenuItem::getDescription() const {
    return formatString("<MenuItem | tag = %d>", _tag);
}

void MenuItem::activate() {
    if (_enabled && _callback) {
        // A one-shot button clears or replaces its callback from inside it, and the callback may
        // let go of the item: the callback is held across the call, and nothing of the item is
        // touched after it.
        callHeld(this, &MenuItem::_callback, this);
    }
}

void MenuItem::selected() {
    _selected = true;
}

void MenuItem::unselected() {
    _selected = false;
}

bool MenuItem::isEnabled() const {
    return _enabled;
}

void MenuItem::setEnabled(bool enabled) {
    _enabled = enabled;
}

bool MenuItem::isSelected() const {
    return _selected;
}

Rect MenuItem::rect() const {
    return Rect(_position.x - _contentSize.width * _anchorPoint.x,
                _position.y - _contentSize.height * _anchorPoint.y, _contentSize.width,
                _contentSize.height);
}

// ---- MenuItemSprite ----

MenuItemSprite::MenuItemSprite() = default;

MenuItemSprite::~MenuItemSprite() = default;

bool MenuItemSprite::initWithNormalSprite(Node* normalSprite, Node* selectedSprite,
                                          Node* disabledSprite,
                                          const std::function<void(Ref*)>& callback) {
    // Every new image is held before any old one goes: an old image may be one of the new ones,
    // with this item its last holder.
    Node* const images[] = {normalSprite, selectedSprite, disabledSprite};
    const RefPtr<Node> keptImages[] = {RefPtr<Node>(normalSprite), RefPtr<Node>(selectedSprite),
                                       RefPtr<Node>(disabledSprite)};
    // An image passed again in another role leaves its old one first, so that it becomes a child
    // once, in its new role, and is not taken away as the old image of that role.
    RefPtr<Node>* const roles[] = {&_normalImage, &_selectedImage, &_disabledImage};
    for (std::size_t role = 0; role < std::size(roles); ++role) {
        RefPtr<Node>& old = *roles[role];
        if (old != nullptr && old != images[role] &&
            std::find(std::begin(images), std::end(images), old.get()) != std::end(images)) {
            removeChild(old.get(), false);
            old = nullptr;
        }
    }
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    setNormalImage(normalSprite);
    setSelectedImage(selectedSprite);
    setDisabledImage(disabledSprite);
    if (_normalImage != nullptr) {
        setContentSize(_normalImage->getContentSize());
    }
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (_normalImage == image) {
        return;
    }
    if (image == nullptr) {
        logMessage("MenuItemSprite: the normal image cannot be taken away");
        return;
    }
    if (replaceImage(&_normalImage, image, NORMAL_TAG, "MenuItemSprite::setNormalImage")) {
        setContentSize(_normalImage->getContentSize());
        updateImagesVisibility();
    }
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (_normalImage == image || _selectedImage == image) {
        return;
    }
    if (replaceImage(&_selectedImage, image, SELECTED_TAG, "MenuItemSprite::setSelectedImage")) {
        updateImagesVisibility();
    }
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (_normalImage == image || _disabledImage == image) {
        return;
    }
    if (replaceImage(&_disabledImage, image, DISABLED_TAG, "MenuItemSprite::setDisabledImage")) {
        updateImagesVisibility();
    }
}

bool MenuItemSprite::replaceImage(RefPtr<Node>* role, Node* image, int tag, const char* caller) {
    // Refused before anything changes, so that the item keeps its image, its children and its
    // size as they were.
    if (image != nullptr && refusesChild(image, caller)) {
        return false;
    }
    // Held from the start: the calls of the addition and of the old image's removal may let go
    // of the new image.
    RefPtr<Node> next(image);
    if (image != nullptr) {
        addChild(image, 0, tag);
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    if (*role != nullptr) {
        removeChild(role->get(), true);
    }
    *role = std::move(next);
    return true;
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    if (_normalImage == nullptr) {
        return;
    }
    setVisibleIfPresent(_disabledImage.get(), false);
    if (_selectedImage != nullptr) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (_normalImage == nullptr) {
        return;
    }
    _normalImage->setVisible(true);
    setVisibleIfPresent(_selectedImage.get(), false);
    setVisibleIfPresent(_disabledImage.get(), false);
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (_enabled != enabled) {
        MenuItem::setEnabled(enabled);
        updateImagesVisibility();
    }
}

void MenuItemSprite::updateImagesVisibility() {
    const bool showDisabled = !_enabled && _disabledImage != nullptr;
    setVisibleIfPresent(_normalImage.get(), !showDisabled);
    setVisibleIfPresent(_selectedImage.get(), false);
    setVisibleIfPresent(_disabledImage.get(), showDisabled);
}

// ---- MenuItemImage ----

MenuItemImage::MenuItemImage() = default;

MenuItemImage::~MenuItemImage() = default;

MenuItemImage* MenuItemImage::create(const std::string& normalImage,
                                     const std::string& selectedImage,
                                     const std::function<void(Ref*)>& callback) {
    return create(normalImage, selectedImage, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalImage,
                                     const std::string& selectedImage,
                                     const std::string& disabledImage,
                                     const std::function<void(Ref*)>& callback) {
    MenuItemImage* item = new (std::nothrow) MenuItemImage();
    return autoreleasedOrNull(
        item, item != nullptr &&
                  item->initWithNormalImage(normalImage, selectedImage, disabledImage, callback));
}

bool MenuItemImage::init() {
    return initWithNormalImage(std::string(), std::string(), std::string(),
                               std::function<void(Ref*)>());
}

bool MenuItemImage::initWithNormalImage(const std::string& normalImage,
                                        const std::string& selectedImage,
                                        const std::string& disabledImage,
                                        const std::function<void(Ref*)>& callback) {
    // A file that does not load leaves that image out; the sprite logged why.
    Node* normal = normalImage.empty() ? nullptr : Sprite::create(normalImage);
    Node* selected = selectedImage.empty() ? nullptr : Sprite::create(selectedImage);
    Node* disabled = disabledImage.empty() ? nullptr : Sprite::create(disabledImage);
    return initWithNormalSprite(normal, selected, disabled, callback);
}

}  // namespace engine
