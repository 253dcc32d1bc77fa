#pragma once

#include <memory>
#include <string>

#include "host/gl/PixelImage.h"

namespace host {

/// A picture loaded for the platform's views (the share sheet), read with the host's PNG reader.
class Image {
public:
    /// The picture in the PNG file at path; null (with a log line) when it cannot be loaded.
    static std::shared_ptr<Image> imageNamed(const std::string& path);

    const PixelImage& getPixels() const { return _pixels; }
    int getWidth() const { return _pixels.width; }
    int getHeight() const { return _pixels.height; }

private:
    PixelImage _pixels;
};

}  // namespace host
