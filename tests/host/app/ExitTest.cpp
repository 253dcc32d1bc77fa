/*
 * Checks with expectCleanExits that platform calls made by a thread still running at process exit
 * use nothing that exit destroys. Each named case starts such a thread through
 * workOnAThreadLeftRunning and has it repeat one call 200 times: adding operations to the main run
 * loop, posting on the default notification center, logging, sleeping on the virtual clock, or
 * reporting assertion failures to a custom handler.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/app/AssertionHandler.h"
#include "host/app/Clock.h"
#include "host/app/NotificationCenter.h"
#include "host/app/PlatformLog.h"
#include "host/app/RunLoop.h"
#include "tests/support/CleanExit.h"

namespace {

// Whatever the platform layer lets any thread call stays usable while the process exits: a
// thread the engine leaves running (here a queue's, ended from its own operation) may still be
// calling it when exit destroys what it would destroy.
TEST(ProcessExit, AThreadLeftRunningUsesNothingExitDestroys) {
    expectCleanExits({
        {"adding work for the main run loop", 12,
         [] {
             workOnAThreadLeftRunning([] {
                 for (int i = 0; i < 200; ++i) {
                     host::RunLoop::main().addOperation([] {});
                 }
             });
         }},
        {"posting on the default center", 4,
         [] {
             // Static, so the address used as the observer key is still valid while the process
             // exits.
             static int observer = 0;
             host::NotificationCenter::defaultCenter().addObserver(
                 &observer, "exit", [text = std::string(64, 'x')](const host::Notification&) {});
             workOnAThreadLeftRunning([] {
                 for (int i = 0; i < 200; ++i) {
                     host::NotificationCenter::defaultCenter().postNotification(
                         {"exit", nullptr, {}});
                 }
             });
         }},
        {"logging", 4,
         [] {
             workOnAThreadLeftRunning([] {
                 for (int i = 0; i < 200; ++i) {
                     host::platformLog("line %d", i);
                 }
             });
         }},
        {"sleeping on the virtual clock", 8,
         [] {
             // Turned on before the thread starts, so each of its sleeps goes through the virtual
             // clock.
             host::Clock::setVirtual(true);
             workOnAThreadLeftRunning([] {
                 for (int i = 0; i < 200; ++i) {
                     // Each sleep lasts exactly one refresh interval.
                     host::Clock::sleepForTimeInterval(1.0 / host::Clock::kRefreshesPerSecond);
                 }
             });
         }},
        {"reporting assertion failures", 8,
         [] {
             // As with the observer above, the handler owns heap memory that exit may free while
             // the thread is still reporting failures through it.
             host::setAssertionHandler([text = std::string(64, 'x')](const char*) {});
             workOnAThreadLeftRunning([] {
                 for (int i = 0; i < 200; ++i) {
                     host::handleAssertionFailure("at exit");
                 }
             });
         }},
    });
}

}  // namespace
