#pragma once

#include <cstdarg>

namespace engine {

/// Writes one formatted line to standard output (at most 16380 characters, then a newline).
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logMessageVa(const char* format, va_list args);

}  // namespace engine
