// Tap scripts: the touches a headless run plays.

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const host::InputScript script =
        host::InputScript::parse(std::string(reinterpret_cast<const char*>(data), size));
    // Each step's own frame is looked up, then frame 1, which the script may not name at all.
    for (const auto& step : script.getSteps()) {
        script.eventsForFrame(step.frame);
    }
    script.eventsForFrame(1);
    return 0;
}
