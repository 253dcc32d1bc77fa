#include "engine/image/ETC1.h"

#include <cstring>

namespace engine {

namespace {

unsigned int readBE16(const unsigned char* bytes) {
    return (static_cast<unsigned int>(bytes[0]) << 8) | bytes[1];
}

}  // namespace

bool isValidPKMHeader(const unsigned char* header) {
    if (memcmp(header, "PKM 10", 6) != 0 || readBE16(header + 6) != 0) {
        return false;
    }
    const unsigned int encodedWidth = readBE16(header + 8);
    const unsigned int encodedHeight = readBE16(header + 10);
    const unsigned int width = getPKMWidth(header);
    const unsigned int height = getPKMHeight(header);
    return encodedWidth >= width && encodedWidth - width < 4 && encodedHeight >= height &&
           encodedHeight - height < 4;
}

unsigned int getPKMWidth(const unsigned char* header) {
    return readBE16(header + 12);
}

unsigned int getPKMHeight(const unsigned char* header) {
    return readBE16(header + 14);
}

}  // namespace engine
