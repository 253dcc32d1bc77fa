#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace host {

/// The leaderboard service's local table: the best value reported per leaderboard identifier,
/// kept as a property list (a dictionary of integers) in a file.
class LeaderboardStore {
public:
    using Table = std::map<std::string, std::int64_t>;

    /// The table held by the bytes of such a file; false (with the reason in error, table
    /// untouched) for anything else.
    static bool parse(const char* bytes, std::size_t length, Table* table, std::string& error);

    /// The table in the file at path, once the temporaries of reports cut short are removed. A
    /// missing file is an empty table; a corrupt file (read, but not such a table) is logged and
    /// moved aside, so that the next report starts a fresh table beside it; a file that cannot be
    /// read is logged and left as it is, an empty table.
    static Table load(const std::string& path);

    /// Keeps value for identifier when the table has no better one, writing the file atomically.
    /// False (with a log line) when the file cannot be read, and so is not written over, or
    /// cannot be written.
    static bool report(const std::string& path, const std::string& identifier, std::int64_t value);
};

}  // namespace host
