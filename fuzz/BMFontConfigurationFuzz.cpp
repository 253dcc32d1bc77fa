// Bitmap-font descriptions, text and binary: the bytes are written as a .fnt file and parsed
// into a configuration, whose tables are then read through.
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/scene/BMFontConfiguration.h"
#include "engine/scene/FontFNT.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace engine;
    const std::string path = fuzz::writeScratchFile("fuzz.fnt", data, size);
    if (BMFontConfiguration* config = BMFontConfiguration::getCached(path)) {
        const std::vector<BMFontDef> defs = config->getCharacterDefinitions();
        const std::set<unsigned int>* ids = config->getCharacterSet();
        if (ids == nullptr || ids->size() > defs.size()) {
            fuzz::fail("every character id comes from a definition");
        }
        for (const BMFontDef& def : defs) {
            if (ids->count(def.charID) == 0) {
                fuzz::fail("a definition's id is missing from the set");
            }
            config->getKerningAmount(BMFontConfiguration::kerningKey(def.charID, def.charID));
        }
        if (BMFontConfiguration::getCached(path) != config) {
            fuzz::fail("a cached description is parsed again");
        }
    }
    // The next input is parsed afresh.
    FontFNT::purgeCachedData();
    ReleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
