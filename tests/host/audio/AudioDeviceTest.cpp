#include "host/audio/AudioDevice.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "host/app/AssertionHandler.h"
#include "host/audio/OpenAL.h"
#include "tests/support/CleanExit.h"

namespace host {
namespace {

/// Made before the output registers its exit work, so it goes after all of it: work on the
/// output asked for then must be refused.
struct AfterTheOutputStops {
    ~AfterTheOutputStops() {
        bool ran = false;
        if (AudioDevice::withOutput([&ran] { ran = true; }) || ran) {
            std::fputs("work on the output ran once exit had stopped it\n", stderr);
            std::_Exit(3);
        }
    }
};

/// With the device open and a context current on it, as while a sound engine is made, work on
/// the output calls a handler that ends the process; around decides how deep in work the call is.
void exitFromInsideWork(const std::function<void(const std::function<void()>&)>& around) {
    static AfterTheOutputStops afterTheOutputStops;
    setAssertionHandler([](const char*) { std::exit(0); });
    AudioDevice::withOutput([&around] {
        AudioDevice* device = AudioDevice::open();
        al::makeContextCurrent(device ? al::createContext(device) : nullptr);
        around([] { handleAssertionFailure("the process ends here"); });
    });
}

// Work on the shared output may end the process from inside (a log or assertion handler that it
// calls exiting, say). Exit never returns to that work and so does not wait for it, however deep
// the thread is in work and whether work within it has ended; work asked for once exit has
// stopped the output is refused as ever.
TEST(AudioDeviceExit, WorkThatEndsTheProcessFromInsideIsNotWaitedFor) {
    using Exit = std::function<void()>;
    expectCleanExits({
        {"from inside work", 1, [] { exitFromInsideWork([](const Exit& exit) { exit(); }); }},
        {"from inside work within work", 1,
         [] { exitFromInsideWork([](const Exit& exit) { AudioDevice::withOutput(exit); }); }},
        {"from inside work once work within it has ended", 1,
         [] {
             exitFromInsideWork([](const Exit& exit) {
                 AudioDevice::withOutput([] {});
                 exit();
             });
         }},
    });
}

}  // namespace
}  // namespace host
