// Entries of a zip archive read through the file utilities.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/io/FileUtils.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeScratchFile("archive.zip", data, size);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    // Each archive is asked for three names, an empty one among them.
    for (const char* name : {"a.txt", "folder/b.bin", ""}) {
        ssize_t length = -1;
        unsigned char* bytes = files->readZipEntry(path, name, &length);
        // A null buffer must come with length zero, overwriting the -1 above, and a returned
        // buffer with a nonzero length; any mismatch aborts.
        if ((bytes == nullptr) != (length == 0)) {
            fuzz::fail("an entry's bytes and length disagree");
        }
        free(bytes);
    }
    return 0;
}
