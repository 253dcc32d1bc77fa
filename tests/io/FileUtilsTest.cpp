/*
 * Tests the FileUtils object returned by getInstance against files written into a TempBundle. It
 * checks how search paths and resolution folders are normalised and combined to turn a name into a
 * full path, and which calls clear the remembered answers. It also covers alias tables, whole-file
 * and zip-entry reads, property-list reading and writing, and the folder, remove, rename and
 * writable-path calls. Each test gets its own bundle through the fixture, while every test reaches
 * the same FileUtils object.
 */
#include "engine/io/FileUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Value.h"
#include "tests/support/TempBundle.h"

namespace engine {
namespace {

// lstat does not follow symbolic links, so a link counts as present even when its target is gone;
// this is used to see what deleteDirectoryTree removed.
bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

class FileUtilsTest : public ::testing::Test {
protected:
    // A new bundle is created for each test, because the fixture is built afresh per test.
    TempBundle bundle;
    // getInstance returns one shared object, so settings changed through files act on it directly.
    FileUtils* files = FileUtils::getInstance();
};

TEST_F(FileUtilsTest, InstanceStartsWithTheRootAndTheEmptyResolution) {
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files, FileUtils::getInstance());
    // Both lists hold just the empty entry, which lets names be found at the root, as root.png
    // shows below.
    EXPECT_EQ(files->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(files->getResolutionOrder(), std::vector<std::string>{""});
}

TEST_F(FileUtilsTest, SearchPathsAndResolutionOrderAreNormalised) {
    using Paths = std::vector<std::string>;
    struct Case {
        Paths given;
        Paths searchPaths;
        Paths resolutionOrder;
    };
    // Each non-empty entry gets a trailing slash unless it already has one, and the empty entry is
    // appended when absent. An empty list becomes just {""}, and an existing "" keeps its place
    // without being added again.
    const Case cases[] = {
        {{"Animations", "/var/x"}, {"Animations/", "/var/x/", ""}, {"Animations/", "/var/x/", ""}},
        {{}, {""}, {""}},
        {{"", "hd"}, {"", "hd/"}, {"", "hd/"}},
        {{"hd/"}, {"hd/", ""}, {"hd/", ""}},
    };
    for (const auto& c : cases) {
        files->assignSearchPaths(c.given);
        EXPECT_EQ(files->getSearchPaths(), c.searchPaths);
        files->setResolutionOrder(c.given);
        EXPECT_EQ(files->getResolutionOrder(), c.resolutionOrder);
    }

    files->assignSearchPaths({"Images"});
    // The true flag puts "Tutorials/" in front. Without the flag "/abs/" goes after the empty
    // entry, so the empty entry is no longer last.
    files->addSearchPath("Tutorials", true);
    files->addSearchPath("/abs");
    EXPECT_EQ(files->getSearchPaths(), (Paths{"Tutorials/", "Images/", "", "/abs/"}));
    files->setResolutionOrder({});
    // After setResolutionOrder({}) leaves {""}, "hdpi/" goes in front and "ldpi/" behind, with its
    // existing slash kept.
    files->addResolutionOrder("hdpi", true);
    files->addResolutionOrder("ldpi/");
    EXPECT_EQ(files->getResolutionOrder(), (Paths{"hdpi/", "", "ldpi/"}));
}

TEST_F(FileUtilsTest, ResolutionFollowsSearchPathsThenResolutionEntries) {
    for (const char* file : {"Tutorials/hdpi/both.png", "Images/hdpi/both.png", "Images/img.png",
                             "img.png", "root.png", "Images/ui/hdpi/btn.png", "Images/ui/btn.png",
                             "Fonts/ui/deep.png", "Images/ui/hdpi/deep.png"}) {
        bundle.writeFile(file, "x");
    }
    // The start-up order: resolution folders in front of the folders, the root last.
    files->assignSearchPaths({"Images"});
    files->addSearchPath("Images/hdpi", true);
    files->addSearchPath("Tutorials/hdpi", true);
    // The search paths are now Tutorials/hdpi/, Images/hdpi/, Images/ and the root, tried in that
    // order. both.png is found under the first, img.png only under Images/, root.png only at the
    // root, and a miss gives the empty string.
    const struct {
        const char* name;
        const char* found;
    } startUp[] = {
        {"both.png", "Tutorials/hdpi/both.png"},
        {"img.png", "Images/img.png"},
        {"root.png", "root.png"},
        {"missing.png", nullptr},
    };
    for (const auto& c : startUp) {
        EXPECT_EQ(files->resolveFullPath(c.name), c.found ? bundle.path(c.found) : "") << c.name;
    }

    // The name's folder goes between the search path and the resolution entry, and each search
    // path tries every resolution entry before the next search path.
    files->assignSearchPaths({"Fonts", "Images"});
    files->setResolutionOrder({"hdpi"});
    // ui/btn.png is tried as Fonts/ui/hdpi/, then Fonts/ui/, then Images/ui/hdpi/, where it is
    // found ahead of Images/ui/btn.png.
    EXPECT_EQ(files->resolveFullPath("ui/btn.png"), bundle.path("Images/ui/hdpi/btn.png"));
    // Fonts/ui/deep.png is reached before Images/ui/hdpi/deep.png, so an earlier search path beats
    // a resolution folder.
    EXPECT_EQ(files->resolveFullPath("ui/deep.png"), bundle.path("Fonts/ui/deep.png"));
}

TEST_F(FileUtilsTest, ResolutionOfEmptyAndAbsoluteNamesSearchesNothing) {
    EXPECT_EQ(files->resolveFullPath(""), "");
    // An absolute name comes back unchanged even when the file is absent, while an empty name
    // gives the empty string.
    EXPECT_EQ(files->resolveFullPath("/no/such/file.png"), "/no/such/file.png");
    // isFileExist looks at the file itself, so the unchanged absolute path still reports false.
    EXPECT_FALSE(files->isFileExist("/no/such/file.png"));
    EXPECT_FALSE(files->isFileExist("missing.png"));
    bundle.writeFile("here.png", "x");
    EXPECT_TRUE(files->isFileExist("here.png"));
    // Both the relative name, found through the search paths, and the full path are accepted.
    EXPECT_TRUE(files->isFileExist(bundle.path("here.png")));
}

TEST_F(FileUtilsTest, CacheKeepsAnswersUntilAPurgingOperation) {
    bundle.writeFile("Images/a.png", "x");
    bundle.writeFile("Tutorials/a.png", "x");
    files->assignSearchPaths({"Images"});

    // A miss is not remembered.
    EXPECT_EQ(files->resolveFullPath("late.png"), "");
    bundle.writeFile("Images/late.png", "x");
    EXPECT_EQ(files->resolveFullPath("late.png"), bundle.path("Images/late.png"));

    // Each call is paired with its name for the failure message. Every one is expected to drop the
    // remembered answer, so that the next lookup sees "Tutorials/" first.
    const std::vector<std::pair<const char*, std::function<void()>>> purges = {
        {"assignSearchPaths",
         [&] {
             files->assignSearchPaths({"Tutorials", "Images"});
         }},
        {"setResolutionOrder", [&] { files->setResolutionOrder({}); }},
        {"setAliasTable", [&] { files->setAliasTable({}); }},
        {"purgeCachedEntries", [&] { files->purgeCachedEntries(); }},
    };
    for (const auto& [name, purge] : purges) {
        // Resets the paths to Images only, so that a.png is remembered as Images/a.png before each
        // purge is tried.
        files->assignSearchPaths({"Images"});
        EXPECT_EQ(files->resolveFullPath("a.png"), bundle.path("Images/a.png"));
        // Adding keeps the old answer.
        files->addSearchPath("Tutorials", true);
        files->addResolutionOrder("hdpi", true);
        EXPECT_EQ(files->resolveFullPath("a.png"), bundle.path("Images/a.png")) << name;
        purge();
        // After the purge the lookup runs again, and Tutorials/, which now comes first, holds the
        // answer.
        EXPECT_EQ(files->resolveFullPath("a.png"), bundle.path("Tutorials/a.png")) << name;
    }
}

TEST_F(FileUtilsTest, AliasesAreRememberedUnderTheNameAsked) {
    bundle.writeFile("new.png", "x");
    // The table maps the asked name to the stored one. Resolving old.png finds new.png, and
    // fullPathFromRelativeFile applies the alias as well, placing new.png in the relative file's
    // folder.
    files->setAliasTable({{"old.png", Value("new.png")}});
    EXPECT_EQ(files->resolveFullPath("old.png"), bundle.path("new.png"));
    EXPECT_EQ(files->fullPathFromRelativeFile("old.png", "sheets/a.plist"), "sheets/new.png");

    // Once the file is gone only the name asked still answers, from memory.
    ASSERT_EQ(remove(bundle.path("new.png").c_str()), 0);
    // The remembered answer is kept under "old.png", so it survives the removal, while "new.png"
    // asked by itself now misses.
    EXPECT_EQ(files->resolveFullPath("old.png"), bundle.path("new.png"));
    EXPECT_EQ(files->resolveFullPath("new.png"), "");
}

TEST_F(FileUtilsTest, FullPathFromRelativeFileTakesTheRelativeFilesFolder) {
    // The relative file's folder, up to and including its last slash, is put before the name. A
    // relative file with no folder leaves the name as it is.
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "sheets/a.plist"), "sheets/b.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "a.plist"), "b.png");
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "/x/y/a.plist"), "/x/y/b.png");
}

TEST_F(FileUtilsTest, AliasTableIsLoadedOnlyFromAVersionOneFile) {
    bundle.writeFile("new.png", "x");
    // Builds a property list whose metadata dict holds the version and whose filenames entry holds
    // the given element.
    auto aliasFile = [](const std::string& version, const std::string& filenames) {
        return "<plist><dict><key>metadata</key><dict><key>version</key><integer>" + version +
               "</integer></dict><key>filenames</key>" + filenames + "</dict></plist>";
    };
    const std::string table = "<dict><key>old.png</key><string>new.png</string></dict>";
    const struct {
        std::string contents;
        bool loaded;
    } cases[] = {
        {aliasFile("2", table), false},
        {aliasFile("1", "<string>new.png</string>"), false},
        {"<plist><dict><key>filenames</key>" + table + "</dict></plist>", false},
        {aliasFile("1", table), true},
    };
    for (const auto& c : cases) {
        // Clearing the table before each load, and the remembered answers after writing, stops an
        // earlier case's table from answering for this one.
        files->setAliasTable({});
        bundle.writeFile("aliases.plist", c.contents);
        files->purgeCachedEntries();
        files->loadAliasTable("aliases.plist");
        EXPECT_EQ(files->resolveFullPath("old.png"), c.loaded ? bundle.path("new.png") : "")
            << c.contents;
    }
}

TEST_F(FileUtilsTest, WholeFileReadsStopAtTheFirstNulInText) {
    // The file holds a NUL between "ab" and "cd".
    bundle.writeFile("nul.txt", std::string("ab\0cd", 5));
    bundle.writeFile("empty.txt", "");
    bundle.makeFolder("folder");

    // The string read stops at the NUL, while the data read keeps all five bytes.
    EXPECT_EQ(files->getStringFromFile("nul.txt"), "ab");
    const ByteBuffer data = files->getDataFromFile("nul.txt");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(std::memcmp(data.getBytes(), "ab\0cd", 5), 0);

    // An empty file, a missing name, a folder and the empty name all give the empty string and a
    // null buffer.
    for (const char* name : {"empty.txt", "missing.txt", "folder", ""}) {
        EXPECT_EQ(files->getStringFromFile(name), "") << name;
        EXPECT_TRUE(files->getDataFromFile(name).isNull()) << name;
    }

    // Starts at -7 so that the checks prove readFileBytes writes the size: 5 on success and 0 on
    // failure.
    ssize_t size = -7;
    unsigned char* bytes = files->readFileBytes("nul.txt", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(bytes, "ab\0cd", 5), 0);
    // The returned block belongs to the caller, who releases it with free.
    free(bytes);
    for (const char* name : {"missing.txt", "folder"}) {
        size = -7;
        EXPECT_EQ(files->readFileBytes(name, "rb", &size), nullptr) << name;
        EXPECT_EQ(size, 0);
    }
}

TEST_F(FileUtilsTest, FileSizeIsZeroForAMissingNameAndMinusOneForAMissingPath) {
    bundle.writeFile("five.bin", "12345");
    // The bare name, resolved through the search paths, and the full path give the same size.
    EXPECT_EQ(files->getFileSize("five.bin"), 5);
    EXPECT_EQ(files->getFileSize(bundle.path("five.bin")), 5);
    // A name that resolves nowhere gives 0, while a full path to a missing file gives -1.
    EXPECT_EQ(files->getFileSize("missing.bin"), 0);
    EXPECT_EQ(files->getFileSize(bundle.scratch() + "/missing.bin"), -1);
}

// Adds helpers that build a small zip archive in memory and write byte strings as archive files in
// the scratch folder.
class ZipEntryTest : public FileUtilsTest {
protected:
    const std::string payload = "zip entry payload, stored as it is";

    /// An archive with one stored entry, so that its bytes can be found and changed.
    std::string makeArchive() {
        const std::string path = bundle.scratch() + "/made.zip";
        // Builds the archive with minizip's writing calls, then reads its bytes back so that tests
        // can copy and damage them.
        zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
        EXPECT_NE(zip, nullptr);
        zip_fileinfo info{};
        EXPECT_EQ(
            zipOpenNewFileInZip(zip, "Hello.txt", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0),
            ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zip, payload.data(), static_cast<unsigned>(payload.size())),
                  ZIP_OK);
        EXPECT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        EXPECT_EQ(zipClose(zip, nullptr), ZIP_OK);
        return bundle.readFile(path);
    }

    std::string archiveAt(const std::string& name, const std::string& bytes) {
        const std::string path = bundle.scratch() + "/" + name;
        bundle.writeFile(path, bytes);
        return path;
    }

    // Writes value as four bytes, least significant first, over the bytes from offset to offset +
    // 3.
    static void patchLittleEndian32(std::string& bytes, size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    }
};

TEST_F(ZipEntryTest, ReadsAnEntryByItsExactName) {
    const std::string archive = archiveAt("good.zip", makeArchive());
    ssize_t size = 0;
    // readZipEntry returns a block and its size; the caller releases the block with free.
    unsigned char* bytes = files->readZipEntry(archive, "Hello.txt", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), size), payload);
    free(bytes);

    // Entry names match case-sensitively. A wrong entry name, an empty archive path or a missing
    // archive gives null and a size of 0.
    for (const auto& [path, entry] : std::vector<std::pair<std::string, std::string>>{
             {archive, "hello.txt"},
             {archive, "Other.txt"},
             {"", "Hello.txt"},
             {bundle.scratch() + "/missing.zip", "Hello.txt"}}) {
        size = -1;
        EXPECT_EQ(files->readZipEntry(path, entry, &size), nullptr) << path << " " << entry;
        EXPECT_EQ(size, 0);
    }
}

TEST_F(ZipEntryTest, DamagedArchivesGiveNull) {
    const std::string good = makeArchive();

    // Keeping only the first half loses the central directory, which sits at the end of a zip
    // file.
    std::string truncated = good.substr(0, good.size() / 2);

    std::string corrupt = good;
    // Flipping one bit in a stored payload byte leaves the structure intact, but the stored CRC-32
    // no longer matches the data.
    corrupt[corrupt.find(payload) + 3] ^= 0x20;

    // The local header says 22, the central directory 24 bytes into their records.
    std::string oversized = good;
    patchLittleEndian32(oversized, oversized.find("PK\x03\x04") + 22, 0x7FFFFFF0u);
    // Both copies of the uncompressed size are set just under 2 GiB, so the entry claims far more
    // bytes than the archive holds.
    patchLittleEndian32(oversized, oversized.find("PK\x01\x02") + 24, 0x7FFFFFF0u);

    const struct {
        const char* name;
        // A reference is enough because the strings above outlive the loop.
        const std::string& bytes;
    } cases[] = {{"truncated.zip", truncated}, {"corrupt.zip", corrupt}, {"big.zip", oversized}};
    for (const auto& c : cases) {
        ssize_t size = -1;
        EXPECT_EQ(files->readZipEntry(archiveAt(c.name, c.bytes), "Hello.txt", &size), nullptr)
            << c.name;
        // The size is reset to 0 on each failure.
        EXPECT_EQ(size, 0) << c.name;
    }
}

// A property list that uses every element kind. The data and date entries (blob and when) are
// expected to be left out, so nine of the eleven keys remain.
constexpr const char* kEveryType = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//x//DTD PLIST 1.0//EN" "PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>text</key><string> spaced &amp; escaped </string>
    <key>empty</key><string/>
    <key>count</key><integer>-42</integer>
    <key>huge</key><integer>9000000000</integer>
    <key>ratio</key><real>0.25</real>
    <key>yes</key><true/>
    <key>no</key><false/>
    <key>blob</key><data>TWFu</data>
    <key>when</key><date>2014-01-01T00:00:00Z</date>
    <key>nested</key><dict><key>inner</key><integer>7</integer></dict>
    <key>list</key><array><string>a</string><data>TWFu</data><real>1.5</real><array/></array>
</dict>
</plist>
)";

TEST_F(FileUtilsTest, PropertyListElementsBecomeValuesByType) {
    bundle.writeFile("every.plist", kEveryType);
    const ValueMap map = files->getValueMapFromFile("every.plist");

    EXPECT_EQ(map.count("blob"), 0u);
    EXPECT_EQ(map.count("when"), 0u);
    ASSERT_EQ(map.size(), 9u);
    // 9000000000 does not fit in an int and reads back as 2147483647. true and false become the
    // integers 1 and 0, and &amp; comes back as a plain ampersand.
    const struct {
        const char* key;
        Value::Type type;
        std::string text;
    } scalars[] = {
        {"text", Value::Type::STRING, " spaced & escaped "},
        {"empty", Value::Type::STRING, ""},
        {"count", Value::Type::INTEGER, "-42"},
        {"huge", Value::Type::INTEGER, "2147483647"},
        {"ratio", Value::Type::DOUBLE, "0.25"},
        {"yes", Value::Type::INTEGER, "1"},
        {"no", Value::Type::INTEGER, "0"},
    };
    for (const auto& s : scalars) {
        ASSERT_EQ(map.count(s.key), 1u) << s.key;
        EXPECT_EQ(map.at(s.key).getType(), s.type) << s.key;
        // A real is compared as a number rather than as text, since its string form is not fixed
        // here.
        if (s.type == Value::Type::DOUBLE) {
            EXPECT_DOUBLE_EQ(map.at(s.key).asDouble(), std::stod(s.text));
        } else {
            EXPECT_EQ(map.at(s.key).asString(), s.text) << s.key;
        }
    }
    const ValueMap& nested = map.at("nested").asValueMap();
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested.at("inner").asInt(), 7);
    // Inside the array the data element is dropped too, so three of the four elements remain and
    // the 1.5 real moves to index 1.
    const ValueVector& list = map.at("list").asValueVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asString(), "a");
    EXPECT_EQ(list[1].getType(), Value::Type::DOUBLE);
    EXPECT_EQ(list[2].getType(), Value::Type::VECTOR);

    const std::string bytes = kEveryType;
    // Parsing the same text from memory gives the same nine entries.
    EXPECT_EQ(files->getValueMapFromData(bytes.data(), bytes.size()).size(), 9u);
}

TEST_F(FileUtilsTest, WrittenPropertyListReadsBackEqual) {
    ValueMap nested{{"inner", Value(7)}, {"list", Value(ValueVector{Value("a"), Value(2.5)})}};
    // Of these ten entries, three (none, byte and intKeys) are expected not to come back, leaving
    // seven. A float comes back as DOUBLE and a bool as INTEGER.
    ValueMap map{
        {"int", Value(-3)},
        {"double", Value(0.1)},
        {"float", Value(0.5f)},
        {"flag", Value(true)},
        {"text", Value("<&> ")},
        {"blank", Value("  ")},
        {"nested", Value(nested)},
        {"none", Value()},
        {"byte", Value(static_cast<unsigned char>(3))},
        {"intKeys", Value(ValueMapIntKey{{1, Value(1)}})},
    };
    const std::string path = bundle.scratch() + "/written.plist";
    ASSERT_TRUE(files->writeToFile(map, path));

    const ValueMap back = files->getValueMapFromFile(path);
    ASSERT_EQ(back.size(), 7u);
    EXPECT_EQ(back.at("int").getType(), Value::Type::INTEGER);
    EXPECT_EQ(back.at("int").asInt(), -3);
    // 0.1 comes back exactly equal, so the writer keeps enough digits for the double to read back
    // the same.
    EXPECT_EQ(back.at("double").asDouble(), 0.1);
    EXPECT_EQ(back.at("float").getType(), Value::Type::DOUBLE);
    EXPECT_EQ(back.at("float").asDouble(), 0.5);
    EXPECT_EQ(back.at("flag").getType(), Value::Type::INTEGER);
    EXPECT_EQ(back.at("flag").asInt(), 1);
    // Markup characters and leading or trailing spaces in strings survive the write and the read.
    EXPECT_EQ(back.at("text").asString(), "<&> ");
    EXPECT_EQ(back.at("blank").asString(), "  ");
    const ValueMap& inner = back.at("nested").asValueMap();
    EXPECT_EQ(inner.at("inner").asInt(), 7);
    ASSERT_EQ(inner.at("list").asValueVector().size(), 2u);
    EXPECT_EQ(inner.at("list").asValueVector()[1].asDouble(), 2.5);

    // A boolean read back is an integer, and is written again as one.
    ASSERT_TRUE(files->writeToFile(back, path));
    EXPECT_NE(bundle.readFile(path).find("<integer>1</integer>"), std::string::npos);
    // Writing into a folder that does not exist fails rather than creating it.
    EXPECT_FALSE(files->writeToFile(map, bundle.scratch() + "/no/such/folder/x.plist"));
}

TEST_F(FileUtilsTest, UnreadablePropertyListsGiveEmptyContainers) {
    // Three hundred nested arrays, which are expected to be refused rather than parsed.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<array>";
    for (int i = 0; i < 300; ++i)
        deep += "</array>";
    const struct {
        const char* what;
        std::string contents;
    } cases[] = {
        {"array on top", "<plist><array><string>a</string></array></plist>"},
        {"malformed XML", "<plist><dict><key>a</key><string>b</dict></plist>"},
        {"key without object", "<plist><dict><key>a</key></dict></plist>"},
        {"object without key", "<plist><dict><string>b</string></dict></plist>"},
        {"integer text", "<plist><dict><key>a</key><integer>12x</integer></dict></plist>"},
        {"empty integer", "<plist><dict><key>a</key><integer/></dict></plist>"},
        {"real text", "<plist><dict><key>a</key><real>one</real></dict></plist>"},
        {"unknown element", "<plist><dict><key>a</key><number>1</number></dict></plist>"},
        {"binary", std::string("bplist00\xd1\x01\x02", 11)},
        {"empty plist", "<plist/>"},
        {"deep nesting", "<plist><dict><key>a</key>" + deep + "</dict></plist>"},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        bundle.writeFile("bad.plist", c.contents);
        EXPECT_TRUE(files->getValueMapFromFile("bad.plist").empty()) << c.what;
        EXPECT_TRUE(files->getValueMapFromData(c.contents.data(), c.contents.size()).empty())
            << c.what;
    }
    // A missing file, or a null pointer with a non-zero length, also gives an empty container.
    EXPECT_TRUE(files->getValueMapFromFile("missing.plist").empty());
    EXPECT_TRUE(files->getValueVectorFromFile("missing.plist").empty());
    EXPECT_TRUE(files->getValueMapFromData(nullptr, 10).empty());

    // getValueVectorFromFile wants an array on top, and true still becomes an INTEGER; a dict on
    // top gives an empty vector.
    bundle.writeFile("list.plist", "<plist><array><integer>1</integer><true/></array></plist>");
    const ValueVector list = files->getValueVectorFromFile("list.plist");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].getType(), Value::Type::INTEGER);
    bundle.writeFile("dict.plist", "<plist><dict/></plist>");
    EXPECT_TRUE(files->getValueVectorFromFile("dict.plist").empty());
}

TEST_F(FileUtilsTest, MakeDirectoriesCreatesEveryMissingLevel) {
    // Three levels, none of which exist yet.
    const std::string nested = bundle.scratch() + "/a/b/c";
    EXPECT_FALSE(files->isDirectoryExist(nested));
    EXPECT_TRUE(files->makeDirectories(nested));
    EXPECT_TRUE(files->isDirectoryExist(nested));
    // A trailing slash is accepted, and calling again on a folder that already exists still
    // succeeds.
    EXPECT_TRUE(files->makeDirectories(nested + "/d/"));
    EXPECT_TRUE(files->isDirectoryExist(nested + "/d"));
    EXPECT_TRUE(files->makeDirectories(nested));

    bundle.writeFile(bundle.scratch() + "/file", "x");
    // A regular file on the path makes creation fail, and the file is not turned into a folder.
    EXPECT_FALSE(files->makeDirectories(bundle.scratch() + "/file/sub"));
    EXPECT_FALSE(files->isDirectoryExist(bundle.scratch() + "/file"));
}

TEST_F(FileUtilsTest, DeleteDirectoryTreeTakesOnlyFolderNamesAndKeepsLinkTargets) {
    const std::string tree = bundle.scratch() + "/t";
    bundle.writeFile(tree + "/sub/deeper/file.txt", "x");
    bundle.writeFile(tree + "/top.txt", "x");
    bundle.writeFile(bundle.scratch() + "/target/keep.txt", "x");
    // A link inside the tree that points to a folder outside it.
    ASSERT_EQ(symlink((bundle.scratch() + "/target").c_str(), (tree + "/sub/link").c_str()), 0);

    // Without a trailing slash the name is refused and nothing is removed.
    EXPECT_FALSE(files->deleteDirectoryTree(tree));
    EXPECT_TRUE(exists(tree + "/top.txt"));

    EXPECT_TRUE(files->deleteDirectoryTree(tree + "/"));
    EXPECT_FALSE(exists(tree));
    // The link is removed but not followed, so the target folder outside the tree keeps its file.
    EXPECT_TRUE(exists(bundle.scratch() + "/target/keep.txt"));

    // The empty name must not stand for the working folder.
    char* previous = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(bundle.scratch().c_str()), 0);
    EXPECT_FALSE(files->deleteDirectoryTree(""));
    EXPECT_TRUE(exists(bundle.scratch() + "/target/keep.txt"));
    // Restores the working folder so that later tests see relative paths as before.
    EXPECT_EQ(chdir(previous), 0);
    free(previous);
}

TEST_F(FileUtilsTest, RemoveAndRenameUseThePathsAsGiven) {
    const std::string folder = bundle.scratch() + "/";
    bundle.writeFile(folder + "old.txt", "x");
    // The folder is given with its trailing slash and joined with each of the two names.
    EXPECT_TRUE(files->renameFile(folder, "old.txt", "new.txt"));
    EXPECT_FALSE(exists(folder + "old.txt"));
    EXPECT_TRUE(files->removeFile(folder + "new.txt"));
    EXPECT_FALSE(exists(folder + "new.txt"));
    // Removing or renaming a file that is already gone reports false.
    EXPECT_FALSE(files->removeFile(folder + "new.txt"));
    EXPECT_FALSE(files->renameFile(folder, "old.txt", "new.txt"));
}

TEST_F(FileUtilsTest, WritablePathIsTheDocumentsFolderUnlessSet) {
    const std::string writable = files->getWritablePath();
    // The default path starts with the bundle's dataHome folder, ends in a slash and already
    // exists. setWritablePath then replaces it as given, even with a folder not created here.
    EXPECT_EQ(writable.rfind(bundle.dataHome() + "/", 0), 0u) << writable;
    EXPECT_EQ(writable.back(), '/');
    EXPECT_TRUE(files->isDirectoryExist(writable));
    files->setWritablePath("/elsewhere/");
    EXPECT_EQ(files->getWritablePath(), "/elsewhere/");
}

}  // namespace
}  // namespace engine
