/*
 * Mirrors the ENGINE_TEST_RESOURCES tree into a folder, making each subfolder and symlinking each
 * file.
 */
#include "tests/support/ShippedResources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

void linkShippedResources(const std::string& folder) {
    const char* resources = std::getenv("ENGINE_TEST_RESOURCES");
    if (resources == nullptr) {
        ADD_FAILURE() << "ENGINE_TEST_RESOURCES is not set";
        return;
    }
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(resources)) {
        const fs::path target = fs::path(folder) / fs::relative(entry.path(), resources);
        // A directory is visited before its contents, so its folder exists before files are linked
        // into it.
        if (entry.is_directory()) {
            fs::create_directories(target);
        } else {
            fs::create_symlink(entry.path(), target);
        }
    }
}
