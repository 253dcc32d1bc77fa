#include "tests/support/HangGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "tests/support/WaitUntil.h"

void runUnderHangGuard(const std::function<void()>& scenario) {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([&scenario, ended] {
        scenario();
        ended->store(true);
    });
    if (!waitUntil([&] { return ended->load(); })) {
        ADD_FAILURE() << "The scenario still runs after " << kHangGuardSeconds
                      << " s: it hangs. The test program ends here.";
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }
    thread.join();
}
