/*
 * Builds the per-user folder and file paths from the XDG variables and the home folder, read
 * afresh at each call. Each public function first creates the folder it points into, logging
 * rather than failing when it cannot, and returns the path either way.
 */
#include "host/storage/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "host/app/PlatformLog.h"

namespace host {

namespace {

constexpr const char* kProgramFolder = "glombi-brakkus";

// HOME when it is set and non-empty, or else the account's home from the password database, or
// else /tmp.
std::string homeFolder() {
    const char* home = getenv("HOME");
    if (home && *home) {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "/tmp";
}

/// The XDG variable when it holds an absolute path (relative ones are to be ignored), else the
/// fallback under the home folder.
std::string baseFolder(const char* variable, const char* fallbackUnderHome) {
    const char* value = getenv(variable);
    // Only a value starting with "/" counts; an empty or relative one falls back, so
    // XDG_DATA_HOME=data gives $HOME/.local/share.
    if (value && value[0] == '/') {
        return value;
    }
    return homeFolder() + "/" + fallbackUnderHome;
}

std::string created(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        platformLog("cannot create folder %s: %s", folder.c_str(), error.message().c_str());
    }
    return folder;
}

std::string programDataFolder() {
    return baseFolder("XDG_DATA_HOME", ".local/share") + "/" + kProgramFolder;
}

}  // namespace

std::string documentsFolder() {
    return created(programDataFolder() + "/Documents");
}

std::string cachesFolder() {
    return created(baseFolder("XDG_CACHE_HOME", ".cache") + "/" + kProgramFolder);
}

std::string defaultsStorePath() {
    return created(programDataFolder()) + "/UserDefaults.plist";
}

std::string leaderboardStorePath() {
    return created(programDataFolder()) + "/Leaderboard.plist";
}

}  // namespace host
