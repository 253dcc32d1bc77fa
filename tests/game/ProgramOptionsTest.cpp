/*
 * Checks parseProgramOptions by feeding it argument lists through a helper that builds argv as a
 * real start would. One test covers a full headless command line and the defaults it leaves. The
 * other walks a table of malformed lines: each must give an Error action whose message starts with
 * the program name and contains the usage text.
 */
#include "game/ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TempBundle.h"

namespace {

// Prepends a program name as argv[0], the same name the error messages below begin with. The c_str
// pointers stay valid for the call because arguments is a by-value copy that lives until return.
ProgramOptions parse(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "glombi-brakkus");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(argument.c_str());
    }
    return parseProgramOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(ProgramOptions, HeadlessRunTakesItsFramesScreenshotsSizeAndTaps) {
    TempBundle bundle;
    const std::string taps = bundle.scratch() + "/taps.txt";
    bundle.writeFile(taps, "tap 3 10 20\n");
    const ProgramOptions options =
        parse({"--headless", "--frames", "30", "--screenshot-dir", "out", "--screenshot-at", "1,30",
               "--size", "320x480", "--taps", taps});
    ASSERT_EQ(options.action, ProgramOptions::Action::Run) << options.error;
    EXPECT_TRUE(options.config.headless);
    EXPECT_EQ(options.config.frames, 30);
    EXPECT_EQ(options.config.screenshotDir, "out");
    EXPECT_EQ(options.config.screenshotFrames, (std::vector<long long>{1, 30}));
    EXPECT_EQ(options.config.windowSize.width, 320);
    EXPECT_EQ(options.config.windowSize.height, 480);
    // The single tap line in the script is expected to produce two touch steps.
    EXPECT_EQ(options.config.touchScript.getSteps().size(), 2u);

    // Without --screenshot-at the last frame is written.
    const ProgramOptions last = parse({"--headless", "--frames", "7", "--screenshot-dir", "out"});
    EXPECT_EQ(last.config.screenshotFrames, std::vector<long long>{7});
    EXPECT_FALSE(parse({}).config.headless);
    EXPECT_EQ(parse({"--help"}).action, ProgramOptions::Action::Help);
    // -1 marks autoplay as off, so 0 is a valid target that stays distinct from it.
    EXPECT_EQ(parse({"--headless"}).autoplayTarget, -1);
    EXPECT_EQ(parse({"--headless", "--autoplay", "10"}).autoplayTarget, 10);
    EXPECT_EQ(parse({"--headless", "--autoplay", "0"}).autoplayTarget, 0);
}

TEST(ProgramOptions, MalformedCommandLinesAreUsageErrors) {
    // Covers --frames and --autoplay without --headless, missing values, and zero, negative,
    // overflowing and non-numeric counts. It also covers an empty directory, empty list entries, a
    // size with no height, a width of 16385, an unreadable taps path and an unknown option.
    const std::vector<std::string> lines[] = {
        {"--frames", "10"},
        {"--headless", "--frames"},
        {"--headless", "--frames", "0"},
        {"--headless", "--frames", "-1"},
        {"--headless", "--frames", "99999999999999999999"},
        {"--headless", "--screenshot-dir", ""},
        {"--headless", "--screenshot-at", "1,,2"},
        {"--headless", "--screenshot-at", "1,"},
        {"--size", "640"},
        {"--size", "16385x10"},
        {"--headless", "--taps", "/nonexistent/taps.txt"},
        {"--bogus"},
        {"--autoplay", "10"},
        {"--headless", "--autoplay"},
        {"--headless", "--autoplay", "-3"},
        {"--headless", "--autoplay", "ten"},
    };
    for (const auto& line : lines) {
        const ProgramOptions options = parse(line);
        EXPECT_EQ(options.action, ProgramOptions::Action::Error) << line[0];
        // rfind at position 0 can only match at the start, so this is a prefix check.
        EXPECT_EQ(options.error.rfind("glombi-brakkus: ", 0), 0u) << options.error;
        EXPECT_NE(options.error.find(kProgramUsage), std::string::npos);
    }
    EXPECT_EQ(parse({"--bogus"}).error,
              std::string("glombi-brakkus: unknown option: --bogus\n") + kProgramUsage);
}

}  // namespace
