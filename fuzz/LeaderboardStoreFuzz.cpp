// The local leaderboard's file: a table read from it and written again reads back the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/support/FuzzSupport.h"
#include "host/storage/LeaderboardStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::LeaderboardStore::Table table;
    std::string error;
    if (!host::LeaderboardStore::parse(reinterpret_cast<const char*>(data), size, &table, error)) {
        return 0;
    }
    const std::string path = fuzz::scratchFolder() + "/Leaderboard.plist";
    std::remove(path.c_str());
    for (const auto& [identifier, best] : table) {
        // Names the file format cannot hold are refused, with a log line.
        if (!host::LeaderboardStore::report(path, identifier, best)) {
            return 0;
        }
    }
    if (host::LeaderboardStore::load(path) != table) {
        fuzz::fail("the table changed on its way through the file");
    }
    return 0;
}
