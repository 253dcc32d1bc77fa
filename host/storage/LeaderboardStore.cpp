/*
 * Stores the best score per identifier in a property-list file. tableFromValue turns a parsed root
 * into a table; parse uses it for raw bytes, and loadTable uses it for files opened through
 * openStoreFile. report reads the table afresh on each call, keeps the higher value and rewrites
 * the whole file atomically.
 */
#include "host/storage/LeaderboardStore.h"

#include <utility>

#include "host/app/PlatformLog.h"
#include "host/storage/PlistValue.h"
#include "host/storage/PropertyList.h"
#include "host/storage/StoreFile.h"

namespace host {

namespace {

bool tableFromValue(const PlistValue& root, LeaderboardStore::Table* table, std::string& error) {
    if (root.type != PlistValue::Type::Dictionary) {
        error = "the top object is not a dictionary";
        return false;
    }
    // Built aside and moved in only when every entry is an integer, so a failure leaves the
    // caller's table as it was.
    LeaderboardStore::Table read;
    for (const auto& [identifier, value] : root.dictionary) {
        if (value.type != PlistValue::Type::Integer) {
            error = "a score is not an integer";
            return false;
        }
        read[identifier] = value.integer;
    }
    *table = std::move(read);
    return true;
}

/// The table in the file at path (see LeaderboardStore::load); false when the file must not be
/// written, as it was not read.
bool loadTable(const std::string& path, LeaderboardStore::Table* table) {
    // Cleared first, so a file that is missing, unreadable or corrupt leaves an empty table.
    table->clear();
    return openStoreFile(path, "leaderboard", [table](PlistValue& root, std::string& error) {
        return tableFromValue(root, table, error);
    });
}

}  // namespace

bool LeaderboardStore::parse(const char* bytes, std::size_t length, Table* table,
                             std::string& error) {
    auto root = readPropertyListData(bytes, length, error);
    return root && tableFromValue(*root, table, error);
}

LeaderboardStore::Table LeaderboardStore::load(const std::string& path) {
    Table table;
    loadTable(path, &table);
    return table;
}

bool LeaderboardStore::report(const std::string& path, const std::string& identifier,
                              std::int64_t value) {
    Table table;
    if (!loadTable(path, &table)) {
        return false;
    }
    auto found = table.find(identifier);
    // An equal or higher stored value wins: reporting 50 over a stored 80 answers true and writes
    // nothing.
    if (found != table.end() && found->second >= value) {
        return true;
    }
    table[identifier] = value;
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
