// gzip, zlib and CCZ inflation of packed bytes in memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/io/ZipUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace engine;
    unsigned char* out = nullptr;
    ZipUtils::isGZipBuffer(data, size);
    // A small first buffer, so that the doubling is walked too.
    ZipUtils::inflateMemoryWithHint(data, size, &out, 16);
    free(out);
    out = nullptr;
    if (ZipUtils::isCCZBuffer(data, size)) {
        std::vector<unsigned char> copy(data, data + size);
        const int length = ZipUtils::inflateCCZBuffer(copy.data(), copy.size(), &out);
        if ((length > 0) != (out != nullptr)) {
            abort();
        }
        free(out);
    }
    return 0;
}
