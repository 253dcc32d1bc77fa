/*
 * Checks the engine's Value type against expected behaviour: conversions of every stored kind to
 * int, float, double, bool and text, including saturation, NaN and overflow; the tab-indented
 * description text; deep copy and move semantics, including self-assignment and assignment from a
 * Value's own child; and the container accessors, resetType and map load factor. Most tests keep
 * their cases in tables and loop over them, so that one failing case does not stop the others.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Value.h"

namespace engine {
namespace {

// One table row: a source value and the result each accessor must give. Rows with asString set to
// nullopt skip the text check.
struct ConversionCase {
    const char* name;
    Value value;
    int asInt;
    float asFloat;
    double asDouble;
    bool asBool;
    // Absent where the text is too long to be worth spelling out.
    std::optional<std::string> asString;
};

// These helpers build the containers that the tables below reuse, so that each row stays on one
// line.
Value makeVector() {
    return Value(ValueVector{Value(1), Value("two")});
}
Value makeMap() {
    return Value(ValueMap{{"a", Value(1)}});
}
Value makeIntKeyMap() {
    return Value(ValueMapIntKey{{3, Value(true)}});
}

TEST(Value, ConvertsEveryTypeAsTheTableSays) {
    // Narrowing 1e300 to float overflows, so the huge-double rows expect float infinity.
    const float inff = std::numeric_limits<float>::infinity();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<ConversionCase> cases = {
        {"none", Value(), 0, 0.0f, 0.0, false, ""},
        {"byte", Value(static_cast<unsigned char>(65)), 65, 65.0f, 65.0, true, "A"},
        {"zero byte", Value(static_cast<unsigned char>(0)), 0, 0.0f, 0.0, false,
         std::string(1, '\0')},
        {"high byte", Value(static_cast<unsigned char>(255)), 255, 255.0f, 255.0, true, "\xff"},
        {"integer", Value(-42), -42, -42.0f, -42.0, true, "-42"},
        {"zero integer", Value(0), 0, 0.0f, 0.0, false, "0"},
        {"float", Value(1.5f), 1, 1.5f, 1.5, true, "1.5000000"},
        {"negative float", Value(-2.5f), -2, -2.5f, -2.5, true, "-2.5000000"},
        {"double", Value(0.25), 0, 0.25f, 0.25, true, "0.2500000000000000"},
        {"double truncates", Value(2.9), 2, 2.9f, 2.9, true, "2.8999999999999999"},
        {"negative double truncates", Value(-2.9), -2, -2.9f, -2.9, true, "-2.8999999999999999"},
        {"zero double", Value(0.0), 0, 0.0f, 0.0, false, "0.0000000000000000"},
        {"true", Value(true), 1, 1.0f, 1.0, true, "true"},
        {"false", Value(false), 0, 0.0f, 0.0, false, "false"},
        {"numeric text", Value("42abc"), 42, 42.0f, 42.0, true, "42abc"},
        {"padded negative text", Value("  -7"), -7, -7.0f, -7.0, true, "  -7"},
        {"text with long fraction", Value("1.123456789"), 1, 1.1234567f, 1.1234567, true,
         "1.123456789"},
        {"empty text", Value(""), 0, 0.0f, 0.0, true, ""},
        {"null text", Value(static_cast<const char*>(nullptr)), 0, 0.0f, 0.0, true, ""},
        {"text zero", Value("0"), 0, 0.0f, 0.0, false, "0"},
        {"text false", Value("false"), 0, 0.0f, 0.0, false, "false"},
        {"text False", Value("False"), 0, 0.0f, 0.0, true, "False"},
        {"text from std::string", Value(std::string("x")), 0, 0.0f, 0.0, true, "x"},
        {"vector", makeVector(), 0, 0.0f, 0.0, false, ""},
        {"map", makeMap(), 0, 0.0f, 0.0, false, ""},
        {"integer-key map", makeIntKeyMap(), 0, 0.0f, 0.0, false, ""},
        // Numbers from files that a plain cast or atoi could not represent.
        {"huge double", Value(1e300), INT_MAX, inff, 1e300, true, std::nullopt},
        {"huge negative double", Value(-1e300), INT_MIN, -inff, -1e300, true, std::nullopt},
        {"infinite float", Value(inff), INT_MAX, inff, inf, true, "inf"},
        {"huge integer text", Value("99999999999999999999"), INT_MAX, 1e20f, 1e20, true,
         "99999999999999999999"},
        {"huge negative integer text", Value("-99999999999"), INT_MIN, -99999999999.0f,
         -99999999999.0, true, "-99999999999"},
        {"overflowing text", Value("1e999"), 1, inff, inf, true, "1e999"},
    };
    for (const ConversionCase& c : cases) {
        // Adds the row name to any failure message; EXPECT rather than ASSERT lets the other rows
        // still run.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asInt(), c.asInt);
        EXPECT_FLOAT_EQ(c.value.asFloat(), c.asFloat);
        EXPECT_DOUBLE_EQ(c.value.asDouble(), c.asDouble);
        EXPECT_EQ(c.value.asBool(), c.asBool);
        // Skipped for the huge doubles, whose full fixed text is checked in its own test.
        if (c.asString) {
            EXPECT_EQ(c.value.asString(), *c.asString);
        }
    }
}

// NaN has no integer value, so asInt must give 0 rather than an undefined cast. NaN is not zero,
// so it counts as true.
TEST(Value, NotANumberConvertsToZeroAndTrue) {
    for (const Value& v : {Value(std::nanf("")), Value(std::nan("")), Value("nan")}) {
        EXPECT_EQ(v.asInt(), 0);
        EXPECT_TRUE(std::isnan(v.asDouble()));
        EXPECT_TRUE(std::isnan(v.asFloat()));
        EXPECT_TRUE(v.asBool());
    }
}

TEST(Value, HugeDoubleIsWrittenInFullFixedNotation) {
    std::string text = Value(-1e300).asString();
    // Sign, 301 integer digits, the point and 16 fraction digits.
    EXPECT_EQ(text.size(), 1u + 301u + 1u + 16u);
    // The double nearest to 1e300 begins with the digits 10, so the text starts with the sign and
    // then "10".
    EXPECT_EQ(text.substr(0, 3), "-10");
    // A double this large has no fractional part, so all 16 fraction digits are zero.
    EXPECT_EQ(text.substr(text.size() - 17), ".0000000000000000");
}

TEST(Value, LongTextWithLatePointConvertsWithoutReadingPastIt) {
    // Index 250 leaves 250 integer digits of 1, about 1.1e249, before the point.
    std::string text(300, '1');
    text[250] = '.';
    Value v(text);
    // The 250-digit integer part exceeds INT_MAX, so the result saturates.
    EXPECT_EQ(v.asInt(), INT_MAX);
    EXPECT_GT(v.asDouble(), 1e249);
    EXPECT_TRUE(v.asBool());
}

// Every description starts and ends with a newline. Each container level adds one tab of indent,
// vector entries are prefixed by their index and map entries by their key. A nested container
// follows its "key: " on the next line.
TEST(Value, DescriptionsMatchTheirTextExactly) {
    struct Case {
        const char* name;
        Value value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"scalar", Value(3), "\n3\n"},
        {"none", Value(), "\n\n"},
        {"empty vector", Value(ValueVector{}), "\n[\n]\n"},
        {"empty map", Value(ValueMap{}), "\n{\n}\n"},
        {"map", makeMap(), "\n{\n\ta: 1\n}\n"},
        {"integer-key map", Value(ValueMapIntKey{{7, Value(2.5f)}}), "\n{\n\t7: 2.5000000\n}\n"},
        {"vector of scalars", makeVector(), "\n[\n\t0: 1\n\t1: two\n]\n"},
        {"nested containers",
         Value(ValueVector{Value(ValueVector{Value(true)}), Value(ValueMap{{"k", Value("s")}})}),
         "\n[\n\t0: \n\t[\n\t\t0: true\n\t]\n\t1: \n\t{\n\t\tk: s\n\t}\n]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getDescription(), c.text);
    }
}

// Growing the copy's nested vector to 2 must leave the original's vector at 1, which shows the
// copy reaches inner containers.
TEST(Value, CopyIsDeepAndMoveLeavesSourceNone) {
    Value original(ValueMap{{"list", Value(ValueVector{Value(1)})}});
    Value copy(original);
    copy.asValueMap()["list"].asValueVector().push_back(Value(2));
    EXPECT_EQ(original.asValueMap().at("list").asValueVector().size(), 1u);
    EXPECT_EQ(copy.asValueMap().at("list").asValueVector().size(), 2u);

    Value moved(std::move(copy));
    // Reading a moved-from Value is deliberate here: it must be left as NONE, for construction and
    // for move assignment alike.
    EXPECT_EQ(copy.getType(), Value::Type::NONE);
    EXPECT_EQ(moved.asValueMap().at("list").asValueVector().size(), 2u);

    Value target("old");
    target = std::move(moved);
    EXPECT_EQ(moved.getType(), Value::Type::NONE);
    EXPECT_EQ(target.getType(), Value::Type::MAP);
}

TEST(Value, AssignmentToItselfKeepsTheValue) {
    Value v(ValueVector{Value("x")});
    Value& alias = v;
    // Copy and move self-assignment must both leave the one-element vector intact.
    v = alias;
    v = std::move(alias);
    ASSERT_EQ(v.getType(), Value::Type::VECTOR);
    EXPECT_EQ(v.asValueVector().at(0).asString(), "x");
}

// Walking down a tree by assigning a child to its own parent must not read freed memory.
TEST(Value, AssigningAnEntryOfItsOwnContainerIsSafe) {
    Value tree(ValueMap{{"frames", Value(ValueMap{{"a.png", Value(7)}})}});
    // The right side is an entry inside tree's own map, yet it becomes the whole of tree.
    tree = tree.asValueMap()["frames"];
    EXPECT_EQ(tree.asValueMap().at("a.png").asInt(), 7);

    Value list(ValueVector{Value(ValueVector{Value("inner")})});
    // The move source is owned by list itself.
    list = std::move(list.asValueVector()[0]);
    EXPECT_EQ(list.asValueVector().at(0).asString(), "inner");

    Value text(ValueVector{Value("only")});
    // The type changes from vector to string, taken from the vector's own element.
    text = text.asValueVector()[0];
    EXPECT_EQ(text.asString(), "only");
}

// Const access to the wrong kind returns a shared empty container, so the address matches
// emptyValueMap(), and the scalar is left unchanged.
TEST(Value, ContainerAccessOnAnotherTypeNeverCrashes) {
    const Value constant(5);
    EXPECT_TRUE(constant.asValueVector().empty());
    EXPECT_TRUE(constant.asValueMap().empty());
    EXPECT_TRUE(constant.asIntKeyMap().empty());
    EXPECT_EQ(&constant.asValueMap(), &emptyValueMap());
    EXPECT_EQ(constant.asInt(), 5);

    // Non-const access converts the Value to the requested container and drops its old contents,
    // so the map entry is gone and the vector holds only the pushed element.
    Value mutableValue("text");
    mutableValue.asValueMap()["k"] = Value(1);
    EXPECT_EQ(mutableValue.getType(), Value::Type::MAP);
    EXPECT_EQ(mutableValue.asValueMap().size(), 1u);
    mutableValue.asValueVector().push_back(Value(2));
    EXPECT_EQ(mutableValue.getType(), Value::Type::VECTOR);
    EXPECT_EQ(mutableValue.asValueVector().size(), 1u);
}

// resetType keeps the contents when the type is already the target; any other target leaves an
// empty value of that type. clear gives NONE.
TEST(Value, ResetTypeKeepsASameTypeContainerAndEmptiesOtherwise) {
    Value v(ValueVector{Value(1)});
    v.resetType(Value::Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 1u);
    v.resetType(Value::Type::INT_KEY_MAP);
    EXPECT_EQ(v.getType(), Value::Type::INT_KEY_MAP);
    EXPECT_TRUE(v.asIntKeyMap().empty());
    v.resetType(Value::Type::STRING);
    EXPECT_EQ(v.asString(), "");
    v.clear();
    EXPECT_EQ(v.getType(), Value::Type::NONE);
}

// Wrapping a map must carry over its 0.5 maximum load factor, while a fresh map keeps the default
// of 1.0.
TEST(Value, MapCopyKeepsItsMaximumLoadFactor) {
    ValueMap map;
    map.max_load_factor(0.5f);
    EXPECT_FLOAT_EQ(Value(map).asValueMap().max_load_factor(), 0.5f);
    EXPECT_FLOAT_EQ(Value(ValueMap{}).asValueMap().max_load_factor(), 1.0f);
}

}  // namespace
}  // namespace engine
