/*
 * Loads a PNG into a new Image; null for an empty path or a failed read.
 */
#include "host/gl/Image.h"

namespace host {

std::shared_ptr<Image> Image::imageNamed(const std::string& path) {
    auto image = std::make_shared<Image>();
    if (path.empty() || !readPng(path, &image->_pixels)) {
        return nullptr;
    }
    return image;
}

}  // namespace host
