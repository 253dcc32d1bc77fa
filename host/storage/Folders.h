#pragma once

#include <string>

namespace host {

// The program's per-user folders, under the XDG data and cache folders of the user
// (XDG_DATA_HOME, else ~/.local/share; XDG_CACHE_HOME, else ~/.cache), read at each call so that
// a test can point them elsewhere. Each folder is created on demand; the paths carry no trailing
// "/".

/// Where the program keeps the user's documents.
std::string documentsFolder();
/// Where the program keeps files that can be made again.
std::string cachesFolder();
/// The file of the settings store.
std::string defaultsStorePath();
/// The file of the local leaderboard: the best score reported per leaderboard.
std::string leaderboardStorePath();

}  // namespace host
