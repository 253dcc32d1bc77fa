#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

/// A TGA file read into memory: its header facts and its pixels, rows in file order unless the
/// file asked for them to be reversed, colour bytes in R, G, B order.
struct TGARecord {
    /// What reading the file came to; only a loaded record carries pixels.
    enum Status : int {
        kLoaded = 0,
        kShortData = 2,
        kColorMapped = 3,
        kBadHeaderOrMemory = 4,
        kUnsupportedType = 5,
    };

    TGARecord() = default;
    ~TGARecord();
    TGARecord(const TGARecord&) = delete;
    TGARecord& operator=(const TGARecord&) = delete;

    int status = kLoaded;
    unsigned char type = 0;
    unsigned char pixelDepth = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    /// width × height × (pixelDepth / 8) bytes allocated with malloc; whoever takes them over
    /// nulls this pointer, else the record frees them.
    unsigned char* imageData = nullptr;
    /// Set while the rows still have to be reversed.
    bool flipped = false;
};

/// Reads an uncompressed (types 2 and 3) or run-length (type 10) TGA file held in memory. Null
/// for null bytes; otherwise a record whose status says whether it loaded.
std::unique_ptr<TGARecord> loadTGA(const unsigned char* buffer, size_t length);

}  // namespace engine
