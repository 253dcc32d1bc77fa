#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/gl/ViewController.h"

namespace host {

class Image;

/// One thing to share: a text or a picture.
struct ActivityItem {
    std::string text;
    std::shared_ptr<Image> image;
};

/// The platform's share sheet. Nothing leaves the device: once presented (modally or in a
/// popover) it prints what would be shared to standard output and records it in the service
/// journal ("share": the text, then "image WxH" for a picture), and is dismissed on the main run
/// loop's next turn, as a player sharing at once would.
class ActivityViewController : public ViewController {
public:
    explicit ActivityViewController(std::vector<ActivityItem> items) : _items(std::move(items)) {}

    const std::vector<ActivityItem>& getItems() const { return _items; }

    const char* getClassName() const override { return "UIActivityViewController"; }

protected:
    void viewDidAppear(bool animated) override;

private:
    std::vector<ActivityItem> _items;
};

}  // namespace host
