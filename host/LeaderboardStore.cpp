/*
 * Keeps a table of integer scores per identifier in a property-list file whose top dictionary maps
 * each identifier to an integer. Every read goes through loadTable: a missing file gives an empty
 * table, and an unreadable one is renamed to path.unreadable before starting empty. report reads
 * the table, keeps the higher of the stored and the new value, and rewrites the whole file only
 * when the new value is higher. parse applies the same shape check to bytes already in memory.
 */
#include "host/LeaderboardStore.h"

#include <cstdio>
#include <utility>

#include "host/FileManager.h"
#include "host/PlatformLog.h"
#include "host/PlistValue.h"
#include "host/PropertyList.h"

namespace host {

namespace {

// Builds into a local table and moves it into *table only once every entry has passed, so a
// rejected input leaves *table as it was; error names the first problem found.
bool tableFromValue(const PlistValue& root, LeaderboardStore::Table* table, std::string& error) {
    if (root.type != PlistValue::Type::Dictionary) {
        error = "the top object is not a dictionary";
        return false;
    }
    LeaderboardStore::Table read;
    for (const auto& [identifier, value] : root.dictionary) {
        if (value.type != PlistValue::Type::Integer) {
            error = "a score is not an integer";
            return false;
        }
        // The dictionary is a sequence of pairs, so a repeated identifier can occur, and its later
        // entry's value replaces the earlier one.
        read[identifier] = value.integer;
    }
    *table = std::move(read);
    return true;
}

/// The table in the file at path (see LeaderboardStore::load); false when the file is unreadable
/// and stays where it is, so writing would lose it unread.
bool loadTable(const std::string& path, LeaderboardStore::Table* table) {
    // Cleared first so every return starts from an empty table, including the missing-file case,
    // which answers true.
    table->clear();
    if (!fileExistsAtPath(path)) {
        return true;
    }
    std::string error;
    auto root = readPropertyListFile(path, error);
    if (root && tableFromValue(*root, table, error)) {
        return true;
    }
    table->clear();
    // Moving the file aside keeps its bytes for inspection while freeing path, so true here means
    // an empty table may safely be written over path.
    const std::string aside = path + ".unreadable";
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        platformLog("leaderboard file %s is unreadable (%s); moved to %s", path.c_str(),
                    error.c_str(), aside.c_str());
        return true;
    }
    platformLog("leaderboard file %s is unreadable (%s) and cannot be moved aside", path.c_str(),
                error.c_str());
    return false;
}

}  // namespace

bool LeaderboardStore::parse(const char* bytes, std::size_t length, Table* table,
                             std::string& error) {
    auto root = readPropertyListData(bytes, length, error);
    return root && tableFromValue(*root, table, error);
}

// The answer of loadTable is dropped: after a failure the table is empty, so a reader sees no
// scores rather than an error.
LeaderboardStore::Table LeaderboardStore::load(const std::string& path) {
    Table table;
    loadTable(path, &table);
    return table;
}

bool LeaderboardStore::report(const std::string& path, const std::string& identifier,
                              std::int64_t value) {
    Table table;
    // Stops here when an unreadable file stayed in place, so it is not replaced by a table holding
    // only this one score.
    if (!loadTable(path, &table)) {
        return false;
    }
    auto found = table.find(identifier);
    // A stored score equal to or above value counts as success with no write; stored 120 and
    // reported 100 leaves the file alone, while reported 150 rewrites it with 150.
    if (found != table.end() && found->second >= value) {
        return true;
    }
    table[identifier] = value;
    // The whole dictionary is rebuilt from the table, so every other identifier's score is written
    // back along with the new one.
    PlistValue root = PlistValue::makeDictionary();
    for (const auto& [name, best] : table) {
        root.dictionary.emplace_back(name, PlistValue::fromInteger(best));
    }
    std::string error;
    if (!writePropertyListFile(root, path, error)) {
        platformLog("leaderboard file %s cannot be written: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace host
