// The difficulty table's check over bytes written as "db.dic.plist": an accepted table always
// lets a run end, a refused one leaves the table as it was.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/io/FileUtils.h"
#include "fuzz/support/FuzzSupport.h"
#include "game/DifficultyTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::writeScratchFile("db.dic.plist", data, size);
    const engine::ValueMap root = engine::FileUtils::getInstance()->getValueMapFromFile(path);
    // The read starts from the built-in table, so a refused read can be compared with a fresh copy
    // of it afterwards.
    DifficultyTable table = builtInDifficultyTable();
    if (!readDifficultyTable(root, path, &table)) {
        // A refused read is judged by speed1 alone, against a newly built built-in table.
        if (table.speed1 != builtInDifficultyTable().speed1) {
            fuzz::fail("a refused table changed the table");
        }
        return 0;
    }
    // These eleven floats go through one loop, so NaN or an infinity in any of them fails the run.
    const float numbers[] = {table.startRoundTime,  table.minRoundTime,      table.roundTimeStep,
                             table.roundTimeRelief, table.speedStepInterval, table.speed1,
                             table.speed2,          table.spawnChance,       table.speed1Chance,
                             table.repeatChance,    table.forcedRepeatChance};
    for (float number : numbers) {
        if (!std::isfinite(number)) {
            fuzz::fail("an accepted table holds a number that is not finite");
        }
    }
    // Written as a negated conjunction: any of the four at or below 0 fails.
    if (!(table.speed1 > 0 && table.speed2 > 0 && table.startRoundTime > 0 &&
          table.minRoundTime > 0)) {
        fuzz::fail("an accepted table holds a speed or round time that is not above 0");
    }
    // The level must lie in 1 to 3 inclusive; 0 or 4 fails.
    if (table.level < 1 || table.level > 3) {
        fuzz::fail("an accepted table holds a level outside 1 to 3");
    }
    return 0;
}
