/*
 * Checks the engine's persistent key-value settings: getters answer the caller's default for
 * missing or null keys, and setters keep values in memory until flush writes them to the host
 * defaults store. The fixture's restart() stands for a new run of the program by dropping the
 * singleton and re-reading the store, so a value seen after it proves it reached the store's file.
 * An older XML file in the caches folder is migrated key by key. Each legacy entry moves into the
 * store the first time it is read, and setting a key drops its legacy entry. A lookup that finds
 * the file emptied deletes it.
 */
#include "engine/io/UserDefault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <string>

#include "host/storage/DefaultsStore.h"
#include "host/storage/Folders.h"
#include "tests/support/TempBundle.h"

namespace engine {
namespace {

// True when stat succeeds on the path. The tests use it to tell whether a flush or migration
// created or removed a file, without reading the file.
bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class UserDefaultTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the two members below call getInstance and
    // cachesFolder.
    TempBundle bundle;
    UserDefault* defaults = UserDefault::getInstance();
    // The legacy XML file the getters migrate from; tests write it through writeLegacy and inspect
    // it through legacyHolds.
    const std::string legacyPath = host::cachesFolder() + "/UserDefault.xml";

    /// What a new run of the program sees: a new instance over the store's file.
    void restart() {
        // The singleton goes before the store is reset, so getInstance builds a fresh instance
        // over a store that re-reads its file. Anything not flushed is lost at this point.
        UserDefault::destroyInstance();
        host::DefaultsStore::resetStandard();
        defaults = UserDefault::getInstance();
    }

    void writeLegacy(const std::string& elements) {
        // Wraps the given elements in the XML declaration and the userDefaultRoot element the
        // legacy reader expects.
        bundle.writeFile(
            legacyPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>" + elements +
                            "</userDefaultRoot>\n");
    }

    bool legacyHolds(const std::string& key) {
        // A substring search for '<' plus the key, not an XML parse. It matches an open tag and a
        // self-closing form such as <empty/>.
        return bundle.readFile(legacyPath).find("<" + key) != std::string::npos;
    }
};

// Nothing is ever set, so flush has nothing to write, and neither the store file nor the legacy
// file may appear.
TEST_F(UserDefaultTest, MissingKeysAnswerTheDefaultsAndWriteNothing) {
    EXPECT_EQ(defaults->getIntegerForKey("never", 7), 7);
    EXPECT_TRUE(defaults->getBoolForKey("never", true));
    EXPECT_EQ(defaults->getFloatForKey("never", 1.5f), 1.5f);
    EXPECT_EQ(defaults->getDoubleForKey("never", 2.5), 2.5);
    EXPECT_EQ(defaults->getStringForKey("never", "dflt"), "dflt");
    ByteBuffer fallback;
    fallback.copyFrom(reinterpret_cast<const unsigned char*>("ab"), 2);
    const ByteBuffer data = defaults->getDataForKey("never", fallback);
    ASSERT_EQ(data.getSize(), 2);
    // The returned buffer holds the same two bytes but has its own storage, not fallback's.
    EXPECT_NE(data.getBytes(), fallback.getBytes());
    defaults->flush();
    EXPECT_FALSE(exists(host::defaultsStorePath()));
    EXPECT_FALSE(exists(legacyPath));
}

TEST_F(UserDefaultTest, ValuesOutliveARestartOnlyAfterFlush) {
    defaults->setIntegerForKey("best_score", 12);
    EXPECT_EQ(defaults->getIntegerForKey("best_score"), 12);
    // The value was never flushed, so the new instance answers the default -1.
    restart();
    EXPECT_EQ(defaults->getIntegerForKey("best_score", -1), -1);

    // Three bytes with a NUL in the middle, so the data path must keep the length rather than stop
    // at the first zero byte.
    const std::string bytes("M\0n", 3);
    ByteBuffer data;
    data.copyFrom(reinterpret_cast<const unsigned char*>(bytes.data()), 3);
    defaults->setIntegerForKey("best_score", 12);
    defaults->setBoolForKey("sound", true);
    defaults->setFloatForKey("effectsVolume", 0.4f);
    defaults->setDoubleForKey("ratio", 0.1);
    // Spaces and the XML-special characters <, & and > check that a string round-trips exactly
    // through the store.
    defaults->setStringForKey("name", " <&> ");
    defaults->setDataForKey("blob", data);
    defaults->flush();
    restart();

    EXPECT_EQ(defaults->getIntegerForKey("best_score"), 12);
    EXPECT_TRUE(defaults->getBoolForKey("sound"));
    EXPECT_EQ(defaults->getFloatForKey("effectsVolume"), 0.4f);
    EXPECT_EQ(defaults->getDoubleForKey("ratio"), 0.1);
    EXPECT_EQ(defaults->getStringForKey("name"), " <&> ");
    const ByteBuffer back = defaults->getDataForKey("blob");
    ASSERT_EQ(back.getSize(), 3);
    EXPECT_EQ(std::memcmp(back.getBytes(), bytes.data(), 3), 0);
}

TEST_F(UserDefaultTest, LegacyValuesMoveIntoTheStoreOnFirstRead) {
    writeLegacy(
        "<best_score>42</best_score><flag>TRUE</flag><on>true</on><volume>0.4</volume>"
        "<ratio>2.5</ratio><name>a name</name><blob>TWFu</blob><big>99999999999</big>");

    EXPECT_EQ(defaults->getIntegerForKey("best_score"), 42);
    // The upper-case "TRUE" reads as false, and the default true is ignored because the key
    // exists. Only the lower-case spelling below counts as true.
    EXPECT_FALSE(defaults->getBoolForKey("flag", true));
    EXPECT_TRUE(defaults->getBoolForKey("on"));
    EXPECT_EQ(defaults->getFloatForKey("volume"), 0.4f);
    EXPECT_EQ(defaults->getDoubleForKey("ratio"), 2.5);
    EXPECT_EQ(defaults->getStringForKey("name"), "a name");
    // The legacy blob is base64 text, and it must come back as exactly the three bytes compared
    // below.
    const ByteBuffer blob = defaults->getDataForKey("blob");
    ASSERT_EQ(blob.getSize(), 3);
    EXPECT_EQ(std::memcmp(blob.getBytes(), "Man", 3), 0);
    // 99999999999 does not fit in an int, and the migrated value is clamped to INT_MAX.
    EXPECT_EQ(defaults->getIntegerForKey("big"), INT_MAX);

    // Every key read above must now be gone from the XML.
    for (const char* key : {"best_score", "flag", "on", "volume", "ratio", "name", "blob", "big"}) {
        EXPECT_FALSE(legacyHolds(key)) << key;
    }
    // Moved values were flushed: a new run reads them from the store.
    restart();
    EXPECT_EQ(defaults->getIntegerForKey("best_score"), 42);
    EXPECT_FALSE(defaults->getBoolForKey("flag", true));
    EXPECT_EQ(defaults->getFloatForKey("volume"), 0.4f);
    EXPECT_EQ(defaults->getStringForKey("name"), "a name");
    EXPECT_EQ(defaults->getDataForKey("blob").getSize(), 3);
}

TEST_F(UserDefaultTest, LegacyDataThatDoesNotDecodeStaysInTheFile) {
    writeLegacy("<blob>T=</blob>");
    ByteBuffer fallback;
    fallback.copyFrom(reinterpret_cast<const unsigned char*>("d"), 1);
    // A blob that does not decode answers the one-byte fallback and is left in the file rather
    // than moved.
    EXPECT_EQ(defaults->getDataForKey("blob", fallback).getSize(), 1);
    EXPECT_TRUE(legacyHolds("blob"));
}

TEST_F(UserDefaultTest, LegacyFileIsDeletedByTheLookUpAfterTheLastMove) {
    writeLegacy("<best_score>42</best_score><empty/>");
    // A key with no text answers the default, yet it is still removed from the file.
    EXPECT_EQ(defaults->getIntegerForKey("empty", 5), 5);
    EXPECT_FALSE(legacyHolds("empty"));
    EXPECT_EQ(defaults->getIntegerForKey("best_score"), 42);
    // Moving best_score leaves the file empty but still present. The following lookup finds it
    // empty and deletes it.
    EXPECT_TRUE(exists(legacyPath));
    EXPECT_EQ(defaults->getIntegerForKey("best_score"), 42);
    EXPECT_FALSE(exists(legacyPath));
}

TEST_F(UserDefaultTest, SetterRemovesTheKeyFromTheLegacyFile) {
    writeLegacy("<best_score>42</best_score><score>3</score>");
    // Setting a key drops its legacy entry, so the old 42 cannot be migrated over the new 5. The
    // other key stays in the file.
    defaults->setIntegerForKey("best_score", 5);
    EXPECT_FALSE(legacyHolds("best_score"));
    EXPECT_TRUE(legacyHolds("score"));
    EXPECT_EQ(defaults->getIntegerForKey("best_score"), 5);
}

TEST_F(UserDefaultTest, UnreadableLegacyFileLeavesTheStoreAnswering) {
    defaults->setIntegerForKey("best_score", 9);
    const struct {
        const char* contents;
        const char* logLine;
    } cases[] = {
        {"", "can not read xml file"},
        {"not xml at all", "read root node error"},
        {"<root><best_score>1</best_score>", "read root node error"},
    };
    // In each case the store's 9 still answers, the failure is logged to stderr, and the file
    // stays byte for byte as written.
    for (const auto& c : cases) {
        bundle.writeFile(legacyPath, c.contents);
        testing::internal::CaptureStderr();
        EXPECT_EQ(defaults->getIntegerForKey("best_score"), 9) << c.contents;
        EXPECT_NE(testing::internal::GetCapturedStderr().find(c.logLine), std::string::npos)
            << c.contents;
        EXPECT_EQ(bundle.readFile(legacyPath), c.contents);
    }
}

TEST_F(UserDefaultTest, NullKeyAnswersTheDefaultAndStoresNothing) {
    writeLegacy("<best_score>42</best_score>");
    // Setters given a null key are ignored, and getters given one answer their default.
    defaults->setIntegerForKey(nullptr, 3);
    defaults->setStringForKey(nullptr, "x");
    defaults->setDataForKey(nullptr, ByteBuffer());
    EXPECT_EQ(defaults->getIntegerForKey(nullptr, 4), 4);
    EXPECT_EQ(defaults->getStringForKey(nullptr, "d"), "d");
    EXPECT_TRUE(defaults->getDataForKey(nullptr).isNull());
    defaults->flush();
    // No store file after flush shows that the null-key setters wrote nothing. The legacy key
    // stays because no lookup of it took place.
    EXPECT_FALSE(exists(host::defaultsStorePath()));
    EXPECT_TRUE(legacyHolds("best_score"));
}

}  // namespace
}  // namespace engine
