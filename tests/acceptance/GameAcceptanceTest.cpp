// The game end to end, as a player and a second launch see it: two runs of the program, headless
// at 640 x 960 with the shipped resources and silent audio, over one temporary data folder, each
// played by the scripted player.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "engine/core/FileUtils.h"
#include "tests/support/TempBundle.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string output;
};

ProgramRun runProgram(const std::string& arguments) {
    ProgramRun run;
    const std::string command = std::string(GAME_PROGRAM) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    char buffer[4096];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        run.output.append(buffer, count);
    }
    run.status = pclose(pipe);
    return run;
}

bool has(const std::string& output, const std::string& line) {
    return output.find(line + "\n") != std::string::npos;
}

// The last score the play screen showed.
int lastScore(const std::string& output) {
    int score = -1;
    const std::regex pattern("autoplay: score ([0-9]+)\n");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        score = std::stoi((*it)[1].str());
    }
    return score;
}

engine::ValueMap readList(const std::string& path) {
    return engine::FileUtils::getInstance()->getValueMapFromFile(path);
}

TEST(GameAcceptance, PlayMissResultAndTheBestScoreOnTheNextLaunch) {
    TempBundle data;
    const std::string resources = std::getenv("ENGINE_TEST_RESOURCES");
    const std::string leaderboard =
        engine::FileUtils::getInstance()
            ->getValueMapFromFile(resources + "/Defaults/ios_ids.plist")["Leaderboards"]
            .asValueVector()
            .at(0)
            .asString();
    ASSERT_FALSE(leaderboard.empty());
    const std::string folder = data.dataHome() + "/glombi-brakkus";
    const std::string shots = data.scratch() + "/shots";

    // First launch: play, reach 5 with its praise, miss, and reach the result screen.
    const ProgramRun first = runProgram("--headless --frames 1500 --autoplay 5 --screenshot-dir " +
                                        shots + " --screenshot-at 1500");
    ASSERT_EQ(first.status, 0) << first.output;
    const std::string& out = first.output;
    ASSERT_TRUE(has(out, "autoplay: menu, pressing play")) << out;
    ASSERT_TRUE(has(out, "autoplay: play screen, playing to 5")) << out;
    const int best = lastScore(out);
    EXPECT_GE(best, 5) << out;
    EXPECT_TRUE(has(out, "autoplay: play screen shows \"Cool\"")) << out;
    const size_t result = out.find("autoplay: result screen\n");
    ASSERT_NE(result, std::string::npos) << out;
    EXPECT_NE(out.find("autoplay: result screen shows \"" + std::to_string(best) + "\"", result),
              std::string::npos)
        << out;
    EXPECT_GT(std::filesystem::file_size(shots + "/frame-1500.png"), 0u);
    EXPECT_TRUE(has(out, "autoplay: service reportScore \"" + leaderboard + "\" \"" +
                             std::to_string(best) + "\""))
        << out;
    engine::ValueMap store = readList(folder + "/UserDefaults.plist");
    EXPECT_EQ(store["score"].asInt(), best);
    EXPECT_EQ(store["best_score"].asInt(), best);

    // Second launch: the menu shows the best; a run missed at once keeps it everywhere.
    const ProgramRun second = runProgram("--headless --frames 700 --autoplay 0");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_TRUE(
        has(second.output, "autoplay: menu shows \"Best score   " + std::to_string(best) + "\""))
        << second.output;
    ASSERT_TRUE(has(second.output, "autoplay: result screen")) << second.output;
    EXPECT_EQ(lastScore(second.output), 0) << second.output;
    EXPECT_TRUE(has(second.output, "autoplay: service reportScore \"" + leaderboard + "\" \"" +
                                       std::to_string(best) + "\""))
        << second.output;
    store = readList(folder + "/UserDefaults.plist");
    EXPECT_EQ(store["score"].asInt(), 0);
    EXPECT_EQ(store["best_score"].asInt(), best);
    EXPECT_EQ(readList(folder + "/Leaderboard.plist")[leaderboard].asInt(), best);
}

}  // namespace
