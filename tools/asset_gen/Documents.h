#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace assetgen {

/// A property-list value: what the generated lists hold.
struct PlistValue {
    enum class Kind { String, Real, Integer, Boolean, Array, Dict };
    Kind kind = Kind::String;
    std::string text;  // strings, and numbers as written
    bool boolean = false;
    std::vector<PlistValue> items;
    std::vector<std::pair<std::string, PlistValue>> entries;  // in the order written

    static PlistValue string(std::string text);
    /// A real written as the shortest text that reads back as the value.
    static PlistValue real(double value);
    static PlistValue integer(long long value);
    static PlistValue boolean_(bool value);
    static PlistValue array(std::vector<PlistValue> items);
    static PlistValue dict(std::vector<std::pair<std::string, PlistValue>> entries);
};

/// The XML form of a property list with a dictionary at its root.
std::string writePlist(const PlistValue& root);

/// Base64 text of bytes, standard alphabet with padding, on one line.
std::string base64(const std::vector<unsigned char>& bytes);
/// A gzip stream of the bytes at the fixed level 9, with no name and a zero time.
std::vector<unsigned char> gzip(const std::vector<unsigned char>& bytes);

}  // namespace assetgen
