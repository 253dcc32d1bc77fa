/*
 * Tests for existence with stat; an empty path answers false.
 */
#include "host/storage/FileManager.h"

#include <sys/stat.h>

namespace host {

bool fileExistsAtPath(const std::string& path) {
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0;
}

}  // namespace host
