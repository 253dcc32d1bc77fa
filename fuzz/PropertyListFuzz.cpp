// Property lists read into the engine's values and into the host's.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/io/FileUtils.h"
#include "fuzz/support/FuzzSupport.h"
#include "host/storage/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::scratchFolder();
    const char* text = reinterpret_cast<const char*>(data);
    std::string error;
    // The host reader gets the bytes with their length, so the input needs no terminating NUL; the
    // error text it fills is ignored.
    host::readPropertyListData(text, size, error);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::ValueMap map = files->getValueMapFromData(text, static_cast<ssize_t>(size));
    // Building each value's description walks every value the parse produced.
    for (const auto& [key, value] : map) {
        value.getDescription();
    }
    // The same bytes are written to a file, so the file readers parse what the in-memory readers
    // did.
    const std::string path = fuzz::writeScratchFile("list.plist", data, size);
    files->getValueVectorFromFile(path);
    files->getValueMapFromFile(path);
    return 0;
}
