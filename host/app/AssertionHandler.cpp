#include "host/app/AssertionHandler.h"

#include <mutex>
#include <utility>

#include "host/app/PlatformLog.h"

namespace host {

namespace {

std::mutex gHandlerMutex;
AssertionHandler gHandler;

}  // namespace

void setAssertionHandler(AssertionHandler handler) {
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    gHandler = std::move(handler);
}

void handleAssertionFailure(const char* message) {
    AssertionHandler handler;
    {
        std::lock_guard<std::mutex> lock(gHandlerMutex);
        handler = gHandler;
    }
    if (handler) {
        handler(message ? message : "");
    } else {
        platformLog("*** Assertion failure: %s", message ? message : "");
    }
}

}  // namespace host
