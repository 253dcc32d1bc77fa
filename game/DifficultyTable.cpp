/*
 * Validates the difficulty property list and supplies the built-in table. readDifficultyTable
 * walks from the root to "common" and then to "defaults", reads the eleven numbers through a table
 * of member pointers, and reads the difficulty text last. It stops at the first problem with one
 * log line from refuse. The result is written to out only after every key has passed, so a caller
 * can fall back to builtInDifficultyTable and out is left untouched.
 */
#include "game/DifficultyTable.h"

#include <cmath>
#include <cstddef>

#include "engine/core/Log.h"

namespace {

// Ties a file key to the table field it fills, so one loop reads all eleven.
struct NumberKey {
    const char* key;
    float DifficultyTable::*field;
    // Zero or less is refused for the values whose zero stops the run from ever ending or
    // makes the round timer tick every frame.
    bool mustBePositive;
};

// In the order in which the file's table lists them.
const NumberKey kNumberKeys[] = {
    {"start_round_time", &DifficultyTable::startRoundTime, true},
    {"min_round_time", &DifficultyTable::minRoundTime, true},
    {"dx_round_time", &DifficultyTable::roundTimeStep, false},
    {"dx_round_time_reset", &DifficultyTable::roundTimeRelief, false},
    {"speed_dx_round_time", &DifficultyTable::speedStepInterval, false},
    {"speed_square_1", &DifficultyTable::speed1, true},
    {"speed_square_2", &DifficultyTable::speed2, true},
    {"chance_spawn", &DifficultyTable::spawnChance, false},
    {"chance_s1_s2", &DifficultyTable::speed1Chance, false},
    {"chance_repeat_side", &DifficultyTable::repeatChance, false},
    {"chance_force_repeat_side", &DifficultyTable::forcedRepeatChance, false},
};

const char kDifficultyKey[] = "difficulty";

// Always returns false, so each failing check can return it directly.
bool refuse(const std::string& file, const char* key, const char* reason) {
    engine::logMessage("%s: \"%s\" %s; the built-in difficulty table is used", file.c_str(), key,
                       reason);
    return false;
}

// Returns null both when the key is absent and when it holds something other than a dictionary.
const engine::ValueMap* childMap(const engine::ValueMap& map, const char* key) {
    auto found = map.find(key);
    if (found == map.end() || found->second.getType() != engine::Value::Type::MAP) {
        return nullptr;
    }
    return &found->second.asValueMap();
}

}  // namespace

DifficultyTable builtInDifficultyTable() {
    DifficultyTable table;
    table.startRoundTime = 1.2f;
    table.minRoundTime = 0.4f;
    table.roundTimeStep = 0.1f;
    table.roundTimeRelief = 0.25f;
    table.speedStepInterval = 5.0f;
    table.speed1 = 300.0f;
    table.speed2 = 450.0f;
    table.spawnChance = 30.0f;
    table.speed1Chance = 65.0f;
    table.repeatChance = 40.0f;
    table.forcedRepeatChance = 10.0f;
    // This gives level 2.
    table.level = difficultyLevelOf("normal");
    return table;
}

int difficultyLevelOf(const std::string& text) {
    // Example: "hard but low" contains both words and ends at 3; "Hard" matches neither and stays
    // at 2.
    int level = 2;
    if (text.find("low") != std::string::npos) {
        level = 1;
    }
    if (text.find("hard") != std::string::npos) {
        level = 3;
    }
    return level;
}

bool readDifficultyTable(const engine::ValueMap& root, const std::string& file,
                         DifficultyTable* out) {
    // An empty root is how a file that was not found arrives here, so it gets its own message.
    if (root.empty()) {
        return refuse(file, "common", "is missing: the file is missing, unreadable or empty");
    }
    const engine::ValueMap* common = childMap(root, "common");
    if (common == nullptr) {
        return refuse(file, "common", "is missing or not a dictionary");
    }
    const engine::ValueMap* defaults = childMap(*common, "defaults");
    if (defaults == nullptr) {
        return refuse(file, "defaults", "is missing from \"common\" or not a dictionary");
    }
    // The table is filled locally; a refusal part-way through leaves out as it was.
    DifficultyTable table;
    for (const NumberKey& number : kNumberKeys) {
        auto found = defaults->find(number.key);
        if (found == defaults->end()) {
            return refuse(file, number.key, "is missing");
        }
        // Whatever type the value holds goes through asFloat; only a non-finite result is refused
        // here.
        const float value = found->second.asFloat();
        if (!std::isfinite(value)) {
            return refuse(file, number.key, "is not a finite number");
        }
        // Zero and negative values both fail this test for the four keys flagged positive.
        if (number.mustBePositive && !(value > 0)) {
            return refuse(file, number.key, "is not above 0");
        }
        table.*number.field = value;
    }
    auto difficulty = defaults->find(kDifficultyKey);
    if (difficulty == defaults->end()) {
        return refuse(file, kDifficultyKey, "is missing");
    }
    // Any text is accepted; text that is not recognised yields level 2.
    table.level = difficultyLevelOf(difficulty->second.asString());
    *out = table;
    return true;
}
