/*
 * Exercises the platform service functions against configuration files written into the bundle.
 * These cover the ad unit read from the JSON kit settings, the identifier plist that supplies the
 * leaderboard and store link, player authentication, sharing, and the leaderboard kept on disk.
 * The services fixture writes files, purges the file cache so the next read sees them, and
 * captures standard output. Effects are read back as named calls in the host service journal, with
 * arguments taken from the last matching call. One test relaunches to show that the leaderboard
 * file carries the best score into a new process.
 */
#include "game/PlatformServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/io/FileUtils.h"
#include "game/RootViewController.h"
#include "host/gl/PixelImage.h"
#include "host/storage/Folders.h"
#include "host/storage/LeaderboardStore.h"
#include "tests/game/GameFixture.h"

namespace {

// Holds one achievement, one leaderboard "board.best" and a numeric app id, which the good case
// expects in the store link.
const char kIds[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>Achievements</key>
	<array><string>first.candy</string></array>
	<key>Leaderboards</key>
	<array><string>board.best</string></array>
	<key>appID</key>
	<string>123456789</string>
</dict>
</plist>
)";

/// A property list of one dictionary holding the given entries.
std::string plist(const std::string& entries) {
    // Wraps the entries in the XML header and a root dict, so a case can drop or retype single
    // keys.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

class services : public GameFixture {
protected:
    /// The game launched over the given configuration files (none when empty); the journal then
    /// starts empty, and the player is authenticated when the mode lets them.
    void launchWith(const std::string& ids, const std::string& adConfig = std::string()) {
        // An empty string writes nothing, leaving whatever file the bundle already has.
        if (!ids.empty()) {
            bundle.writeFile("Defaults/ios_ids.plist", ids);
        }
        if (!adConfig.empty()) {
            bundle.writeFile("Defaults/sdkbox_config.json", adConfig);
        }
        launch();
        runFrames(2);
        // The journal is cleared after the two launch frames, so tests see only the calls they
        // cause.
        host::ServiceJournal::shared().clear();
    }

    /// Replaces a configuration file of the running game.
    void write(const std::string& name, const std::string& contents) {
        bundle.writeFile("Defaults/" + name, contents);
        // Without the purge, a cached copy of the old contents could be read.
        engine::FileUtils::getInstance()->purgeCachedEntries();
    }

    static std::vector<host::ServiceCall> calls(const std::string& name) {
        return host::ServiceJournal::shared().callsNamed(name);
    }

    static std::vector<std::string> arguments(const std::string& name) {
        const auto found = calls(name);
        // Returns the arguments of the latest call of that name, or an empty list when none was
        // made.
        return found.empty() ? std::vector<std::string>() : found.back().arguments;
    }

    /// Lines written to standard output by f.
    template <typename F>
    static std::vector<std::string> loggedBy(F f) {
        testing::internal::CaptureStdout();
        f();
        const std::string out = testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Splits the output on newlines; any text after the last newline is dropped.
        for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.push_back(out.substr(start, end - start));
        }
        return lines;
    }

    std::string storeLinkFor(const std::string& id) {
        return "itms://store.example.com/us/app/apple-store/id" + id + "?mt=8";
    }
};

TEST_F(services, TheAdUnitIdIsReadOnlyFromObjectsAndBadSettingsCostOneLogLineAtMost) {
    launchWith(kIds);
    const std::string path = bundle.path("Defaults/sdkbox_config.json");
    // 20000 balanced nested arrays: valid JSON deep enough to test nesting depth.
    const std::string deep = std::string(20000, '[') + std::string(20000, ']');
    const struct {
        const char* name;
        std::string json;
        const char* unit;
        std::string log;
    } cases[] = {
        {"valid", R"({"ios":{"AdMob":{"id":"unit-7"},"Chartboost":{"id":"c"}}})", "unit-7", ""},
        {"no ios", R"({"android":{"AdMob":{"id":"unit-7"}}})", "", ""},
        {"array root", R"([{"ios":{"AdMob":{"id":"unit-7"}}}])", "", ""},
        {"ios not an object", R"({"ios":["AdMob"]})", "", ""},
        {"AdMob not an object", R"({"ios":{"AdMob":"unit-7"}})", "", ""},
        {"numeric id", R"({"ios":{"AdMob":{"id":7}}})", "", ""},
        {"empty", "", "", ""},
        {"deep", deep, "", ""},
        {"deep beside the id", R"({"ios":{"AdMob":{"id":"unit-8","x":)" + deep + "}}}", "unit-8",
         ""},
        {"broken", R"({"ios":)", "",
         "read json file " + path + " failed because of Invalid value."},
        {"unterminated deep", std::string(20000, '['), "",
         "read json file " + path + " failed because of Invalid value."},
        {"not UTF-8", "{\"ios\":{\"AdMob\":{\"id\":\"\xff\xfe\"}}}", "",
         "read json file " + path + " failed because of Invalid encoding in string."},
    };
    // Each case rewrites the file, reloads it and checks the unit id read, at most one log line,
    // and one interstitial.create only when an id was found. Only a string id inside the ad kit's
    // object under "ios" counts. Wrong types, a missing branch or an array root give an empty id
    // silently. Unparsable text logs one line naming the path and the parser's reason. Balanced
    // depth parses, still yielding "unit-8" beside the id, while the unterminated one fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write("sdkbox_config.json", c.json);
        host::ServiceJournal::shared().clear();
        const auto lines = loggedBy([] { loadAdConfig(); });
        EXPECT_EQ(adUnitId(), c.unit);
        EXPECT_EQ(lines,
                  c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
        const auto made = calls("interstitial.create");
        ASSERT_EQ(made.size(), std::string(c.unit).empty() ? 0u : 1u);
        if (!made.empty()) {
            // The created interstitial is told only that a unit id was set, never the id itself.
            EXPECT_EQ(made[0].arguments, (std::vector<std::string>{"unit id set", "delegate"}));
        }
    }
}

TEST_F(services, NoValueOfTheKitsSettingsReachesTheOutputTheLogOrTheJournal) {
    // The marker is placed in every value of the settings, so any value that reaches output shows
    // up in a search.
    const std::string marker = "M4RK3R";
    const std::string config = R"({"ios":{"AdMob":{"id":")" + marker + R"(-unit"},
        "FlurryAnalytics":{"APIKey":")" +
                               marker + R"(-key"},
        "Chartboost":{"id":")" +
                               marker + R"(-id","signature":")" + marker +
                               R"(-signature","ads":{"name":")" + marker + R"(-ad"}}}})";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    launchWith(kIds, config);
    // Calls logged before the explicit init calls are kept and merged with the later ones, so both
    // sets are searched.
    std::vector<host::ServiceCall> journal = host::ServiceJournal::shared().getCalls();
    loadAdConfig();
    initAnalytics();
    initInterstitialAds();
    initGameCenter();
    runFrames(2);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(adUnitId(), marker + "-unit");
    EXPECT_EQ(out.find(marker), std::string::npos) << out;
    EXPECT_EQ(err.find(marker), std::string::npos) << err;
    const auto& later = host::ServiceJournal::shared().getCalls();
    journal.insert(journal.end(), later.begin(), later.end());
    // Analytics must still start, showing that the settings were read even though no value
    // appears.
    EXPECT_FALSE(calls("analytics.sessionStarted").empty());
    for (const host::ServiceCall& call : journal) {
        for (const std::string& argument : call.arguments) {
            EXPECT_EQ(argument.find(marker), std::string::npos) << call.name;
        }
    }
    // The ad kit init reports only which values were present.
    EXPECT_EQ(arguments("ads.init"),
              (std::vector<std::string>{"id present", "signature present", "ads present"}));
}

TEST_F(services, AnIdentifierFileWithoutUsableListsLeavesTheLeaderboardAlone) {
    const struct {
        const char* name;
        std::string file;  // empty: no file
        bool reports;
        std::string identifier;
        std::string link;
    } cases[] = {
        {"good", kIds, true, "board.best", storeLinkFor("123456789")},
        {"missing", "", false, "", ""},
        {"array root", "<plist version=\"1.0\"><array><string>a</string></array></plist>", false,
         "", ""},
        {"no lists", plist("<key>appID</key><string>42</string>\n"), false, "", storeLinkFor("42")},
        {"lists not arrays",
         plist("<key>Leaderboards</key><string>board</string>\n"
               "<key>Achievements</key><dict/>\n<key>appID</key><array/>\n"),
         false, "", ""},
        {"numbers as text",
         plist("<key>Leaderboards</key><array><integer>7</integer></array>\n"
               "<key>Achievements</key><array/>\n<key>appID</key><integer>99</integer>\n"),
         true, "7", storeLinkFor("99")},
        {"an id that is no number",
         plist("<key>Leaderboards</key><array><string>b</string></array>\n"
               "<key>Achievements</key><array/>\n"
               "<key>appID</key><string>1@evil.example/x</string>\n"),
         true, "b", ""},
    };
    launchWith(kIds);
    // Each case rewrites or deletes the identifier file, reinitializes, and checks what the
    // services then do with a score of 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty()) {
            std::remove(bundle.path("Defaults/ios_ids.plist").c_str());
            engine::FileUtils::getInstance()->purgeCachedEntries();
        } else {
            write("ios_ids.plist", c.file);
        }
        const auto lines = loggedBy([] { initGameCenter(); });
        // A usable file logs nothing. One without a usable leaderboard list logs a line.
        EXPECT_EQ(lines.empty(), c.reports) << (lines.empty() ? "" : lines[0]);
        runFrames(1);
        host::ServiceJournal::shared().clear();
        reportScore(5, 0);
        rateApp();
        shareScore(5, "");
        runFrames(1);
        const auto reports = calls("reportScore");
        // A score is reported only when there is a usable leaderboard array. An integer entry is
        // taken as the text "7".
        ASSERT_EQ(reports.size(), c.reports ? 1u : 0u);
        if (c.reports) {
            EXPECT_EQ(reports[0].arguments, (std::vector<std::string>{c.identifier, "5"}));
        }
        const auto opened = calls("openURL");
        // The store link needs an app id that is a number, given as a string or an integer.
        // Otherwise rateApp opens nothing.
        EXPECT_EQ(opened.size(), c.link.empty() ? 0u : 1u);
        // The share text is always sent, followed by the link, or by nothing when there is no
        // link.
        EXPECT_EQ(arguments("share"),
                  std::vector<std::string>{
                      "OMG! I scored 5 points in #GlombiBrakkus! Can you beat me? \n " + c.link});
    }
}

TEST_F(services, TheLeaderboardWaitsForAnAuthenticatedPlayer) {
    const struct {
        const char* name;
        host::AuthenticationMode mode;
        unsigned int index;
        bool reported;
        bool asksAgain;
    } cases[] = {
        {"authenticated", host::AuthenticationMode::Local, 0, true, false},
        {"never", host::AuthenticationMode::Never, 0, false, true},
        {"needs a view", host::AuthenticationMode::NeedsView, 0, false, true},
        {"index 1 of one board", host::AuthenticationMode::Local, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The player is reset and given a mode before each launch, so authentication at launch
        // follows the case.
        host::LocalPlayer::localPlayer().reset();
        host::LocalPlayer::localPlayer().setAuthenticationMode(c.mode);
        launchWith(kIds);
        EXPECT_EQ(host::LocalPlayer::localPlayer().isAuthenticated(),
                  c.mode == host::AuthenticationMode::Local);
        // authenticateLocalPlayer must return true only in Local mode.
        EXPECT_EQ(authenticateLocalPlayer(), c.mode == host::AuthenticationMode::Local);
        host::ServiceJournal::shared().clear();
        // Index 1 names a second board that the file lacks, so neither call goes anywhere and
        // neither asks for sign-in.
        reportScore(12, c.index);
        showLeaderboard(c.index);
        EXPECT_EQ(calls("reportScore").size(), c.reported ? 1u : 0u);
        EXPECT_EQ(calls("presentViewController").size(), c.reported ? 1u : 0u);
        // Each call that found the player signed out asked for them again, and went no further.
        EXPECT_EQ(calls("setAuthenticateHandler").size(), c.asksAgain ? 2u : 0u);
        // The on-disk store gains the board only when the score was reported.
        EXPECT_EQ(host::LeaderboardStore::load(host::leaderboardStorePath()).count("board.best"),
                  c.reported ? 1u : 0u);
        terminate();
        // Deleting the store keeps one case's score from showing up in the next.
        std::remove(host::leaderboardStorePath().c_str());
    }
}

TEST_F(services, TheStoreLinkAndTheShareTextAreAsWrittenWithThePictureWhenItLoads) {
    launchWith(kIds);
    host::PixelImage picture;
    picture.width = 4;
    picture.height = 3;
    // 4 by 3 pixels of 4 bytes each, every byte set to 200.
    picture.rgba.assign(4 * 3 * 4, 200);
    ASSERT_TRUE(host::writePng(picture, bundle.path("candy.png")));

    rateApp();
    EXPECT_EQ(
        arguments("openURL"),
        std::vector<std::string>{"itms://store.example.com/us/app/apple-store/id123456789?mt=8"});

    const std::string text =
        "OMG! I scored 1000 points in #GlombiBrakkus! Can you beat me? \n "
        "itms://store.example.com/us/app/apple-store/id123456789?mt=8";
    shareScore(1000, bundle.path("candy.png"));
    // The loaded picture is passed after the text as its size, "image 4x3".
    EXPECT_EQ(arguments("share"), (std::vector<std::string>{text, "image 4x3"}));
    EXPECT_EQ(arguments("presentViewController"),
              (std::vector<std::string>{"UIActivityViewController", "animated"}));
    // The sheet closes on the next turn, and the next share opens a new one.
    runFrames(1);
    EXPECT_EQ(controller.viewController()->getPresentedViewController(), nullptr);

    const auto lines = loggedBy([&] { shareScore(1000, bundle.path("missing.png")); });
    // A missing picture leaves the share with the text alone.
    EXPECT_EQ(arguments("share"), std::vector<std::string>{text});
    // Besides the sheet's own print-out, one log line names the picture.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("missing.png") != std::string::npos;
                            }),
              1);
}

TEST_F(services, OnAPadTheShareSheetPointsHalfWayAcrossAndAQuarterDown) {
    host::Device::currentDevice().setUserInterfaceIdiom(host::UserInterfaceIdiom::Pad);
    launchWith(kIds);
    shareScore(3, "");
    // The popover anchor is a zero-size rectangle at (320, 240), followed by "15".
    EXPECT_EQ(arguments("presentPopover"), (std::vector<std::string>{"320,240 0x0", "15"}));
    EXPECT_EQ(arguments("share").size(), 1u);
}

TEST_F(services, TheBestScoreStaysInTheLocalLeaderboardAcrossProcesses) {
    launchWith(kIds);
    reportScore(30, 0);
    // The lower, later score does not replace 30, because the store keeps the best.
    reportScore(10, 0);
    runFrames(1);
    // A new process reads the file afresh.
    EXPECT_EQ(host::LeaderboardStore::load(host::leaderboardStorePath()),
              (host::LeaderboardStore::Table{{"board.best", 30}}));
    terminate();
    launchWith(kIds);
    // The new process reads 30 from the file, and the higher 50 replaces it.
    reportScore(50, 0);

    // The leaderboard view shows the table and finishes on the next turn.
    const auto lines = loggedBy([] { showLeaderboard(0); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), "* board.best  50"), lines.end());
    host::ViewController* root = controller.viewController();
    EXPECT_NE(root->getPresentedViewController(), nullptr);
    runFrames(2);
    EXPECT_EQ(root->getPresentedViewController(), nullptr);
    // Closing the view makes exactly one dismissal.
    EXPECT_EQ(calls("dismissViewController").size(), 1u);
}

}  // namespace
