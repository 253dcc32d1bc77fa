#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

/// The benchmark process's own folder for the files it makes, under $TMPDIR (else /tmp): made on
/// first use and removed, with everything in it, when the process exits, also after a run that
/// skips with an error part-way. Empty when it cannot be made.
inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
        pattern += "/engine-bench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("engine bench: no scratch folder");
            return std::string();
        }
        static std::string removed;
        removed = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return pattern;
    }();
    return folder;
}

/// An empty folder of that name in the scratch folder, emptied again if a run before made it;
/// empty when it cannot be made.
inline std::string freshScratchFolder(const std::string& name) {
    if (scratchFolder().empty()) {
        return std::string();
    }
    const std::string folder = scratchFolder() + "/" + name;
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    return error ? std::string() : folder;
}

}  // namespace bench
