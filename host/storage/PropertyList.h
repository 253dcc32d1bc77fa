#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "host/storage/PlistValue.h"

namespace host {

// XML property lists. A file that cannot be read whole by these rules (malformed XML, an unknown
// element, a key without an object, numbers that are not numbers, nesting deeper than the XML
// parser's bound of 100 elements, a binary property list) is unreadable as a whole: the readers
// answer nothing and say why in error.

/// The whole of the regular file at path; false, with the reason in error, when there is none to
/// read (missing, refused, an input/output error, a folder, a pipe or a device in its place).
bool readRegularFile(const std::string& path, std::string& contents, std::string& error);

std::optional<PlistValue> readPropertyListFile(const std::string& path, std::string& error);
std::optional<PlistValue> readPropertyListData(const char* bytes, std::size_t length,
                                               std::string& error);

/// Writes root as an XML property list to path atomically: into a temporary file in the same
/// folder, flushed to the disk, then renamed over path. The old file stays whole on failure.
bool writePropertyListFile(const PlistValue& root, const std::string& path, std::string& error);

/// Removes the temporaries of path's saves that never reached their rename (the program was
/// stopped in between): regular files in path's folder named exactly as writePropertyListFile
/// names them, and nothing else.
void removeStaleTemporaries(const std::string& path);

}  // namespace host
