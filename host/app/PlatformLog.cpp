/*
 * Formats one message into a fixed stack buffer, then writes it to standard error as a single
 * flushed line.
 */
#include "host/app/PlatformLog.h"

#include <cstdarg>
#include <cstdio>

namespace host {

void platformLog(const char* format, ...) {
    char line[4096];
    va_list args;
    va_start(args, format);
    // Output longer than 4095 characters is truncated, and vsnprintf still ends the buffer with a
    // terminator.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    fprintf(stderr, "%s\n", line);
    fflush(stderr);
}

}  // namespace host
