#pragma once

#include <string>

namespace audio {

class CDUtilities {
public:
    /// An absolute path unchanged; else the bundle's resource at that relative path, or the path
    /// as given when the bundle has none (so "" stays "").
    static std::string fullPathFromRelativePath(const std::string& path);
};

}  // namespace audio
