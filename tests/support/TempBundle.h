#pragma once

#include <string>

/// The process's own temporary folder under $TMPDIR (else /tmp): made on first use and removed,
/// with everything in it, when the process ends; the folders of test processes that died
/// without that exit work are removed when the next one makes its own. Empty when it cannot be
/// made.
const std::string& processTemporaryFolder();

/// A temporary resource bundle and per-user folders for one test. While it lives, the bundle
/// root is its "bundle" folder, and XDG_DATA_HOME and XDG_CACHE_HOME point at its "data" and
/// "cache" folders, so nothing touches the real user folders; the file utilities, the user
/// defaults and the settings store start afresh and are dropped again at the end. The folders
/// live under one temporary folder per process (the user defaults keep the path of their legacy
/// file for the whole process), emptied for each bundle and removed at exit; the XDG variables
/// keep pointing there after the bundle. One bundle at a time.
class TempBundle {
public:
    TempBundle();
    ~TempBundle();

    TempBundle(const TempBundle&) = delete;
    TempBundle& operator=(const TempBundle&) = delete;

    /// The absolute bundle root, without a trailing "/".
    const std::string& root() const { return _root; }
    /// The absolute path of a bundle-relative path.
    std::string path(const std::string& relative) const { return _root + "/" + relative; }
    /// A folder outside the bundle for absolute-path tests, without a trailing "/".
    const std::string& scratch() const { return _scratch; }
    const std::string& dataHome() const { return _dataHome; }
    const std::string& cacheHome() const { return _cacheHome; }

    /// Writes the bytes to a bundle-relative file (or an absolute one), making its folders. A
    /// link in its place is replaced by the file, never written through.
    void writeFile(const std::string& relativeOrAbsolute, const std::string& contents) const;
    /// The bytes of a bundle-relative file (or an absolute one); empty when it cannot be read.
    std::string readFile(const std::string& relativeOrAbsolute) const;
    /// Makes a bundle-relative folder (or an absolute one) and the folders above it.
    void makeFolder(const std::string& relativeOrAbsolute) const;

private:
    std::string absolute(const std::string& relativeOrAbsolute) const;

    std::string _root;
    std::string _scratch;
    std::string _dataHome;
    std::string _cacheHome;
};
