#pragma once

#include <functional>
#include <string>

#include "host/storage/PlistValue.h"

namespace host {

/// Opens the file of a store kept as one property list at path; what names the store in the log
/// lines ("settings", "leaderboard"). The temporaries of saves cut short are removed first. A
/// missing file leaves the store empty. The top object of a file that parses is handed to take,
/// which keeps it or refuses it with the reason in error. A file that was read but does not parse
/// or is refused is set aside as path + ".unreadable" and the store starts empty; a file that
/// cannot be read at all (refused, an input/output error, no regular file) is left exactly as it
/// is. False when the store must never write its file: it could not be read, or could not be set
/// aside; the store then runs on what it holds in memory. Every outcome but a missing or a good
/// file logs one line.
bool openStoreFile(const std::string& path, const char* what,
                   const std::function<bool(PlistValue& root, std::string& error)>& take);

}  // namespace host
