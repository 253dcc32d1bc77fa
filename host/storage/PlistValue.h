#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace host {

/// One object of a property list: a scalar, bytes, a date or a container of further objects.
struct PlistValue {
    enum class Type { Boolean, Integer, Real, String, Data, Date, Array, Dictionary };

    static PlistValue fromBool(bool value);
    static PlistValue fromInteger(std::int64_t value);
    static PlistValue fromReal(double value);
    static PlistValue fromString(std::string value);
    static PlistValue fromData(std::vector<unsigned char> value);
    static PlistValue makeArray();
    static PlistValue makeDictionary();

    Type type = Type::String;
    bool boolean = false;
    std::int64_t integer = 0;
    double real = 0.0;
    /// A string, or a date as it is written.
    std::string text;
    std::vector<unsigned char> data;
    std::vector<PlistValue> array;
    /// Keys and objects in the order of the file.
    std::vector<std::pair<std::string, PlistValue>> dictionary;
};

}  // namespace host
