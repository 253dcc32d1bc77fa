#pragma once

#include <string>

#include "engine/core/Value.h"

/// The pace of a run as read from "db.dic.plist": the eleven tuning numbers of the play screen
/// and its difficulty level.
struct DifficultyTable {
    float startRoundTime = 0;
    float minRoundTime = 0;
    float roundTimeStep = 0;
    float roundTimeRelief = 0;
    float speedStepInterval = 0;
    float speed1 = 0;
    float speed2 = 0;
    float spawnChance = 0;
    float speed1Chance = 0;
    float repeatChance = 0;
    float forcedRepeatChance = 0;
    int level = 0;
};

/// The table the game ships with, used whenever "db.dic.plist" is not fit to play by.
DifficultyTable builtInDifficultyTable();

/// 2; 1 when the text holds "low"; 3 when it holds "hard" (tested last, so a text with both
/// gives 3). Case-sensitive, anywhere in the text.
int difficultyLevelOf(const std::string& text);

/// Reads the table from a property list's root map into `out`. The map is accepted only when
/// "common" and its "defaults" are dictionaries holding all twelve keys, the eleven numbers are
/// finite, and both speeds and both round times are above 0 (a zero speed makes a flight
/// endless, a zero round time ticks every frame). Otherwise `out` is left alone and one log line
/// names `file`, the key and the reason. Numbers use the variant value's conversions.
bool readDifficultyTable(const engine::ValueMap& root, const std::string& file,
                         DifficultyTable* out);
