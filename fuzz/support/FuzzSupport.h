#pragma once

// Helpers shared by the fuzz targets (header-only, so that each target stays one file that
// libFuzzer or the replay main links alone).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

/// A private folder for the whole run, removed at exit. HOME and the XDG folders point into it
/// the first time it is asked for, so that settings, caches and documents written while fuzzing
/// never reach the user's. Made in TMPDIR when it is set, else in memory when /dev/shm exists
/// (the settings store syncs every file it writes to the disk), else in /tmp.
inline const std::string& scratchFolder() {
    static const std::string folder = []() {
        const char* temporary = std::getenv("TMPDIR");
        std::string pattern = temporary != nullptr && *temporary != '\0' ? temporary
                              : access("/dev/shm", W_OK) == 0            ? "/dev/shm"
                                                                         : "/tmp";
        pattern += "/engine-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("engine fuzz: no scratch folder");
            std::abort();
        }
        setenv("HOME", pattern.c_str(), 1);
        setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (pattern + "/cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (pattern + "/config").c_str(), 1);
        static std::string removed;
        removed = pattern;
        std::atexit([]() {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
        return pattern;
    }();
    return folder;
}

/// Writes the bytes to a file of that name in the scratch folder and answers its path.
inline std::string writeScratchFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::string path = scratchFolder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::perror(path.c_str());
        std::abort();
    }
    if (size > 0 && std::fwrite(data, 1, size, file) != size) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(file);
    return path;
}

/// A finding of a check of the target's own: says what broke and stops like a crash does.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace fuzz
