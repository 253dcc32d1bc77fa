#pragma once

#include <functional>

namespace host {

/// Where programming errors that the program survives are reported: by default one line on
/// standard error; a test may install its own handler (null restores the default). Any thread may
/// report, also while the process exits; the handler then runs on the reporting thread.
using AssertionHandler = std::function<void(const char* message)>;
void setAssertionHandler(AssertionHandler handler);
void handleAssertionFailure(const char* message);

}  // namespace host
