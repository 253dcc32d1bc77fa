#pragma once

namespace host {

/// Writes one formatted line to standard error: the platform's own log, apart from the engine's.
void platformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace host
