/*
 * Backs the engine's file utilities on the platform: relative names are found through the main
 * bundle, absolute paths through the file manager, and property lists are read and written through
 * the host storage layer. Reading parses a file or bytes into a host::PlistValue tree, and toValue
 * turns that tree into engine Values, leaving out node kinds that have no engine form. Writing
 * runs toPlist the other way. getInstance builds the one shared instance, so on this platform the
 * engine's FileUtils is this class.
 */
#include "engine/platform/ios/FileUtilsApple.h"

#include <algorithm>
#include <new>
#include <optional>

#include "engine/core/Log.h"
#include "engine/math/MathUtils.h"
#include "host/storage/FileManager.h"
#include "host/storage/Folders.h"
#include "host/storage/PropertyList.h"

namespace engine {

namespace {

/// Converts one property-list object; data and dates have no value and answer nothing.
std::optional<Value> toValue(const host::PlistValue& object) {
    // Recurses through containers. A child that converts to nothing is only dropped, so the
    // dictionary and array cases always answer a value, even an empty one.
    switch (object.type) {
        case host::PlistValue::Type::String:
            return Value(object.text);
        case host::PlistValue::Type::Boolean:
            // Booleans arrive as the integers 0 and 1, as the platform's numbers give them.
            return Value(object.boolean ? 1 : 0);
        case host::PlistValue::Type::Real:
            return Value(object.real);
        case host::PlistValue::Type::Integer:
            return Value(clampToInt(object.integer));
        case host::PlistValue::Type::Dictionary: {
            ValueMap map;
            // A dictionary holding a string, a date and an array keeps the string and the array
            // under their keys; the date's key is left out.
            for (const auto& [key, element] : object.dictionary) {
                if (auto value = toValue(element)) {
                    map[key] = std::move(*value);
                }
            }
            return Value(map);
        }
        case host::PlistValue::Type::Array: {
            ValueVector vector;
            for (const auto& element : object.array) {
                if (auto value = toValue(element)) {
                    vector.push_back(std::move(*value));
                }
            }
            return Value(vector);
        }
        case host::PlistValue::Type::Data:
        case host::PlistValue::Type::Date:
            break;
    }
    return std::nullopt;
}

/// Converts one value; none, bytes and integer-keyed maps have no property-list form.
std::optional<host::PlistValue> toPlist(const Value& value) {
    // Works as the mirror of toValue. FLOAT is widened to double because the property list has one
    // real type. MAP and VECTOR always answer a container, even when every element is dropped.
    switch (value.getType()) {
        case Value::Type::FLOAT:
            return host::PlistValue::fromReal(static_cast<double>(value.asFloat()));
        case Value::Type::DOUBLE:
            return host::PlistValue::fromReal(value.asDouble());
        case Value::Type::BOOLEAN:
            return host::PlistValue::fromBool(value.asBool());
        case Value::Type::INTEGER:
            return host::PlistValue::fromInteger(value.asInt());
        case Value::Type::STRING:
            return host::PlistValue::fromString(value.asString());
        case Value::Type::MAP: {
            auto dict = host::PlistValue::makeDictionary();
            for (const auto& [key, element] : value.asValueMap()) {
                if (auto object = toPlist(element)) {
                    dict.dictionary.emplace_back(key, std::move(*object));
                }
            }
            // Sorted keys keep the file the same from one write to the next.
            std::sort(dict.dictionary.begin(), dict.dictionary.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            return dict;
        }
        case Value::Type::VECTOR: {
            auto array = host::PlistValue::makeArray();
            for (const auto& element : value.asValueVector()) {
                if (auto object = toPlist(element)) {
                    array.array.push_back(std::move(*object));
                }
            }
            return array;
        }
        case Value::Type::NONE:
        case Value::Type::BYTE:
        case Value::Type::INT_KEY_MAP:
            break;
    }
    return std::nullopt;
}

/// The property list at a full path, or nothing; a missing file is no fault and is not logged.
std::optional<host::PlistValue> readPropertyList(const std::string& fullPath) {
    // An empty path, as resolveFullPath may give for a name it cannot find, or a file that is not
    // there returns nothing and writes no log line.
    if (fullPath.empty() || !host::fileExistsAtPath(fullPath)) {
        return std::nullopt;
    }
    std::string error;
    auto contents = host::readPropertyListFile(fullPath, error);
    // Only a file that exists but fails to parse is logged; the empty result still goes back, so
    // callers treat it like a missing file.
    if (!contents) {
        logMessage("FileUtils: property list %s is unreadable: %s", fullPath.c_str(),
                   error.c_str());
    }
    return contents;
}

}  // namespace

// The instance is built on the first call. If init fails it is deleted and the pointer left null,
// so the next call tries again and callers must check for null.
FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new (std::nothrow) FileUtilsApple();
        if (s_sharedFileUtils && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtilsApple::FileUtilsApple() : _bundle(host::Bundle::mainBundle()) {}

FileUtilsApple::~FileUtilsApple() = default;

std::string FileUtilsApple::getWritablePath() const {
    // A path set on the instance wins. Otherwise the documents folder is returned with a trailing
    // slash, so callers can append a file name directly.
    if (!_writablePath.empty()) {
        return _writablePath;
    }
    return host::documentsFolder() + "/";
}

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename) {
    const std::string fullPath = resolveFullPath(filename);
    const auto contents = readPropertyList(fullPath);
    if (!contents) {
        return ValueMap();
    }
    // The root type is checked before conversion, so the dereference below meets a dictionary,
    // which toValue always converts.
    if (contents->type != host::PlistValue::Type::Dictionary) {
        logMessage("FileUtils: property list %s holds no dictionary", fullPath.c_str());
        return ValueMap();
    }
    return std::move(toValue(*contents)->asValueMap());
}

ValueMap FileUtilsApple::getValueMapFromData(const char* data, ssize_t length) {
    // Length is checked before the cast, so a negative ssize_t never becomes a huge size_t.
    if (!data || length <= 0) {
        return ValueMap();
    }
    std::string error;
    const auto contents = host::readPropertyListData(data, static_cast<std::size_t>(length), error);
    if (!contents) {
        logMessage("FileUtils: property list data is unreadable: %s", error.c_str());
        return ValueMap();
    }
    if (contents->type != host::PlistValue::Type::Dictionary) {
        logMessage("FileUtils: property list data holds no dictionary");
        return ValueMap();
    }
    return std::move(toValue(*contents)->asValueMap());
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    std::string error;
    // toPlist on a map always yields a dictionary, so this dereference holds for any ValueMap.
    // Entries with no property-list form are left out of the file rather than failing the write.
    if (!host::writePropertyListFile(*toPlist(Value(dict)), fullPath, error)) {
        logMessage("FileUtils: cannot write %s: %s", fullPath.c_str(), error.c_str());
        return false;
    }
    return true;
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename) {
    const std::string fullPath = resolveFullPath(filename);
    const auto contents = readPropertyList(fullPath);
    if (!contents) {
        return ValueVector();
    }
    // Follows the same path as getValueMapFromFile, but the root must be an array; a dictionary
    // root is logged and gives an empty vector.
    if (contents->type != host::PlistValue::Type::Array) {
        logMessage("FileUtils: property list %s holds no array", fullPath.c_str());
        return ValueVector();
    }
    return std::move(toValue(*contents)->asValueVector());
}

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const {
    if (filePath.empty()) {
        return false;
    }
    if (isAbsolutePath(filePath)) {
        return host::fileExistsAtPath(filePath);
    }
    // A relative path is split at its last slash into a bundle directory and a name.
    // images/ui/hero.png looks up hero.png in images/ui/, and hero.png alone is looked up with an
    // empty directory.
    const size_t slash = filePath.rfind('/');
    if (slash == std::string::npos) {
        return !_bundle.pathForResource(filePath, std::string()).empty();
    }
    return !_bundle.pathForResource(filePath.substr(slash + 1), filePath.substr(0, slash + 1))
                .empty();
}

std::string FileUtilsApple::joinDirectoryAndFile(const std::string& directory,
                                                 const std::string& filename) const {
    // An absolute directory is joined by plain concatenation, so it must already end in a slash,
    // and the result is empty unless the file exists. A relative directory goes to the bundle,
    // which answers a full path or an empty string.
    if (isAbsolutePath(directory)) {
        std::string path = directory + filename;
        return host::fileExistsAtPath(path) ? path : std::string();
    }
    return _bundle.pathForResource(filename, directory);
}

}  // namespace engine
