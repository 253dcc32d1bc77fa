#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/storage/PlistValue.h"

namespace host {

/// The program's persistent settings: typed values under text keys. A value set is answered at
/// once; the file changes only when the store is synchronised.
class DefaultsStore {
public:
    /// The program's store at defaultsStorePath(), loaded on first use.
    static DefaultsStore& standard();
    /// Forgets the loaded store without writing it, so that the next standard() loads the file
    /// again (a restart of the program, as far as the store can tell).
    static void resetStandard();

    /// Loads the store file at path, first removing the temporaries of saves cut short; a missing
    /// file gives an empty store. A corrupt file (read, but no dictionary property list) is
    /// logged and moved aside. A file that cannot be read is logged and left as it is: the store
    /// starts empty and never writes over it.
    explicit DefaultsStore(std::string path);

    void setBool(const std::string& key, bool value);
    void setInteger(const std::string& key, std::int64_t value);
    void setDouble(const std::string& key, double value);
    void setString(const std::string& key, std::string value);
    void setData(const std::string& key, std::vector<unsigned char> value);

    // The numeric getters answer any number: a boolean is 0 or 1, a real is truncated towards
    // zero (and clamped) for an integer, anything non-zero is true. The string and data getters
    // answer only strings and data. A key without such a value answers nothing.
    std::optional<bool> boolForKey(const std::string& key) const;
    std::optional<std::int64_t> integerForKey(const std::string& key) const;
    std::optional<double> doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<std::vector<unsigned char>> dataForKey(const std::string& key) const;

    /// Writes the values to the file atomically when they changed; true when the file holds them.
    /// A store whose file could not be read refuses, with a log line.
    bool synchronize();

private:
    const PlistValue* find(const std::string& key) const;

    std::string _path;
    std::map<std::string, PlistValue> _values;
    bool _changed = false;
    /// False when the file could not be read, or was corrupt and could not be moved aside: it
    /// must not be overwritten.
    bool _writable = true;
};

}  // namespace host
