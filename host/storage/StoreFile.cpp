#include "host/storage/StoreFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/app/PlatformLog.h"
#include "host/storage/FileManager.h"
#include "host/storage/PropertyList.h"

namespace host {

bool openStoreFile(const std::string& path, const char* what,
                   const std::function<bool(PlistValue& root, std::string& error)>& take) {
    removeStaleTemporaries(path);
    if (!fileExistsAtPath(path)) {
        return true;
    }
    std::string contents;
    std::string error;
    // A file that cannot be read may well hold good values (a best score): setting it aside or
    // writing over it would lose them, so it stays as it is until it can be read again.
    if (!readRegularFile(path, contents, error)) {
        platformLog("%s file %s cannot be read (%s); running without it, and it is not written",
                    what, path.c_str(), error.c_str());
        return false;
    }
    auto root = readPropertyListData(contents.data(), contents.size(), error);
    if (root && take(*root, error)) {
        return true;
    }
    const std::string aside = path + ".unreadable";
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        platformLog("%s file %s is corrupt (%s); moved to %s and starting empty", what,
                    path.c_str(), error.c_str(), aside.c_str());
        return true;
    }
    platformLog("%s file %s is corrupt (%s) and cannot be moved aside (%s); it is not written",
                what, path.c_str(), error.c_str(), strerror(errno));
    return false;
}

}  // namespace host
