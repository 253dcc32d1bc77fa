/*
 * Resolves resource paths under a root folder. resourceRoot takes the root set by setResourceRoot,
 * or else a non-empty ENGINE_RESOURCES, or else ENGINE_RESOURCE_DIR, each stripped of trailing
 * slashes. pathForResource joins root, folder and name, and answers the path only when something
 * exists there.
 */
#include "host/storage/Bundle.h"

#include <cstdlib>
#include <utility>

#include "host/storage/FileManager.h"

namespace host {

namespace {

std::string& overriddenRoot() {
    static std::string root;
    return root;
}

std::string withoutTrailingSlash(std::string path) {
    // size() > 1 keeps a lone "/" as the root: "/" stays "/", while "/res//" becomes "/res".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

}  // namespace

Bundle Bundle::mainBundle() {
    return Bundle(resourceRoot());
}

void Bundle::setResourceRoot(const std::string& root) {
    overriddenRoot() = root;
}

std::string Bundle::resourceRoot() {
    if (!overriddenRoot().empty()) {
        return withoutTrailingSlash(overriddenRoot());
    }
    const char* fromEnvironment = getenv("ENGINE_RESOURCES");
    if (fromEnvironment && *fromEnvironment) {
        return withoutTrailingSlash(fromEnvironment);
    }
    return withoutTrailingSlash(ENGINE_RESOURCE_DIR);
}

Bundle::Bundle(std::string root) : _root(withoutTrailingSlash(std::move(root))) {}

std::string Bundle::pathForResource(const std::string& file, const std::string& directory) const {
    if (file.empty()) {
        return std::string();
    }
    std::string path = _root;
    path += '/';
    if (!directory.empty()) {
        path += directory;
        // A folder given with its own trailing slash is not doubled: "img/" and "img" both give
        // root/img/file.
        if (path.back() != '/') {
            path += '/';
        }
    }
    path += file;
    return fileExistsAtPath(path) ? path : std::string();
}

}  // namespace host
