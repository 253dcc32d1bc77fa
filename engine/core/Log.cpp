#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Console.h"
#include "engine/core/Director.h"

namespace engine {

namespace {
constexpr int kLogBufferSize = 16384;
}

void logMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logMessageVa(format, args);
    va_end(args);
}

void logMessageVa(const char* format, va_list args) {
    char buffer[kLogBufferSize];
    // 16381 leaves room for the newline and the terminator.
    int length = vsnprintf(buffer, kLogBufferSize - 3, format, args);
    if (length < 0) {
        length = 0;
    } else if (length > kLogBufferSize - 4) {
        length = kLogBufferSize - 4;
    }
    buffer[length] = '\n';
    buffer[length + 1] = '\0';
    fputs(buffer, stdout);
    fflush(stdout);

    // Only a Director that already exists is asked: logging must neither make one (after the
    // purge, or from its own initialisation) nor race another thread making it.
    if (Director* director = Director::getExistingInstance()) {
        if (Console* console = director->getConsole()) {
            console->queueDebugString(buffer);
        }
    }
}

}  // namespace engine
