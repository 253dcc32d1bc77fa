#pragma once

namespace host {

/// A platform assertion that failed: writes the message to standard error and aborts the process.
[[noreturn]] void fatal(const char* message);

}  // namespace host
