// The legacy settings XML: values found in it move into the settings store when first asked for.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/io/FileUtils.h"
#include "engine/io/UserDefault.h"
#include "fuzz/support/FuzzSupport.h"
#include "host/storage/DefaultsStore.h"
#include "host/storage/Folders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchFolder();
    const std::string legacy = host::cachesFolder() + "/UserDefault.xml";
    fuzz::writeScratchFile("legacy.xml", data, size);
    std::rename((fuzz::scratchFolder() + "/legacy.xml").c_str(), legacy.c_str());
    // Each input starts from an empty store.
    host::DefaultsStore::resetStandard();
    std::remove(host::defaultsStorePath().c_str());

    engine::UserDefault* defaults = engine::UserDefault::getInstance();
    defaults->getBoolForKey("bool");
    defaults->getIntegerForKey("integer");
    defaults->getFloatForKey("float");
    defaults->getDoubleForKey("double");
    defaults->getStringForKey("string");
    defaults->getDataForKey("data");
    defaults->getIntegerForKey("a");
    defaults->getStringForKey("b");
    engine::UserDefault::destroyInstance();
    return 0;
}
