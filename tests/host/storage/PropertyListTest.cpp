/*
 * Tests reading and writing property lists. A dictionary holding every value type is written to a
 * file and read back unchanged. The reader must clamp out-of-range numbers and accept only base64
 * in data elements.
 */
#include "host/storage/PropertyList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/TempBundle.h"

namespace host {
namespace {

// Compares only the field that matters for the type, and recurses through arrays and dictionaries.
// Dates hold text like strings. An ASSERT failure returns from this helper only, and the calling
// test goes on.
void expectSame(const PlistValue& a, const PlistValue& b) {
    ASSERT_EQ(a.type, b.type);
    switch (a.type) {
        case PlistValue::Type::Boolean:
            EXPECT_EQ(a.boolean, b.boolean);
            break;
        case PlistValue::Type::Integer:
            EXPECT_EQ(a.integer, b.integer);
            break;
        case PlistValue::Type::Real:
            EXPECT_EQ(a.real, b.real);
            break;
        case PlistValue::Type::String:
        case PlistValue::Type::Date:
            EXPECT_EQ(a.text, b.text);
            break;
        case PlistValue::Type::Data:
            EXPECT_EQ(a.data, b.data);
            break;
        case PlistValue::Type::Array:
            ASSERT_EQ(a.array.size(), b.array.size());
            for (size_t i = 0; i < a.array.size(); ++i) {
                expectSame(a.array[i], b.array[i]);
            }
            break;
        case PlistValue::Type::Dictionary:
            ASSERT_EQ(a.dictionary.size(), b.dictionary.size());
            // Entries are compared by position, so the reader must keep the written order of keys.
            for (size_t i = 0; i < a.dictionary.size(); ++i) {
                EXPECT_EQ(a.dictionary[i].first, b.dictionary[i].first);
                expectSame(a.dictionary[i].second, b.dictionary[i].second);
            }
            break;
    }
}

TEST(PropertyList, WrittenFileReadsBackEveryObjectUnchanged) {
    TempBundle bundle;
    std::vector<unsigned char> everyByte;
    for (int i = 0; i < 256; ++i) {
        everyByte.push_back(static_cast<unsigned char>(i));
    }
    // Date values carry their text, so one is built as a string value with its type changed.
    PlistValue date = PlistValue::fromString("2014-01-01T00:00:00Z");
    date.type = PlistValue::Type::Date;
    PlistValue list = PlistValue::makeArray();
    list.array = {PlistValue::fromInteger(-1), PlistValue::makeDictionary(), date};
    PlistValue root = PlistValue::makeDictionary();
    // Covers both booleans, a large negative integer, a third, markup that needs escaping,
    // whitespace-only text, an empty key and value, all 256 byte values, one-byte data, and a
    // nested array. The third is compared exactly, so reals must be written with full precision.
    root.dictionary = {
        {"yes", PlistValue::fromBool(true)},
        {"no", PlistValue::fromBool(false)},
        {"big", PlistValue::fromInteger(-9000000000000000000)},
        {"third", PlistValue::fromReal(1.0 / 3.0)},
        {"markup", PlistValue::fromString("a <b> & ]]> c")},
        {"blanks", PlistValue::fromString(" \n\t ")},
        {"", PlistValue::fromString("")},
        {"bytes", PlistValue::fromData(everyByte)},
        {"few", PlistValue::fromData({'M'})},
        {"list", list},
    };
    const std::string path = bundle.scratch() + "/all.plist";
    std::string error;
    // Writing one file and then a second over it checks that an existing target is replaced.
    ASSERT_TRUE(writePropertyListFile(PlistValue::fromInteger(1), path, error)) << error;
    ASSERT_TRUE(writePropertyListFile(root, path, error)) << error;

    const auto back = readPropertyListFile(path, error);
    ASSERT_TRUE(back) << error;
    expectSame(root, *back);
    // The temporary file was renamed over the target: nothing else is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bundle.scratch()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(PropertyList, NumbersOutOfRangeAreClampedAndDataMustBeBase64) {
    std::string error;
    // The integer has blanks around it and overflows int64, and the real overflows double. Both
    // must be accepted, as INT64_MAX and infinity.
    const std::string clamped =
        "<plist><array><integer> 99999999999999999999 </integer><real>1e999</real></array></plist>";
    const auto numbers = readPropertyListData(clamped.data(), clamped.size(), error);
    ASSERT_TRUE(numbers) << error;
    EXPECT_EQ(numbers->array[0].integer, INT64_MAX);
    EXPECT_TRUE(std::isinf(numbers->array[1].real));

    // '!' is outside the base64 alphabet, so the whole read fails.
    const std::string badData = "<plist><data>TW!u</data></plist>";
    EXPECT_FALSE(readPropertyListData(badData.data(), badData.size(), error));
    // Line breaks and indentation inside data are skipped before decoding.
    const std::string wrapped = "<plist><data>\n  TW\n  Fu\n</data></plist>";
    const auto data = readPropertyListData(wrapped.data(), wrapped.size(), error);
    ASSERT_TRUE(data) << error;
    EXPECT_EQ(data->data, (std::vector<unsigned char>{'M', 'a', 'n'}));
}

}  // namespace
}  // namespace host
