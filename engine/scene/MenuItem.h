#pragma once

#include <functional>
#include <string>

#include "engine/core/RefPtr.h"
#include "engine/math/Rect.h"
#include "engine/scene/Node.h"

namespace engine {

/// A node a menu can activate: it carries a callback, called with the item when the finger is
/// lifted on it, and the selected and enabled flags.
class MenuItem : public Node {
public:
    ~MenuItem() override;

    /// "<MenuItem | tag = %d>" with the tag.
    std::string getDescription() const override;

    /// Calls the callback with the item, when the item is enabled and a callback is set.
    virtual void activate();
    /// The finger is on the item.
    virtual void selected();
    /// The finger left the item, or was lifted.
    virtual void unselected();
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const;

    /// The item's rectangle in its parent's space: its content size placed by position and
    /// anchor point (scale and rotation do not count).
    Rect rect() const;

    void setCallback(const std::function<void(Ref*)>& callback) { _callback = callback; }

protected:
    MenuItem();

    bool _selected;
    bool _enabled;
    std::function<void(Ref*)> _callback;
};

/// A menu item that shows one of three image nodes by its state: the normal image, the selected
/// image while the finger is on it, the disabled image while it is disabled. The images are its
/// children, anchored at their lower-left corners, and the item takes the normal image's size.
/// An image that has a parent (another node, or this item in another role) is refused by each
/// setter with a log line, and the item keeps the image it had: a node has one parent, and is
/// taken out of it before it is given to an item.
class MenuItemSprite : public MenuItem {
public:
    /// Tags of the image children.
    enum : int {
        NORMAL_TAG = 1,
        SELECTED_TAG = 2,
        DISABLED_TAG = 3,
    };

    ~MenuItemSprite() override;

    bool initWithNormalSprite(Node* normalSprite, Node* selectedSprite, Node* disabledSprite,
                              const std::function<void(Ref*)>& callback);

    Node* getNormalImage() const { return _normalImage.get(); }
    /// Replaces the normal image and takes its size. Once there is a normal image, null is
    /// refused (with a log line): an item always shows something.
    void setNormalImage(Node* image);
    Node* getSelectedImage() const { return _selectedImage.get(); }
    /// Replaces the selected image; null removes it. The normal image is ignored.
    void setSelectedImage(Node* image);
    Node* getDisabledImage() const { return _disabledImage.get(); }
    /// Replaces the disabled image; null removes it. The normal image is ignored.
    void setDisabledImage(Node* image);

    /// Shows the selected image in place of the normal one, when there is one.
    void selected() override;
    /// Shows the normal image only.
    void unselected() override;
    void setEnabled(bool enabled) override;

protected:
    MenuItemSprite();

    /// Disabled with a disabled image: only that image shows. Otherwise only the normal image.
    virtual void updateImagesVisibility();

    /// Makes image (or none, for null) the image of the role, a child with the role's tag, and
    /// takes the role's old image out; false, with a log line from caller and nothing changed,
    /// when the image has a parent.
    bool replaceImage(RefPtr<Node>* role, Node* image, int tag, const char* caller);

    // Held: the images are children too, and the game may take them out of the item.
    RefPtr<Node> _normalImage;
    RefPtr<Node> _selectedImage;
    RefPtr<Node> _disabledImage;
};

/// A sprite menu item whose images are loaded from image files.
class MenuItemImage : public MenuItemSprite {
public:
    /// An empty file name gives no image, and so does a file that does not load.
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::function<void(Ref*)>& callback);
    static MenuItemImage* create(const std::string& normalImage, const std::string& selectedImage,
                                 const std::string& disabledImage,
                                 const std::function<void(Ref*)>& callback);

    ~MenuItemImage() override;

    /// No images, no callback.
    bool init() override;
    bool initWithNormalImage(const std::string& normalImage, const std::string& selectedImage,
                             const std::string& disabledImage,
                             const std::function<void(Ref*)>& callback);

protected:
    MenuItemImage();
};

}  // namespace engine
