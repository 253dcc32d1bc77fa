/*
 * Writes the message, or an empty line for null, to standard error, flushed, then aborts.
 */
#include "host/app/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace host {

void fatal(const char* message) {
    std::fprintf(stderr, "%s\n", message ? message : "");
    std::fflush(stderr);
    std::abort();
}

}  // namespace host
