#include "host/storage/StoreFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/storage/DefaultsStore.h"
#include "host/storage/LeaderboardStore.h"
#include "tests/support/TempBundle.h"
#include "tests/support/UnreadableFile.h"

namespace host {
namespace {

/// What one run of a program saw of its store: the best score it found, and whether its save of
/// a lower one went through.
struct Session {
    std::optional<std::int64_t> best;
    bool saved = false;
};

/// Each store as the program uses it: opened, read, and a lower score saved.
const struct {
    const char* file;
    std::function<Session(const std::string& path)> run;
} kStores[] = {
    {"UserDefaults.plist",
     [](const std::string& path) {
         DefaultsStore store(path);
         Session run{store.integerForKey("best_score")};
         store.setInteger("best_score", 2);
         run.saved = store.synchronize();
         return run;
     }},
    {"Leaderboard.plist",
     [](const std::string& path) {
         const LeaderboardStore::Table table = LeaderboardStore::load(path);
         const auto found = table.find("best_score");
         Session run;
         if (found != table.end()) {
             run.best = found->second;
         }
         run.saved = LeaderboardStore::report(path, "best_score", 2);
         return run;
     }},
};

/// A file both stores read as a best score of 5.
const char kBestOfFive[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
    "<dict><key>best_score</key><integer>5</integer></dict></plist>\n";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

TEST(StoreFile, AFileThatCannotBeReadIsLeftAsItIsAndNeverWrittenOver) {
    namespace fs = std::filesystem;
    const struct {
        const char* name;
        fs::file_type type;
    } cases[] = {
        {"permission denied", fs::file_type::regular},
        {"a folder in its place", fs::file_type::directory},
        // Opening a pipe for reading waits for a writer: the store must not.
        {"a pipe in its place", fs::file_type::fifo},
    };
    for (const auto& c : cases) {
        for (const auto& store : kStores) {
            SCOPED_TRACE(std::string(store.file) + ", " + c.name);
            TempBundle bundle;
            const std::string path = bundle.scratch() + "/" + store.file;
            if (c.type == fs::file_type::regular) {
                bundle.writeFile(path, kBestOfFive);
            } else if (c.type == fs::file_type::directory) {
                bundle.makeFolder(path);
            } else {
                ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
            }

            testing::internal::CaptureStderr();
            Session run;
            {
                std::optional<UnreadableFile> denied;
                if (c.type == fs::file_type::regular) {
                    denied.emplace(path);
                }
                run = store.run(path);
            }
            const std::vector<std::string> lines = linesOf(testing::internal::GetCapturedStderr());

            // The program runs on its defaults, and its save is refused.
            EXPECT_FALSE(run.best);
            EXPECT_FALSE(run.saved);
            // One line when the store is opened and one for the refused save, each naming it.
            EXPECT_EQ(lines.size(), 2u);
            for (const std::string& line : lines) {
                EXPECT_NE(line.find(path), std::string::npos) << line;
            }
            EXPECT_EQ(fs::symlink_status(path).type(), c.type);
            EXPECT_FALSE(fs::exists(path + ".unreadable"));
            if (c.type == fs::file_type::regular) {
                EXPECT_EQ(bundle.readFile(path), kBestOfFive);
                // Once it can be read again, the best score is there.
                EXPECT_EQ(store.run(path).best, 5);
            }
        }
    }
}

TEST(StoreFile, OpeningRemovesTheStoresOwnUnfinishedSavesAndNothingElse) {
    namespace fs = std::filesystem;
    for (const auto& store : kStores) {
        SCOPED_TRACE(store.file);
        TempBundle bundle;
        const std::string folder = bundle.scratch() + "/";
        const std::string path = folder + store.file;
        bundle.writeFile(path, kBestOfFive);
        const std::string unfinished[] = {path + ".AbC123", path + ".x9Y8z7", path + ".000000"};
        for (const std::string& file : unfinished) {
            bundle.writeFile(file, "<plist><dict><key>best_score</key>");
        }
        const std::string neighbours[] = {
            path + ".unreadable",
            path + "X",
            folder + "Other.plist.AbC123",
            path + ".AbC12",
            path + ".AbC1234",
            path + ".AbC-12",
            path + "X.AbC123",
            path + ".AbC1\xc3\xa9",
            folder + "x" + store.file + ".AbC123",
            folder + std::string(store.file).substr(1) + ".AbC123",
            folder + (store.file == std::string("Leaderboard.plist") ? "UserDefaults.plist.AbC123"
                                                                     : "Leaderboard.plist.AbC123"),
        };
        for (const std::string& file : neighbours) {
            bundle.writeFile(file, "kept");
        }
        // Only files are saves: a folder or a link of such a name is someone else's.
        bundle.makeFolder(path + ".Dir123");
        ASSERT_EQ(symlink(path.c_str(), (path + ".Lnk123").c_str()), 0);

        EXPECT_EQ(store.run(path).best, 5);
        for (const std::string& file : unfinished) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
        }
        for (const std::string& file : neighbours) {
            EXPECT_EQ(bundle.readFile(file), "kept") << file;
        }
        EXPECT_TRUE(fs::is_directory(path + ".Dir123"));
        EXPECT_TRUE(fs::is_symlink(path + ".Lnk123"));
        // The save itself went through and left nothing behind.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
            ++files;
        }
        EXPECT_EQ(files, 1 + std::size(neighbours) + 2);
    }
}

}  // namespace
}  // namespace host
