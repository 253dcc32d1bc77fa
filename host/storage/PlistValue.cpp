/*
 * Factories that return a value with its type tag set and only the matching field filled, leaving
 * the other fields at their defaults. makeArray and makeDictionary give empty containers for
 * callers to fill.
 */
#include "host/storage/PlistValue.h"

namespace host {

PlistValue PlistValue::fromBool(bool value) {
    // A default PlistValue has type String, so the type must be set here.
    PlistValue object;
    object.type = Type::Boolean;
    object.boolean = value;
    return object;
}

PlistValue PlistValue::fromInteger(std::int64_t value) {
    PlistValue object;
    object.type = Type::Integer;
    object.integer = value;
    return object;
}

PlistValue PlistValue::fromReal(double value) {
    PlistValue object;
    object.type = Type::Real;
    object.real = value;
    return object;
}

PlistValue PlistValue::fromString(std::string value) {
    PlistValue object;
    object.type = Type::String;
    object.text = std::move(value);
    return object;
}

PlistValue PlistValue::fromData(std::vector<unsigned char> value) {
    PlistValue object;
    object.type = Type::Data;
    object.data = std::move(value);
    return object;
}

PlistValue PlistValue::makeArray() {
    PlistValue object;
    object.type = Type::Array;
    return object;
}

PlistValue PlistValue::makeDictionary() {
    PlistValue object;
    object.type = Type::Dictionary;
    return object;
}

}  // namespace host
