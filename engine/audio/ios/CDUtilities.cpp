/*
 * Turns a sound path into a full one: absolute paths pass through, others are looked up as
 * resources of the main bundle.
 */
#include "engine/audio/ios/CDUtilities.h"

#include "host/storage/Bundle.h"

namespace audio {

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    // For "sounds/hit.wav" the name is "hit.wav" and the directory "sounds"; for "hit.wav" the
    // directory is "".
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string found = host::Bundle::mainBundle().pathForResource(name, directory);
    return found.empty() ? path : found;
}

}  // namespace audio
