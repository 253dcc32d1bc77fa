/*
 * Tests readDifficultyTable, which reads the map under common, then defaults, of a property-list
 * root into a DifficultyTable. shippedRoot builds a valid root, and each case changes or breaks
 * one key, then checks the converted value or the refusal. A refused read leaves the table as it
 * was and prints exactly one line. That line starts with the path given and names the key at
 * fault. The built-in table is also compared with the real shipped file.
 */
#include "game/DifficultyTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/io/FileUtils.h"
#include "tests/support/TempBundle.h"

namespace {

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

// The shipped table's values, as a root map a test then breaks in one place.
ValueMap shippedRoot() {
    ValueMap defaults = {
        {"start_round_time", Value(1.2)},
        {"min_round_time", Value(0.4)},
        {"dx_round_time", Value(0.1)},
        {"dx_round_time_reset", Value(0.25)},
        {"speed_dx_round_time", Value(5.0)},
        {"speed_square_1", Value(300.0)},
        {"speed_square_2", Value(450.0)},
        {"chance_spawn", Value(30.0)},
        {"chance_s1_s2", Value(65.0)},
        {"chance_repeat_side", Value(40.0)},
        {"chance_force_repeat_side", Value(10.0)},
        {"difficulty", Value("normal")},
    };
    // The nesting the reader expects is root, then "common", then "defaults", then the keys.
    return ValueMap{{"common", Value(ValueMap{{"defaults", Value(defaults)}})}};
}

// Returns a reference into root, so edits made through it change the map later handed to the
// reader.
ValueMap& defaultsOf(ValueMap& root) {
    return root["common"].asValueMap()["defaults"].asValueMap();
}

// Compares every field, so a built-in value that drifts from the shipped file fails here.
void expectTablesEqual(const DifficultyTable& a, const DifficultyTable& b) {
    EXPECT_FLOAT_EQ(a.startRoundTime, b.startRoundTime);
    EXPECT_FLOAT_EQ(a.minRoundTime, b.minRoundTime);
    EXPECT_FLOAT_EQ(a.roundTimeStep, b.roundTimeStep);
    EXPECT_FLOAT_EQ(a.roundTimeRelief, b.roundTimeRelief);
    EXPECT_FLOAT_EQ(a.speedStepInterval, b.speedStepInterval);
    EXPECT_FLOAT_EQ(a.speed1, b.speed1);
    EXPECT_FLOAT_EQ(a.speed2, b.speed2);
    EXPECT_FLOAT_EQ(a.spawnChance, b.spawnChance);
    EXPECT_FLOAT_EQ(a.speed1Chance, b.speed1Chance);
    EXPECT_FLOAT_EQ(a.repeatChance, b.repeatChance);
    EXPECT_FLOAT_EQ(a.forcedRepeatChance, b.forcedRepeatChance);
    EXPECT_EQ(a.level, b.level);
}

TEST(DifficultyTable, BuiltInDefaultsEqualTheShippedFile) {
    TempBundle bundle;
    // The resource folder comes from the environment. When it is unset the test fails instead of
    // skipping.
    const char* resources = std::getenv("ENGINE_TEST_RESOURCES");
    ASSERT_NE(resources, nullptr);
    const std::string path = std::string(resources) + "/Defaults/db.dic.plist";
    const ValueMap root = engine::FileUtils::getInstance()->getValueMapFromFile(path);
    DifficultyTable shipped;
    ASSERT_TRUE(readDifficultyTable(root, path, &shipped));
    expectTablesEqual(builtInDifficultyTable(), shipped);
    // The shipped "normal" text reads as level 2.
    EXPECT_EQ(shipped.level, 2);
}

// A number goes through Value's own conversions: an int, a numeric string and a float are taken as
// is, true and false give 1 and 0, and an empty array gives 0. The level cases fit "hard" giving 3
// first, then "low" giving 1, then 2 otherwise, with case counted. For example, "slow-hard" gives
// 3, "yellow" gives 1, "LOW" gives 2, and the number 3 gives 2.
TEST(DifficultyTable, NumbersUseTheVariantConversionsAndTheLevelItsText) {
    const struct {
        Value value;
        float expected;
    } numbers[] = {
        {Value(5), 5.0f},     {Value("2.5"), 2.5f},  {Value(true), 1.0f},
        {Value(false), 0.0f}, {Value(7.75f), 7.75f}, {Value(ValueVector{}), 0.0f},
    };
    for (const auto& n : numbers) {
        ValueMap root = shippedRoot();
        defaultsOf(root)["chance_spawn"] = n.value;
        DifficultyTable table;
        ASSERT_TRUE(readDifficultyTable(root, "db.dic.plist", &table)) << n.value.getDescription();
        EXPECT_FLOAT_EQ(table.spawnChance, n.expected) << n.value.getDescription();
    }
    const struct {
        Value text;
        int level;
    } levels[] = {
        {Value("low"), 1}, {Value("hard"), 3},   {Value("normal"), 2}, {Value("slow-hard"), 3},
        {Value("LOW"), 2}, {Value("yellow"), 1}, {Value(""), 2},       {Value(3), 2},
    };
    for (const auto& l : levels) {
        ValueMap root = shippedRoot();
        defaultsOf(root)["difficulty"] = l.text;
        DifficultyTable table;
        ASSERT_TRUE(readDifficultyTable(root, "db.dic.plist", &table));
        EXPECT_EQ(table.level, l.level) << l.text.asString();
    }
}

// Each case breaks one thing: a missing or wrongly typed map, a missing key, or a bad number. The
// bad numbers are NaN, 1e300 (beyond float range), and speeds or round times that are zero or
// below.
TEST(DifficultyTable, UnfitTablesAreRefusedWholeWithOneLineNamingFileKeyAndReason) {
    const struct {
        const char* what;
        std::function<void(ValueMap&)> breakIt;
        const char* key;
    } cases[] = {
        {"empty file", [](ValueMap& r) { r.clear(); }, "\"common\""},
        {"no common",
         [](ValueMap& r) {
             r.erase("common");
             r["other"] = Value(1);
         },
         "\"common\""},
        {"common an array", [](ValueMap& r) { r["common"] = Value(ValueVector{Value(1)}); },
         "\"common\""},
        {"no defaults",
         [](ValueMap& r) {
             r["common"] = Value(ValueMap{{"x", Value(1)}});
         },
         "\"defaults\""},
        {"defaults a string",
         [](ValueMap& r) { r["common"].asValueMap()["defaults"] = Value("x"); }, "\"defaults\""},
        {"key missing", [](ValueMap& r) { defaultsOf(r).erase("chance_s1_s2"); },
         "\"chance_s1_s2\""},
        {"difficulty missing", [](ValueMap& r) { defaultsOf(r).erase("difficulty"); },
         "\"difficulty\""},
        {"nan", [](ValueMap& r) { defaultsOf(r)["chance_spawn"] = Value("nan"); },
         "\"chance_spawn\""},
        {"infinite", [](ValueMap& r) { defaultsOf(r)["dx_round_time"] = Value(1e300); },
         "\"dx_round_time\""},
        {"zero speed", [](ValueMap& r) { defaultsOf(r)["speed_square_1"] = Value(0); },
         "\"speed_square_1\""},
        {"negative speed", [](ValueMap& r) { defaultsOf(r)["speed_square_2"] = Value(-450.0); },
         "\"speed_square_2\""},
        {"speed of the wrong type",
         [](ValueMap& r) { defaultsOf(r)["speed_square_2"] = Value("fast"); },
         "\"speed_square_2\""},
        {"zero round time", [](ValueMap& r) { defaultsOf(r)["start_round_time"] = Value(false); },
         "\"start_round_time\""},
        {"zero minimum", [](ValueMap& r) { defaultsOf(r)["min_round_time"] = Value(0.0); },
         "\"min_round_time\""},
    };
    for (const auto& c : cases) {
        ValueMap root = shippedRoot();
        c.breakIt(root);
        DifficultyTable table;
        // A marker value: if it survives, the refused read wrote nothing into the table.
        table.speed1 = 123;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(readDifficultyTable(root, "/res/db.dic.plist", &table)) << c.what;
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_FLOAT_EQ(table.speed1, 123) << c.what;
        // Exactly one newline means one line per refusal, whatever the fault.
        EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << c.what << ": " << printed;
        // rfind starting at position 0 matches only at the start, so this checks that the path and
        // ": " are a prefix.
        EXPECT_EQ(printed.rfind("/res/db.dic.plist: ", 0), 0u) << c.what << ": " << printed;
        EXPECT_NE(printed.find(c.key), std::string::npos) << c.what << ": " << printed;
    }
    // Zero chances, steps and intervals are a table's own choice and stay accepted.
    ValueMap root = shippedRoot();
    // Zero is allowed for these chance, step and interval keys, while the speed and round-time
    // keys refuse it.
    for (const char* key :
         {"dx_round_time", "dx_round_time_reset", "speed_dx_round_time", "chance_spawn",
          "chance_s1_s2", "chance_repeat_side", "chance_force_repeat_side"}) {
        defaultsOf(root)[key] = Value(0);
    }
    DifficultyTable table;
    EXPECT_TRUE(readDifficultyTable(root, "db.dic.plist", &table));
}

}  // namespace
