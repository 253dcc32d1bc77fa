#pragma once

#include <sys/types.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Value.h"
#include "engine/io/ByteBuffer.h"

namespace engine {

/// Turns resource names into full paths through the search folders and their resolution
/// sub-folders, reads whole files, tests for files and folders, and reads and writes property
/// lists. One instance per process, made for the platform by getInstance.
class FileUtils {
public:
    /// The instance, made on first use (the platform's class, defined with it); null when it
    /// cannot be made.
    static FileUtils* getInstance();
    static void destroyInstance();

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    /// The whole file as text, up to its first NUL byte; empty when nothing was read.
    virtual std::string getStringFromFile(const std::string& filename);
    virtual ByteBuffer getDataFromFile(const std::string& filename);
    /// The whole file read with the given fopen mode; null when it cannot be read. The caller
    /// frees the bytes.
    virtual unsigned char* readFileBytes(const std::string& filename, const char* mode,
                                         ssize_t* size);
    /// The bytes of one entry of a zip archive, found by its exact name; the archive path is used
    /// as given. Null (size 0) when the entry cannot be read whole and intact. The caller frees
    /// the bytes.
    virtual unsigned char* readZipEntry(const std::string& zipFilePath, const std::string& filename,
                                        ssize_t* size);

    /// The full path of a resource: absolute names unchanged, others searched (and remembered);
    /// empty when not found.
    virtual std::string resolveFullPath(const std::string& filename);
    /// Reads an alias table ("metadata" with "version" 1, "filenames" name → replacement).
    virtual void loadAliasTable(const std::string& filename);
    virtual void setAliasTable(const ValueMap& aliasTable);
    /// The folder of relativeFile (up to its last "/") followed by the aliased name.
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    virtual void setResolutionOrder(const std::vector<std::string>& resolutionOrder);
    virtual void addResolutionOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getResolutionOrder() const;
    virtual void assignSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    /// The bundle's top folder (with a trailing "/"), which relative search paths are kept under.
    const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }

    /// The folder (with a trailing "/") where the program may write.
    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists: empty containers here; the platform's class reads and writes them.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* data, ssize_t length);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename);
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath);
    /// Creates the folder and every missing folder above it.
    virtual bool makeDirectories(const std::string& dirPath);
    /// Removes the folder named with a trailing "/" and everything inside it.
    virtual bool deleteDirectoryTree(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    /// Renames path + oldname to path + newname (no separator is added).
    virtual bool renameFile(const std::string& path, const std::string& oldname,
                            const std::string& newname);
    /// The size in bytes; 0 for a relative name not found, -1 when the file cannot be examined.
    virtual long getFileSize(const std::string& filepath);

    void addSearchPath(const std::string& path, bool front = false);

protected:
    // The console's "fileutils" report lists the remembered look-ups.
    friend class Console;

    FileUtils();

    virtual bool init();
    virtual std::string resolveAlias(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filePath) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string probePath(const std::string& filename,
                                  const std::string& resolutionDirectory,
                                  const std::string& searchPath);
    virtual std::string joinDirectoryAndFile(const std::string& directory,
                                             const std::string& filename) const;
    virtual std::string searchFullPath(const std::string& filename);

    ByteBuffer readWholeFile(const std::string& filename, bool asText);

    ValueMap _aliasTable;
    std::vector<std::string> _resolutionOrder;
    std::vector<std::string> _searchPaths;
    std::string _defaultResRootPath;
    /// Name as asked → full path found; successful look-ups only, never overwritten.
    std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;
    static bool s_popupNotify;
};

}  // namespace engine
