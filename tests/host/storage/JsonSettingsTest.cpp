/*
 * Tests the JSON helpers: parseJsonSettings fills a rapidjson document. jsonObjectMember and
 * jsonStringMember return a member only when the parent is an object and the member is of the
 * asked kind, and null otherwise. A null parent also gives null, so lookups can be chained.
 */
#include "host/storage/JsonSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The result of parseJsonSettings is ignored here; the tests read the outcome through
// HasParseError().
rapidjson::Document parsed(const std::string& json) {
    rapidjson::Document document;
    host::parseJsonSettings(json.data(), json.size(), &document);
    return document;
}

TEST(JsonSettings, MembersAreFoundOnlyOfTheirKindAndOnlyInsideObjects) {
    const rapidjson::Document document =
        parsed(R"({"object":{"text":"t","number":1},"list":[{"text":"t"}],"text":"t"})");
    ASSERT_FALSE(document.HasParseError());
    const rapidjson::Value* object = host::jsonObjectMember(&document, "object");
    const rapidjson::Value* list = &document["list"];
    const struct {
        const char* name;
        const rapidjson::Value* found;
        bool expected;
    } cases[] = {
        {"object member", object, true},
        {"text as an object", host::jsonObjectMember(&document, "text"), false},
        {"list as an object", host::jsonObjectMember(&document, "list"), false},
        {"missing object", host::jsonObjectMember(&document, "none"), false},
        {"text member", host::jsonStringMember(object, "text"), true},
        {"number as text", host::jsonStringMember(object, "number"), false},
        {"missing text", host::jsonStringMember(object, "none"), false},
        {"member of a list", host::jsonStringMember(list, "text"), false},
        {"member of nothing",
         host::jsonObjectMember(host::jsonObjectMember(&document, "none"), "object"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found != nullptr, c.expected);
    }
    EXPECT_STREQ(host::jsonStringMember(object, "text")->GetString(), "t");
}

TEST(JsonSettings, ReadingSurvivesDeepNestingAndRefusesBrokenText) {
    EXPECT_FALSE(parsed(std::string(50000, '[') + std::string(50000, ']')).HasParseError());
    // A 0xff byte inside a string is not valid UTF-8 and must be refused, and so must text that
    // stops after a key.
    EXPECT_TRUE(parsed("{\"text\":\"\xff\"}").HasParseError());
    EXPECT_TRUE(parsed("{\"ios\":").HasParseError());
}

}  // namespace
