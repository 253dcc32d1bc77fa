#pragma once

#include <functional>

namespace host {

/// Where programming errors that the program survives are reported: by default one line on
/// standard error; a test may install its own handler (null restores the default).
using AssertionHandler = std::function<void(const char* message)>;
void setAssertionHandler(AssertionHandler handler);
void handleAssertionFailure(const char* message);

}  // namespace host
