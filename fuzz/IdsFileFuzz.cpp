// The game's reading of "ios_ids.plist": the leaderboard and achievement identifiers, then the
// store link from its "appID".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "game/GameConfig.h"
#include "game/PlatformServices.h"
#include "host/app/RunLoop.h"
#include "host/storage/Bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string bundle = [] {
        const std::string root = fuzz::scratchFolder() + "/bundle";
        std::filesystem::create_directories(root);
        host::Bundle::setResourceRoot(root);
        return root;
    }();
    fuzz::writeScratchFile("bundle/ios_ids.plist", data, size);
    initGameCenter();
    const std::string link = storeLink();
    // Whatever the file holds, the link points at the store's page of an id of digits.
    const std::string prefix = std::string("itms://") + kStoreHost + "/us/app/apple-store/id";
    const std::string suffix = "?mt=8";
    if (!link.empty()) {
        const bool framed = link.size() > prefix.size() + suffix.size() &&
                            link.compare(0, prefix.size(), prefix) == 0 &&
                            link.compare(link.size() - suffix.size(), suffix.size(), suffix) == 0;
        const std::string id =
            framed ? link.substr(prefix.size(), link.size() - prefix.size() - suffix.size())
                   : std::string();
        if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
            fuzz::fail("a store link that leads elsewhere");
        }
    }
    // The authentication request answers on the next turn.
    host::RunLoop::main().runRefreshes(1);
    return 0;
}
