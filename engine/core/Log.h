#pragma once

#include <cstdarg>

namespace engine {

/// Writes one formatted line to standard output (at most 16380 characters, then a newline) and,
/// when a Director exists and its console forwards debug messages, hands the line to the console.
/// Any thread may log.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logMessageVa(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace engine
