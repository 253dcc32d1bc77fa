#pragma once

namespace host {

/// Writes one formatted line to standard error: the platform's own log, apart from the engine's.
/// Any thread may log, also while the process exits: it uses only its own stack and the standard
/// error stream, which the C library flushes at exit but never frees.
void platformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace host
