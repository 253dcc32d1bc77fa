#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Value;

using ValueVector = std::vector<Value>;
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

/// The engine's variant: none, a scalar, a string or a container of further values. Property
/// lists and the configuration table are read into it. Conversions between the scalar kinds are
/// lossy but never fail.
class Value {
public:
    enum class Type : std::uint32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
    };

    Value();
    explicit Value(unsigned char v);
    Value(int v);
    Value(float v);
    Value(double v);
    Value(bool v);
    /// A null text gives the empty string.
    Value(const char* v);
    Value(const std::string& v);
    Value(const ValueVector& v);
    Value(const ValueMap& v);
    Value(const ValueMapIntKey& v);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    /// Safe when the source lives inside this value (for example an entry of its own map).
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;

    /// Frees an owned string or container; the value becomes none.
    void clear();
    /// Makes the value an empty one of the given type, unless it already has that type.
    void resetType(Type type);

    Type getType() const { return _type; }

    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    std::string asString() const;

    /// The mutable forms turn a value of another type into an empty container of the asked kind;
    /// the read-only forms answer a shared empty container instead.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    /// A multi-line text of the whole tree, for diagnostics.
    std::string getDescription() const;

private:
    union Payload {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    static Payload copyPayload(Type type, const Payload& payload);

    Payload _field;
    Type _type;
};

/// Shared empty constants, for accessors that must answer a reference to nothing.
const Value& nullValue();
const ValueVector& emptyValueVector();
const ValueMap& emptyValueMap();
const ValueMapIntKey& emptyValueMapIntKey();

}  // namespace engine
