#include "engine/core/Log.h"

#include <cstdio>
#include <mutex>

#include "engine/core/Console.h"

namespace engine {

namespace {
constexpr int kLogBufferSize = 16384;

// Any thread logs while the main thread makes and purges the Director: the console is reached
// only through this pointer and only under this lock. The lock is never destroyed, as threads
// still running while the process exits may log.
std::mutex& logConsoleMutex() {
    static std::mutex& mutex = *new std::mutex();
    return mutex;
}
Console* s_logConsole = nullptr;
}  // namespace

void setLogConsole(Console* console) {
    std::lock_guard<std::mutex> lock(logConsoleMutex());
    s_logConsole = console;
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

    // Logging never asks for the Director: that would make one after the purge, and read it
    // while the main thread is still making or already freeing it.
    std::lock_guard<std::mutex> lock(logConsoleMutex());
    if (s_logConsole != nullptr) {
        s_logConsole->queueDebugString(buffer);
    }
}

}  // namespace engine
