/*
 * Keeps one replaceable failure handler behind a mutex and falls back to a log line when none is
 * installed.
 */
#include "host/app/AssertionHandler.h"

#include <mutex>
#include <utility>

#include "host/app/PlatformLog.h"

namespace host {

namespace {

struct Installed {
    std::mutex mutex;
    AssertionHandler handler;
};

// Never destroyed: a thread still running while the process exits may report a failure.
Installed& installed() {
    static Installed& installed = *new Installed();
    return installed;
}

}  // namespace

void setAssertionHandler(AssertionHandler handler) {
    Installed& current = installed();
    std::lock_guard<std::mutex> lock(current.mutex);
    current.handler = std::move(handler);
}

void handleAssertionFailure(const char* message) {
    AssertionHandler handler;
    {
        Installed& current = installed();
        std::lock_guard<std::mutex> lock(current.mutex);
        // Copied under the lock and called outside it, so a handler may itself call
        // setAssertionHandler or report another failure without deadlocking.
        handler = current.handler;
    }
    if (handler) {
        // A null message reaches the handler or the log as an empty string.
        handler(message ? message : "");
    } else {
        platformLog("*** Assertion failure: %s", message ? message : "");
    }
}

}  // namespace host
