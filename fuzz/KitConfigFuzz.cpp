// The service kit's reading of its settings file: which settings it holds, never their values.

#include <cstddef>
#include <cstdint>

#include "host/services/KitConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const host::KitConfig config =
        host::KitConfig::parse(reinterpret_cast<const char*>(data), size);
    (void)config;
    return 0;
}
