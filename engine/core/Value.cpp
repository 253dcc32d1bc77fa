/*
 * Implements the engine's tagged variant: a type tag picks the live member of a small union, and
 * strings and containers are held through pointers the value owns. Construction, copy and
 * assignment go through copyPayload and clear, which deep-copy and free the owned kinds while
 * scalars travel as raw union bits. The as* readers convert between kinds without failing, and the
 * mutable container accessors go through resetType. getDescription walks nested containers with
 * the recursive describe helpers, and shared empty constants give the const accessors something to
 * answer for a value of another type.
 */
#include "engine/core/Value.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "engine/math/MathUtils.h"

namespace engine {

namespace {

// Narrows with overflow to infinity spelled out, so that a huge number from a file has a defined
// result.
float narrowToFloat(double v) {
    // NaN fails both tests and passes through the cast unchanged. For example, 1e39 gives
    // HUGE_VALF and 3.5 gives 3.5f.
    if (v > FLT_MAX) {
        return HUGE_VALF;
    }
    if (v < -FLT_MAX) {
        return -HUGE_VALF;
    }
    return static_cast<float>(v);
}

std::string formatFixed(double v, int digits) {
    // The widest double in fixed notation has 309 integer digits, so nothing is ever cut.
    char buffer[400];
    int length = std::snprintf(buffer, sizeof(buffer), "%.*f", digits, v);
    // A negative snprintf result, which signals an encoding error, yields an empty string.
    return length > 0 ? std::string(buffer) : std::string();
}

void appendTabs(std::string& out, int depth) {
    out.append(static_cast<size_t>(depth), '\t');
}

void describe(std::string& out, const Value& v, int depth);

void openContainer(std::string& out, int depth, const char* bracket) {
    // A nested container starts on its own line because describeEntry has already written its key
    // and a colon; the top level has no key before it.
    if (depth > 0) {
        out += '\n';
    }
    appendTabs(out, depth);
    out += bracket;
}

void describeEntry(std::string& out, const std::string& key, const Value& v, int depth) {
    appendTabs(out, depth + 1);
    out += key;
    out += ": ";
    describe(out, v, depth + 1);
}

void closeContainer(std::string& out, int depth, const char* bracket) {
    appendTabs(out, depth);
    out += bracket;
}

// Writes one value and its trailing newline, recursing into containers one tab deeper. For
// example, a map whose key k holds the vector [2] gives "{\n\tk: \n\t[\n\t\t0: 2\n\t]\n}\n". Map
// entries appear in the unordered_map's iteration order.
void describe(std::string& out, const Value& v, int depth) {
    switch (v.getType()) {
        case Value::Type::VECTOR: {
            openContainer(out, depth, "[\n");
            int index = 0;
            for (const Value& element : v.asValueVector()) {
                describeEntry(out, std::to_string(index++), element, depth);
            }
            closeContainer(out, depth, "]\n");
            break;
        }
        case Value::Type::MAP:
            openContainer(out, depth, "{\n");
            for (const auto& entry : v.asValueMap()) {
                describeEntry(out, entry.first, entry.second, depth);
            }
            closeContainer(out, depth, "}\n");
            break;
        case Value::Type::INT_KEY_MAP:
            openContainer(out, depth, "{\n");
            for (const auto& entry : v.asIntKeyMap()) {
                describeEntry(out, std::to_string(entry.first), entry.second, depth);
            }
            closeContainer(out, depth, "}\n");
            break;
        default:
            out += v.asString();
            out += '\n';
            break;
    }
}

}  // namespace

const Value& nullValue() {
    // Built on first call and shared by every caller; the three empty containers below follow the
    // same pattern.
    static const Value value;
    return value;
}

const ValueVector& emptyValueVector() {
    static const ValueVector vector;
    return vector;
}

const ValueMap& emptyValueMap() {
    static const ValueMap map;
    return map;
}

const ValueMapIntKey& emptyValueMapIntKey() {
    static const ValueMapIntKey map;
    return map;
}

// Every other constructor delegates here and then writes one member and the tag, so a value never
// exists with an unset tag.
Value::Value() : _field{}, _type(Type::NONE) {
    _field.doubleVal = 0.0;
}

Value::Value(unsigned char v) : Value() {
    _field.byteVal = v;
    _type = Type::BYTE;
}

Value::Value(int v) : Value() {
    _field.intVal = v;
    _type = Type::INTEGER;
}

Value::Value(float v) : Value() {
    _field.floatVal = v;
    _type = Type::FLOAT;
}

Value::Value(double v) : Value() {
    _field.doubleVal = v;
    _type = Type::DOUBLE;
}

Value::Value(bool v) : Value() {
    _field.boolVal = v;
    _type = Type::BOOLEAN;
}

Value::Value(const char* v) : Value() {
    _field.strVal = v != nullptr ? new std::string(v) : new std::string();
    _type = Type::STRING;
}

Value::Value(const std::string& v) : Value() {
    _field.strVal = new std::string(v);
    _type = Type::STRING;
}

Value::Value(const ValueVector& v) : Value() {
    _field.vectorVal = new ValueVector(v);
    _type = Type::VECTOR;
}

Value::Value(const ValueMap& v) : Value() {
    // The copy carries the source's maximum load factor along.
    _field.mapVal = new ValueMap(v);
    _type = Type::MAP;
}

Value::Value(const ValueMapIntKey& v) : Value() {
    _field.intKeyMapVal = new ValueMapIntKey(v);
    _type = Type::INT_KEY_MAP;
}

Value::Value(const Value& other) : Value() {
    _field = copyPayload(other._type, other._field);
    _type = other._type;
}

// Starting as NONE leaves the move assignment nothing to free. It then takes other's payload and
// leaves other as NONE.
Value::Value(Value&& other) noexcept : Value() {
    *this = std::move(other);
}

Value::~Value() {
    clear();
}

Value::Payload Value::copyPayload(Type type, const Payload& payload) {
    // The bitwise copy is already complete for scalars. Only the four owning kinds replace their
    // pointer with a fresh deep copy, so source and copy never share storage.
    Payload copy = payload;
    switch (type) {
        case Type::STRING:
            copy.strVal = new std::string(*payload.strVal);
            break;
        case Type::VECTOR:
            copy.vectorVal = new ValueVector(*payload.vectorVal);
            break;
        case Type::MAP:
            copy.mapVal = new ValueMap(*payload.mapVal);
            break;
        case Type::INT_KEY_MAP:
            copy.intKeyMapVal = new ValueMapIntKey(*payload.intKeyMapVal);
            break;
        default:
            break;
    }
    return copy;
}

Value& Value::operator=(const Value& other) {
    if (this == &other) {
        return *this;
    }
    // The copy is made before the old payload goes, since the source may live inside it.
    Value copy(other);
    return *this = std::move(copy);
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) {
        return *this;
    }
    // The source's payload is taken out before the old one is freed, since the source may live
    // inside it.
    Payload taken = other._field;
    Type takenType = other._type;
    // Leaving the source as NONE keeps its destructor from freeing the pointer now owned here.
    other._field.doubleVal = 0.0;
    other._type = Type::NONE;
    clear();
    _field = taken;
    _type = takenType;
    return *this;
}

void Value::clear() {
    switch (_type) {
        case Type::STRING:
            delete _field.strVal;
            break;
        case Type::VECTOR:
            delete _field.vectorVal;
            break;
        case Type::MAP:
            delete _field.mapVal;
            break;
        case Type::INT_KEY_MAP:
            delete _field.intKeyMapVal;
            break;
        default:
            break;
    }
    // Resetting to NONE after the delete means a later clear, such as the destructor's after an
    // explicit call, frees nothing.
    _field.doubleVal = 0.0;
    _type = Type::NONE;
}

void Value::resetType(Type type) {
    // Keeping a payload of the same type is what lets the mutable container accessors answer live,
    // filled containers. Any other type is freed first, so a STRING asked to become a MAP loses
    // its text.
    if (_type == type) {
        return;
    }
    clear();
    switch (type) {
        case Type::STRING:
            _field.strVal = new std::string();
            break;
        case Type::VECTOR:
            _field.vectorVal = new ValueVector();
            break;
        case Type::MAP:
            _field.mapVal = new ValueMap();
            break;
        case Type::INT_KEY_MAP:
            _field.intKeyMapVal = new ValueMapIntKey();
            break;
        default:
            break;
    }
    _type = type;
}

int Value::asInt() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::FLOAT:
            return saturatingTruncate(_field.floatVal);
        case Type::DOUBLE:
            return saturatingTruncate(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1 : 0;
        case Type::STRING:
            // Text goes through parseClampedInt; NONE and the containers give 0.
            return parseClampedInt(_field.strVal->c_str());
        default:
            return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            // Ints beyond 2^24 lose low digits here; for example, 16777217 becomes 16777216.0f.
            return static_cast<float>(_field.intVal);
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return narrowToFloat(_field.doubleVal);
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0f : 0.0f;
        case Type::STRING:
            // Text is parsed at double precision and then narrowed, so a huge number in a string
            // becomes infinity just as a DOUBLE does.
            return narrowToFloat(parseFloat8(_field.strVal->c_str()));
        default:
            return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal;
        case Type::INTEGER:
            return _field.intVal;
        case Type::FLOAT:
            return _field.floatVal;
        case Type::DOUBLE:
            return _field.doubleVal;
        case Type::BOOLEAN:
            return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING:
            return parseFloat8(_field.strVal->c_str());
        default:
            return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE:
            return _field.byteVal != 0;
        case Type::INTEGER:
            return _field.intVal != 0;
        case Type::FLOAT:
            return _field.floatVal != 0.0f;
        case Type::DOUBLE:
            return _field.doubleVal != 0.0;
        case Type::BOOLEAN:
            return _field.boolVal;
        case Type::STRING:
            // Only the exact texts "0" and "false" are false; "", "no" and "FALSE" all read as
            // true.
            return *_field.strVal != "0" && *_field.strVal != "false";
        default:
            return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::BYTE:
            // A BYTE becomes the single character with that code, so 65 gives "A", not the digits.
            return std::string(1, static_cast<char>(_field.byteVal));
        case Type::INTEGER:
            return std::to_string(_field.intVal);
        case Type::FLOAT:
            // Uses fixed notation with seven decimals for floats and sixteen for doubles, so 1.5f
            // gives "1.5000000" and 0.0 gives "0.0000000000000000".
            return formatFixed(_field.floatVal, 7);
        case Type::DOUBLE:
            return formatFixed(_field.doubleVal, 16);
        case Type::BOOLEAN:
            return _field.boolVal ? "true" : "false";
        case Type::STRING:
            return *_field.strVal;
        default:
            return std::string();
    }
}

ValueVector& Value::asValueVector() {
    // Writes through the returned reference land in this value's own vector, so
    // v.asValueVector().push_back(x) builds the vector in place.
    resetType(Type::VECTOR);
    return *_field.vectorVal;
}

const ValueVector& Value::asValueVector() const {
    return _type == Type::VECTOR ? *_field.vectorVal : emptyValueVector();
}

ValueMap& Value::asValueMap() {
    resetType(Type::MAP);
    return *_field.mapVal;
}

const ValueMap& Value::asValueMap() const {
    return _type == Type::MAP ? *_field.mapVal : emptyValueMap();
}

ValueMapIntKey& Value::asIntKeyMap() {
    resetType(Type::INT_KEY_MAP);
    return *_field.intKeyMapVal;
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    return _type == Type::INT_KEY_MAP ? *_field.intKeyMapVal : emptyValueMapIntKey();
}

std::string Value::getDescription() const {
    // The leading newline puts the tree's first line, whether a scalar or an opening bracket, on a
    // line of its own.
    std::string out = "\n";
    describe(out, *this, 0);
    return out;
}

}  // namespace engine
