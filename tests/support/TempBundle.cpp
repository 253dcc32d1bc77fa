#include "tests/support/TempBundle.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "host/storage/Bundle.h"
#include "host/storage/DefaultsStore.h"

namespace {

constexpr const char* kFolderPrefix = "engine-test-";

/// Removes the folders of test processes that ended without their exit work (a crash, a kill at
/// a time-out): each folder is named after its process, and one whose process is gone is left
/// over. A process that still runs, or that cannot be asked about, keeps its folder.
void removeLeftovers(const std::string& base) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, std::strlen(kFolderPrefix), kFolderPrefix) != 0) {
            continue;
        }
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + std::strlen(kFolderPrefix), &end, 10);
        if (pid <= 0 || *end != '-' || pid == getpid()) {
            continue;
        }
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
}

/// The process's temporary folder, made on first use and removed when the process ends.
class ProcessFolder {
public:
    ProcessFolder() {
        const char* tmp = getenv("TMPDIR");
        const std::string base = tmp && *tmp ? tmp : "/tmp";
        removeLeftovers(base);
        std::string pattern = base + "/" + kFolderPrefix + std::to_string(getpid()) + "-XXXXXX";
        if (mkdtemp(pattern.data())) {
            _path = pattern;
        }
    }
    ~ProcessFolder() {
        // A child forked for a death test that exits normally leaves the folder to its parent.
        std::error_code error;
        if (!_path.empty() && getpid() == _owner) {
            std::filesystem::remove_all(_path, error);
        }
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
    pid_t _owner = getpid();
};

void resetSingletons() {
    engine::FileUtils::destroyInstance();
    engine::UserDefault::destroyInstance();
    host::DefaultsStore::resetStandard();
}

}  // namespace

const std::string& processTemporaryFolder() {
    static ProcessFolder folder;
    return folder.path();
}

TempBundle::TempBundle() {
    const std::string& base = processTemporaryFolder();
    EXPECT_FALSE(base.empty()) << "no temporary folder";
    _root = base + "/bundle";
    _scratch = base + "/scratch";
    _dataHome = base + "/data";
    _cacheHome = base + "/cache";
    std::error_code error;
    for (const auto* folder : {&_root, &_scratch, &_dataHome, &_cacheHome}) {
        std::filesystem::remove_all(*folder, error);
        std::filesystem::create_directories(*folder, error);
        EXPECT_FALSE(error) << *folder << ": " << error.message();
    }
    setenv("XDG_DATA_HOME", _dataHome.c_str(), 1);
    setenv("XDG_CACHE_HOME", _cacheHome.c_str(), 1);
    host::Bundle::setResourceRoot(_root);
    resetSingletons();
}

TempBundle::~TempBundle() {
    resetSingletons();
    host::Bundle::setResourceRoot(std::string());
    std::error_code error;
    for (const auto* folder : {&_root, &_scratch, &_dataHome, &_cacheHome}) {
        std::filesystem::remove_all(*folder, error);
    }
}

std::string TempBundle::absolute(const std::string& relativeOrAbsolute) const {
    return !relativeOrAbsolute.empty() && relativeOrAbsolute[0] == '/' ? relativeOrAbsolute
                                                                       : path(relativeOrAbsolute);
}

void TempBundle::writeFile(const std::string& relativeOrAbsolute,
                           const std::string& contents) const {
    const std::filesystem::path file = absolute(relativeOrAbsolute);
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    // A file linked in from elsewhere (the shipped resources) is replaced, never written through.
    if (std::filesystem::is_symlink(file, error)) {
        std::filesystem::remove(file, error);
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << file;
}

std::string TempBundle::readFile(const std::string& relativeOrAbsolute) const {
    std::ifstream in(absolute(relativeOrAbsolute), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TempBundle::makeFolder(const std::string& relativeOrAbsolute) const {
    std::error_code error;
    std::filesystem::create_directories(absolute(relativeOrAbsolute), error);
    EXPECT_FALSE(error) << relativeOrAbsolute << ": " << error.message();
}
