/*
 * Tests the key-value store kept in a property list file. It checks which typed getters answer for
 * which stored kinds, and that changes reach the file only through synchronize(). An unreadable
 * file must be moved aside to path.unreadable and left alone afterwards. Every string key and
 * value must survive a write and reread byte for byte.
 */
#include "host/storage/DefaultsStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "tests/support/TempBundle.h"

namespace host {
namespace {

TEST(DefaultsStore, NumbersAnswerEveryNumericGetterAndOnlyThose) {
    TempBundle bundle;
    DefaultsStore store(bundle.scratch() + "/store.plist");
    store.setDouble("half", 0.75);
    store.setDouble("negative", -2.9);
    store.setDouble("huge", 1e300);
    store.setDouble("nan", std::nan(""));
    store.setBool("flag", true);
    store.setInteger("count", 3);
    store.setString("text", "3");
    store.setData("bytes", {1});

    // Every stored number or boolean answers all three numeric getters. 0.75 gives 0 and -2.9
    // gives -2, so integers are cut toward zero; 1e300 clamps to the int64 maximum, NaN gives 0
    // and true gives 1. Each of these reads as true.
    const struct {
        const char* key;
        std::optional<bool> boolean;
        std::optional<std::int64_t> integer;
    } cases[] = {
        {"half", true, 0},
        {"negative", true, -2},
        {"huge", true, std::numeric_limits<std::int64_t>::max()},
        {"nan", true, 0},
        {"flag", true, 1},
        {"count", true, 3},
        {"text", std::nullopt, std::nullopt},
        {"bytes", std::nullopt, std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.boolForKey(c.key), c.boolean) << c.key;
        EXPECT_EQ(store.integerForKey(c.key), c.integer) << c.key;
        // doubleForKey answers for exactly the keys that integerForKey does.
        EXPECT_EQ(store.doubleForKey(c.key).has_value(), c.integer.has_value()) << c.key;
    }
    EXPECT_EQ(store.doubleForKey("count"), 3.0);
    EXPECT_EQ(store.stringForKey("text"), "3");
    // Numbers are not turned into text, and text is not turned into data.
    EXPECT_FALSE(store.stringForKey("count"));
    EXPECT_FALSE(store.dataForKey("text"));
}

TEST(DefaultsStore, FileHoldsOnlyWhatWasSynchronized) {
    TempBundle bundle;
    const std::string path = bundle.scratch() + "/store.plist";
    DefaultsStore first(path);
    first.setInteger("best_score", 12);
    // A fresh store on the same path reads only the file, so the value that has not been
    // synchronized is not there yet.
    EXPECT_FALSE(DefaultsStore(path).integerForKey("best_score"));
    EXPECT_TRUE(first.synchronize());
    EXPECT_EQ(DefaultsStore(path).integerForKey("best_score"), 12);
}

TEST(DefaultsStore, UnreadableFileIsMovedAsideAndNeverOverwritten) {
    TempBundle bundle;
    const std::string path = bundle.scratch() + "/store.plist";
    // A key with no value, and an array root instead of a dictionary.
    for (const char* contents : {"<plist><dict><key>a</key></dict>", "<plist><array/></plist>"}) {
        bundle.writeFile(path, contents);
        DefaultsStore store(path);
        EXPECT_FALSE(store.integerForKey("a"));
        EXPECT_EQ(bundle.readFile(path + ".unreadable"), contents);
        store.setInteger("a", 1);
        EXPECT_TRUE(store.synchronize());
        EXPECT_EQ(DefaultsStore(path).integerForKey("a"), 1);
        // Synchronizing writes a new store file but leaves the copy set aside untouched.
        EXPECT_EQ(bundle.readFile(path + ".unreadable"), contents);
    }
}

TEST(DefaultsStore, EveryStringAndKeyComesBackByteForByteAfterARestart) {
    TempBundle bundle;
    const std::string path = bundle.scratch() + "/store.plist";
    std::string controls;
    // Every control byte from 1 to 31; the loop starts at 1, so byte 0 is not included.
    for (char c = 1; c < 0x20; ++c) {
        controls += c;
    }
    // Lone carriage returns, CR-LF pairs, surrounding blanks, markup characters and bytes above
    // ASCII are used as keys and values. Any trimming or line-ending change in the file format
    // would therefore show.
    const std::pair<std::string, std::string> entries[] = {
        {"lines", "a\r\nb\rc"},
        {"\r", "carriage return as the whole key"},
        {"\r\n", "\r"},
        {" \r ", " \n\r\t "},
        {"blanks", " \n\t "},
        {"controls", controls},
        {"markup", "<a> & ]]> &amp; &#13;"},
        {"bytes above ASCII", "\x7f\x80\xc3\xa9\xff"},
        {"ends", "\r\n"},
    };
    {
        DefaultsStore store(path);
        for (const auto& [key, value] : entries) {
            store.setString(key, value);
        }
        ASSERT_TRUE(store.synchronize());
    }
    DefaultsStore reread(path);
    for (const auto& [key, value] : entries) {
        EXPECT_EQ(reread.stringForKey(key), value) << "key of " << key.size() << " bytes";
    }
    // No "\n" key turns up, so the "\r" keys were not turned into line feeds.
    EXPECT_FALSE(reread.stringForKey("\n"));
}

}  // namespace
}  // namespace host
