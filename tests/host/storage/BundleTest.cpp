/*
 * Checks how the main bundle, rooted at the temporary bundle's folder, resolves a name plus
 * directory to a full path. A path comes back only when the entry exists, with or without a
 * trailing slash on the directory, and for folders as well as files. Subfolders are not searched,
 * and an empty name gives an empty string.
 */
#include "host/storage/Bundle.h"

#include <gtest/gtest.h>

#include "tests/support/TempBundle.h"

namespace host {
namespace {

TEST(Bundle, PathForResourceAnswersOnlyEntriesThatExist) {
    TempBundle bundle;
    bundle.writeFile("top.png", "x");
    bundle.writeFile("Images/hdpi/a.png", "x");
    const Bundle main = Bundle::mainBundle();
    EXPECT_EQ(main.getRoot(), bundle.root());

    const struct {
        const char* file;
        const char* directory;
        std::string expected;
    } cases[] = {
        {"top.png", "", bundle.path("top.png")},
        {"a.png", "Images/hdpi/", bundle.path("Images/hdpi/a.png")},
        {"a.png", "Images/hdpi", bundle.path("Images/hdpi/a.png")},
        {"hdpi", "Images/", bundle.path("Images/hdpi")},
        {"a.png", "Images/", ""},
        {"", "Images/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(main.pathForResource(c.file, c.directory), c.expected) << c.directory << c.file;
    }
}

}  // namespace
}  // namespace host
