// The game end to end, as a player sees it: runs of the program with silent audio over a
// temporary data folder. Two headless runs at 640 x 960 with the shipped resources, each played
// by the scripted player, are a first and a second launch; other runs start it with one of its
// files missing or damaged, or end it cleanly.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "engine/io/FileUtils.h"
#include "tests/support/ShippedResources.h"
#include "tests/support/TempBundle.h"

namespace {

struct ProgramRun {
    int status = -1;
    std::string output;
};

/// The program's run with the arguments, the shell putting the prefix before it (environment
/// settings, a guard command, or nothing); its output is standard output and standard error
/// together.
ProgramRun runProgram(const std::string& arguments, const std::string& prefix = "") {
    ProgramRun run;
    const std::string command =
        prefix + " " + std::string(GAME_PROGRAM) + " " + arguments + " 2>&1";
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

std::size_t occurrences(const std::string& output, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = output.find(text); at != std::string::npos;
         at = output.find(text, at + 1)) {
        ++count;
    }
    return count;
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

TEST(GameAcceptance, AFileMissingOrDamagedEndsTheLaunchWithOneLineNamingIt) {
    TempBundle data;
    const std::string resources = data.scratch() + "/resources";
    // Windowed, one case stands for all: only the host's part of the launch differs.
    const struct {
        const char* file;
        bool damaged;
        bool windowed;
    } cases[] = {
        {"Fonts/Comfortaa-Bold.ttf", false, false}, {"Fonts/Comfortaa-Bold.ttf", true, false},
        {"Images/mdpi/btn_play.png", false, false}, {"Images/mdpi/btn_play.png", true, false},
        {"Images/mdpi/hole.plist", false, false},   {"Images/mdpi/hole.plist", true, false},
        {"Particle/pollen.plist", false, false},    {"Particle/pollen.plist", true, false},
        {"Images/mdpi/hole.plist", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.damaged ? " damaged" : " missing") +
                     (c.windowed ? " windowed" : " headless"));
        std::filesystem::remove_all(resources);
        linkShippedResources(resources);
        const std::string path = resources + "/" + c.file;
        std::filesystem::remove(path);
        if (c.damaged) {
            data.writeFile(path, "not what its name says");
        }
        // A window stays until it is closed: a launch that goes on is ended by the guard.
        const ProgramRun run =
            c.windowed ? runProgram("", "ENGINE_RESOURCES=" + resources +
                                            " SDL_VIDEODRIVER=offscreen timeout 600")
                       : runProgram("--headless --frames 60", "ENGINE_RESOURCES=" + resources);
        if (c.windowed && run.output.find("no video") != std::string::npos) {
            GTEST_SKIP() << "SDL's offscreen video driver gives no window here";
        }
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), 1) << run.output;
        const std::string name = std::filesystem::path(c.file).filename().string();
        const std::string line = "glombi-brakkus: cannot start: \"" + name + "\" " +
                                 (c.damaged ? "is damaged" : "is missing");
        EXPECT_TRUE(has(run.output, line)) << run.output;
        EXPECT_EQ(occurrences(run.output, "cannot start"), 1) << run.output;
    }
}

TEST(GameAcceptance, OnlyTheFilesTheScreensAreBuiltFromEndTheLaunchAndLibrariesKeepQuiet) {
    TempBundle data;
    const std::string resources = data.scratch() + "/resources";
    // The particle list's own picture is not checked at launch: without it the pollen is drawn
    // untextured. A picture cut in half is decoded by the PNG library, whose words go into the
    // log line that names the file and nowhere else.
    const struct {
        const char* file;
        bool cutInHalf;
        int status;
    } cases[] = {
        {"Particle/pollen.png", false, 0},
        {"Particle/pollen.png", true, 0},
        {"Images/mdpi/btn_play.png", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.cutInHalf ? " cut in half" : " missing"));
        std::filesystem::remove_all(resources);
        linkShippedResources(resources);
        const std::string path = resources + "/" + c.file;
        std::string bytes;
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            for (size_t count; (count = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) {
                bytes.append(buffer, count);
            }
            std::fclose(file);
        }
        ASSERT_GT(bytes.size(), 100u);
        std::filesystem::remove(path);
        if (c.cutInHalf) {
            data.writeFile(path, bytes.substr(0, bytes.size() / 2));
        }
        const ProgramRun run =
            runProgram("--headless --frames 60", "ENGINE_RESOURCES=" + resources);
        ASSERT_TRUE(WIFEXITED(run.status)) << run.output;
        EXPECT_EQ(WEXITSTATUS(run.status), c.status) << run.output;
        EXPECT_EQ(run.output.find("libpng"), std::string::npos) << run.output;
        const std::string name = std::filesystem::path(c.file).filename().string();
        if (c.status == 0) {
            EXPECT_EQ(occurrences(run.output, name), 1u) << run.output;
        } else {
            EXPECT_TRUE(
                has(run.output, "glombi-brakkus: cannot start: \"" + name + "\" is damaged"))
                << run.output;
            EXPECT_EQ(occurrences(run.output, "cannot start"), 1u) << run.output;
        }
    }
}

TEST(GameAcceptance, ACleanExitLeavesNoOutputDeviceOpen) {
    TempBundle data;
    // The menu's music opens the output device within the first frames.
    const ProgramRun run = runProgram("--headless --frames 60");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("alc_cleanup"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not closed"), std::string::npos) << run.output;
}

}  // namespace
