#include "tests/support/TempBundle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "engine/core/FileUtils.h"
#include "engine/core/UserDefault.h"
#include "host/Bundle.h"
#include "host/DefaultsStore.h"

namespace {

/// The process's temporary folder, made on first use and removed when the process ends.
class ProcessFolder {
public:
    ProcessFolder() {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/engine-test-XXXXXX";
        if (mkdtemp(pattern.data())) {
            _path = pattern;
        }
    }
    ~ProcessFolder() {
        std::error_code error;
        if (!_path.empty()) {
            std::filesystem::remove_all(_path, error);
        }
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

const std::string& processFolder() {
    static ProcessFolder folder;
    return folder.path();
}

void resetSingletons() {
    engine::FileUtils::destroyInstance();
    engine::UserDefault::destroyInstance();
    host::DefaultsStore::resetStandard();
}

}  // namespace

TempBundle::TempBundle() {
    const std::string& base = processFolder();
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
