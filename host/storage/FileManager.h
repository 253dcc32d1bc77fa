#pragma once

#include <string>

namespace host {

/// True when something (a file, a folder, a device) exists at the absolute path.
bool fileExistsAtPath(const std::string& path);

}  // namespace host
