// The game's reading of "sdkbox_config.json" for the ad client's unit id.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "game/PlatformServices.h"
#include "host/storage/Bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static's initializer runs once per process: it makes the bundle folder and sets it as
    // the resource root, so each later input only rewrites the config file in it.
    static const std::string bundle = [] {
        const std::string root = fuzz::scratchFolder() + "/bundle";
        std::filesystem::create_directories(root);
        host::Bundle::setResourceRoot(root);
        return root;
    }();
    fuzz::writeScratchFile("bundle/sdkbox_config.json", data, size);
    loadAdConfig();
    return 0;
}
