#pragma once

#include <cstdarg>

namespace engine {

class Console;

/// Writes one formatted line to standard output (at most 16380 characters, then a newline) and
/// hands the line to the log console, if one is set (it keeps the line while it forwards debug
/// messages). Any thread may log, also while the process exits: what logging uses is never
/// destroyed, and the standard output stream is flushed at exit but never freed.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logMessageVa(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

/// Sets the console that log lines go to, or none. The Director sets its console once it is
/// made and clears it before releasing it. A line being handed over holds the same lock, so once
/// this returns no thread still reaches the console that was set before.
void setLogConsole(Console* console);

}  // namespace engine
