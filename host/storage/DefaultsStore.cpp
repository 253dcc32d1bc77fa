/*
 * Keeps settings as a key-sorted map of property-list values, loaded from a file and written back
 * only by synchronize. standard() creates the shared store lazily, and resetStandard() discards it
 * unsaved. The constructor loads through openStoreFile, whose answer decides whether the file may
 * later be overwritten. Setters mark the store changed, and getters convert between the numeric
 * kinds.
 */
#include "host/storage/DefaultsStore.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "host/app/PlatformLog.h"
#include "host/storage/Folders.h"
#include "host/storage/PropertyList.h"
#include "host/storage/StoreFile.h"

namespace host {

namespace {

// Owned by this function-local pointer, so that resetStandard can destroy the store and standard()
// can build it again.
std::unique_ptr<DefaultsStore>& standardStore() {
    static std::unique_ptr<DefaultsStore> store;
    return store;
}

// Converts a real to an integer without undefined behaviour: NaN gives 0, values past the int64
// range clamp (1e19 gives INT64_MAX), and -2.7 truncates to -2.
std::int64_t truncatedToInteger(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exact as a double; anything at or above it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    // -2^63 itself is in range, so only values strictly below it clamp to the minimum.
    if (value < -kLimit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return static_cast<std::int64_t>(value);
}

}  // namespace

DefaultsStore& DefaultsStore::standard() {
    auto& store = standardStore();
    if (!store) {
        store = std::make_unique<DefaultsStore>(defaultsStorePath());
    }
    return *store;
}

void DefaultsStore::resetStandard() {
    standardStore().reset();
}

DefaultsStore::DefaultsStore(std::string path) : _path(std::move(path)) {
    // openStoreFile calls this with the parsed root; a non-dictionary root fails with the error
    // text. Its answer becomes _writable.
    _writable = openStoreFile(_path, "settings", [this](PlistValue& root, std::string& error) {
        if (root.type != PlistValue::Type::Dictionary) {
            error = "the top object is not a dictionary";
            return false;
        }
        for (auto& [key, value] : root.dictionary) {
            // A key repeated in the file keeps the value that comes last.
            _values[key] = std::move(value);
        }
        return true;
    });
}

void DefaultsStore::setBool(const std::string& key, bool value) {
    // Replaces any value under key, whatever its type, and marks the store for the next
    // synchronize; nothing is written yet.
    _values[key] = PlistValue::fromBool(value);
    _changed = true;
}

void DefaultsStore::setInteger(const std::string& key, std::int64_t value) {
    _values[key] = PlistValue::fromInteger(value);
    _changed = true;
}

void DefaultsStore::setDouble(const std::string& key, double value) {
    _values[key] = PlistValue::fromReal(value);
    _changed = true;
}

void DefaultsStore::setString(const std::string& key, std::string value) {
    _values[key] = PlistValue::fromString(std::move(value));
    _changed = true;
}

void DefaultsStore::setData(const std::string& key, std::vector<unsigned char> value) {
    _values[key] = PlistValue::fromData(std::move(value));
    _changed = true;
}

const PlistValue* DefaultsStore::find(const std::string& key) const {
    const auto found = _values.find(key);
    return found == _values.end() ? nullptr : &found->second;
}

std::optional<bool> DefaultsStore::boolForKey(const std::string& key) const {
    const PlistValue* value = find(key);
    if (!value) {
        return std::nullopt;
    }
    switch (value->type) {
        case PlistValue::Type::Boolean:
            return value->boolean;
        case PlistValue::Type::Integer:
            // An integer or a real counts as true when it is non-zero, so 2 and -0.5 are both
            // true.
            return value->integer != 0;
        case PlistValue::Type::Real:
            return value->real != 0.0;
        default:
            return std::nullopt;
    }
}

std::optional<std::int64_t> DefaultsStore::integerForKey(const std::string& key) const {
    const PlistValue* value = find(key);
    if (!value) {
        return std::nullopt;
    }
    switch (value->type) {
        case PlistValue::Type::Boolean:
            return value->boolean ? 1 : 0;
        case PlistValue::Type::Integer:
            return value->integer;
        case PlistValue::Type::Real:
            // A stored real of 3.9 answers 3, and -3.9 answers -3.
            return truncatedToInteger(value->real);
        default:
            return std::nullopt;
    }
}

std::optional<double> DefaultsStore::doubleForKey(const std::string& key) const {
    const PlistValue* value = find(key);
    if (!value) {
        return std::nullopt;
    }
    switch (value->type) {
        case PlistValue::Type::Boolean:
            return value->boolean ? 1.0 : 0.0;
        case PlistValue::Type::Integer:
            return static_cast<double>(value->integer);
        case PlistValue::Type::Real:
            return value->real;
        default:
            return std::nullopt;
    }
}

std::optional<std::string> DefaultsStore::stringForKey(const std::string& key) const {
    const PlistValue* value = find(key);
    if (!value || value->type != PlistValue::Type::String) {
        return std::nullopt;
    }
    return value->text;
}

std::optional<std::vector<unsigned char>> DefaultsStore::dataForKey(const std::string& key) const {
    const PlistValue* value = find(key);
    if (!value || value->type != PlistValue::Type::Data) {
        return std::nullopt;
    }
    return value->data;
}

bool DefaultsStore::synchronize() {
    // An unchanged store answers true without touching the file, even one marked unwritable.
    if (!_changed) {
        return true;
    }
    // Refuses rather than replace a file it could not read, which would lose the settings in it.
    if (!_writable) {
        platformLog("settings not saved: %s was not read, so it is not written over",
                    _path.c_str());
        return false;
    }
    PlistValue root = PlistValue::makeDictionary();
    // The map's order makes the keys of the written dictionary sorted.
    for (const auto& [key, value] : _values) {
        root.dictionary.emplace_back(key, value);
    }
    std::string error;
    if (!writePropertyListFile(root, _path, error)) {
        platformLog("cannot save settings to %s: %s", _path.c_str(), error.c_str());
        return false;
    }
    // Cleared only after a successful write, so a failed save is tried again by the next
    // synchronize.
    _changed = false;
    return true;
}

}  // namespace host
