/*
 * Finds and reads resource files. One shared instance keeps search paths, an order of resolution
 * folders, an alias table and a cache from requested names to full paths. resolveFullPath maps a
 * name through the alias table and tries every search path with every resolution folder, caching
 * the first file found; setting search paths, resolution order or aliases empties the cache. The
 * readers open the resolved path, refuse non-regular files and read into malloc'd blocks, either
 * held by a ByteBuffer or returned raw for the caller to free. init has to run first to seed the
 * root search path and the empty resolution entry.
 */
#include "engine/io/FileUtils.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"

namespace engine {

// Deleted and nulled by destroyInstance.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;
// Static, so setPopupNotify affects every instance.
bool FileUtils::s_popupNotify = true;

namespace {

/// The size of an opened regular file, or -1 (logged) when it is no regular file or its size
/// cannot be told: a folder opens like a file here, and its "size" must not become a buffer.
long regularFileSize(FILE* file, const std::string& path) {
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        logMessage("FileUtils: %s is not a regular file", path.c_str());
        return -1;
    }
    long size = -1;
    // The size is found by seeking to the end, and the position is put back at the start so that
    // fread begins at the first byte; a failure of either step gives -1.
    if (fseek(file, 0, SEEK_END) == 0) {
        size = ftell(file);
    }
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0) {
        logMessage("FileUtils: cannot tell the size of %s", path.c_str());
        return -1;
    }
    return size;
}

// An empty string stays empty, so "" remains the entry for no extra folder.
void appendSlashIfMissing(std::string& path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
}

/// Reads the zip archive's current entry whole. The buffer grows with the bytes that arrive, up
/// to the declared size, so that a declared size the data does not back allocates nothing.
unsigned char* readCurrentZipEntry(unzFile zip, const std::string& zipFilePath,
                                   const std::string& filename, ssize_t& size) {
    // The 1 asks minizip for a case-sensitive name match.
    if (unzLocateFile(zip, filename.c_str(), 1) != UNZ_OK) {
        return nullptr;
    }
    unz_file_info info;
    // Only filled by the info call; the name is not used afterward.
    char entryName[260];
    if (unzGetCurrentFileInfo(zip, &info, entryName, sizeof entryName, nullptr, 0, nullptr, 0) !=
            UNZ_OK ||
        unzOpenCurrentFile(zip) != UNZ_OK) {
        return nullptr;
    }
    const size_t declared = info.uncompressed_size;
    constexpr size_t kFirstCapacity = 1 << 20;
    constexpr unsigned int kLargestRead = 1u << 30;
    // The buffer starts at most 1 MiB and doubles, capped at the declared size; e.g. a 3 MiB entry
    // goes 1, 2, then 3 MiB. At least 1 byte is allocated, so an empty entry skips the loop and
    // returns a 1-byte block with size 0.
    size_t capacity = std::min(declared, kFirstCapacity);
    auto* bytes = static_cast<unsigned char*>(malloc(std::max<size_t>(capacity, 1)));
    const char* failure = bytes ? nullptr : "out of memory";
    size_t received = 0;
    while (!failure && received < declared) {
        if (received == capacity) {
            capacity = std::min(declared, capacity * 2);
            auto* grown = static_cast<unsigned char*>(realloc(bytes, capacity));
            if (!grown) {
                failure = "out of memory";
                break;
            }
            bytes = grown;
        }
        // A read never asks for more than the room left or 1 GiB, so the count fits the unsigned
        // int parameter.
        const auto wanted =
            static_cast<unsigned int>(std::min<size_t>(capacity - received, kLargestRead));
        const int count = unzReadCurrentFile(zip, bytes + received, wanted);
        if (count < 0) {
            failure = "the data cannot be read";
        } else if (count == 0) {
            // A read of 0 bytes before the declared size is reached means the data stopped early.
            failure = "the entry is shorter than it says";
        } else {
            received += static_cast<size_t>(count);
        }
    }
    // Closing checks the checksum once the whole entry has been read.
    if (unzCloseCurrentFile(zip) == UNZ_CRCERROR && !failure) {
        failure = "the checksum does not match";
    }
    if (failure) {
        logMessage("FileUtils: cannot read %s from %s: %s", filename.c_str(), zipFilePath.c_str(),
                   failure);
        free(bytes);
        return nullptr;
    }
    // Without a failure, the bytes received equal the declared size.
    size = static_cast<ssize_t>(declared);
    return bytes;
}

// Callback for nftw; with FTW_DEPTH, each folder's contents are visited before the folder itself,
// so remove meets only empty folders. Returning -1 stops the walk.
int removeTreeEntry(const char* path, const struct stat*, int, struct FTW*) {
    if (remove(path) != 0) {
        logMessage("Fail to remove: %s ", path);
        return -1;
    }
    return 0;
}

}  // namespace

void FileUtils::destroyInstance() {
    // Nulling the pointer keeps a second call from deleting it again.
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

bool FileUtils::init() {
    // Seeds the root as a search path and "" as the resolution folder, so names are also probed
    // right under the root; the root is whatever _defaultResRootPath holds at this point.
    _searchPaths.push_back(_defaultResRootPath);
    _resolutionOrder.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries() {
    _fullPathCache.clear();
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    const ByteBuffer data = readWholeFile(filename, true);
    if (data.isNull()) {
        return std::string();
    }
    const char* text = reinterpret_cast<const char*>(data.getBytes());
    // The text block ends in a NUL, and strnlen stops at the first NUL, so text holding a NUL byte
    // is cut there.
    return std::string(text, strnlen(text, static_cast<size_t>(data.getSize())));
}

ByteBuffer FileUtils::getDataFromFile(const std::string& filename) {
    return readWholeFile(filename, false);
}

ByteBuffer FileUtils::readWholeFile(const std::string& filename, bool asText) {
    if (filename.empty()) {
        // An empty name gives a copy of the shared empty buffer.
        return ByteBuffer::Null;
    }
    const std::string fullPath = resolveFullPath(filename);
    FILE* file = fopen(fullPath.c_str(), asText ? "rt" : "rb");
    if (!file) {
        return ByteBuffer();
    }
    ByteBuffer result;
    const long size = regularFileSize(file, fullPath);
    // An empty, non-regular or unsizable file gives an empty buffer. Text gets one more byte for
    // the NUL, which is placed after the bytes actually read; a read of 0 bytes makes takeBytes
    // free the block.
    if (size > 0) {
        const size_t capacity = static_cast<size_t>(size) + (asText ? 1 : 0);
        auto* bytes = static_cast<unsigned char*>(malloc(capacity));
        if (!bytes) {
            logMessage("FileUtils: no memory to read %s", fullPath.c_str());
        } else {
            const size_t count = fread(bytes, 1, static_cast<size_t>(size), file);
            if (asText) {
                bytes[count] = '\0';
            }
            result.takeBytes(bytes, static_cast<ssize_t>(count));
        }
    }
    fclose(file);
    return result;
}

// Unlike readWholeFile, an empty file still gives a block, and `*size` is the count actually read;
// the caller frees the block with free.
unsigned char* FileUtils::readFileBytes(const std::string& filename, const char* mode,
                                        ssize_t* size) {
    if (size) {
        *size = 0;
    }
    if (filename.empty() || !mode) {
        return nullptr;
    }
    const std::string fullPath = resolveFullPath(filename);
    FILE* file = fopen(fullPath.c_str(), mode);
    if (!file) {
        return nullptr;
    }
    const long fileSize = regularFileSize(file, fullPath);
    unsigned char* bytes = nullptr;
    if (fileSize >= 0) {
        // One byte at least, so that an empty file still answers a block the caller frees.
        bytes =
            static_cast<unsigned char*>(malloc(std::max<size_t>(static_cast<size_t>(fileSize), 1)));
        if (!bytes) {
            logMessage("FileUtils: no memory to read %s", fullPath.c_str());
        } else {
            const size_t count = fread(bytes, 1, static_cast<size_t>(fileSize), file);
            if (size) {
                *size = static_cast<ssize_t>(count);
            }
        }
    }
    fclose(file);
    return bytes;
}

// Each call opens and closes the archive; `*size` stays 0 unless the entry was read.
unsigned char* FileUtils::readZipEntry(const std::string& zipFilePath, const std::string& filename,
                                       ssize_t* size) {
    if (size) {
        *size = 0;
    }
    if (zipFilePath.empty()) {
        return nullptr;
    }
    unzFile zip = unzOpen(zipFilePath.c_str());
    if (!zip) {
        return nullptr;
    }
    ssize_t entrySize = 0;
    unsigned char* bytes = readCurrentZipEntry(zip, zipFilePath, filename, entrySize);
    unzClose(zip);
    if (size) {
        *size = entrySize;
    }
    return bytes;
}

// Lookup order: absolute names as given, then the cache, keyed by the requested name rather than
// the aliased one, then every resolution folder within each search path in turn. E.g. search path
// "/r/", order {"hd/", ""} and "img/a.png" probe "/r/img/hd/a.png", then "/r/img/a.png". Misses
// are not cached, so each repeat probes again.
std::string FileUtils::resolveFullPath(const std::string& filename) {
    if (filename.empty()) {
        return std::string();
    }
    // Absolute names touch no shared state: the texture loader thread resolves them too.
    if (isAbsolutePath(filename)) {
        return filename;
    }
    const auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) {
        return cached->second;
    }
    const std::string aliased = resolveAlias(filename);
    for (const auto& searchPath : _searchPaths) {
        for (const auto& resolution : _resolutionOrder) {
            std::string fullPath = probePath(aliased, resolution, searchPath);
            if (!fullPath.empty()) {
                _fullPathCache.emplace(filename, fullPath);
                return fullPath;
            }
        }
    }
    return std::string();
}

// Only a dictionary whose "metadata" map holds "version" as the integer 1, and whose "filenames"
// is a map, replaces the alias table; anything else leaves it as it was.
void FileUtils::loadAliasTable(const std::string& filename) {
    const std::string fullPath = resolveFullPath(filename);
    if (fullPath.empty()) {
        return;
    }
    const ValueMap dict = getValueMapFromFile(fullPath);
    const auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) {
        return;
    }
    const ValueMap& meta = metadata->second.asValueMap();
    const auto version = meta.find("version");
    if (version == meta.end() || version->second.getType() != Value::Type::INTEGER ||
        version->second.asInt() != 1) {
        return;
    }
    const auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) {
        return;
    }
    setAliasTable(filenames->second.asValueMap());
}

void FileUtils::setAliasTable(const ValueMap& aliasTable) {
    // Cached paths were found with the old aliases.
    purgeCachedEntries();
    _aliasTable = aliasTable;
}

// The folder keeps its trailing slash, and nothing is checked on disk; e.g. "b.png" beside
// "ui/menu.plist" gives "ui/b.png", after aliasing.
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) {
    const size_t slash = relativeFile.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return folder + resolveAlias(filename);
}

void FileUtils::setResolutionOrder(const std::vector<std::string>& resolutionOrder) {
    purgeCachedEntries();
    _resolutionOrder.clear();
    bool hasEmpty = false;
    // Each entry is taken by value, so the slash goes onto the copy; if no entry was empty, "" is
    // added last so the plain folder is still probed.
    for (std::string entry : resolutionOrder) {
        hasEmpty = hasEmpty || entry.empty();
        appendSlashIfMissing(entry);
        _resolutionOrder.push_back(entry);
    }
    if (!hasEmpty) {
        _resolutionOrder.push_back("");
    }
}

// The cache is left as it is, and an entry that is already listed is added again.
void FileUtils::addResolutionOrder(const std::string& order, bool front) {
    std::string entry = order;
    appendSlashIfMissing(entry);
    if (front) {
        _resolutionOrder.insert(_resolutionOrder.begin(), entry);
    } else {
        _resolutionOrder.push_back(entry);
    }
}

const std::vector<std::string>& FileUtils::getResolutionOrder() const {
    return _resolutionOrder;
}

void FileUtils::assignSearchPaths(const std::vector<std::string>& searchPaths) {
    purgeCachedEntries();
    _searchPaths.clear();
    bool hasRoot = false;
    for (const auto& entry : searchPaths) {
        // Relative entries are placed under the root; the root check compares after the slash has
        // been added.
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        appendSlashIfMissing(path);
        hasRoot = hasRoot || path == _defaultResRootPath;
        _searchPaths.push_back(path);
    }
    // The root is always searched, last unless the caller placed it.
    if (!hasRoot) {
        _searchPaths.push_back(_defaultResRootPath);
    }
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    // Unlike assignSearchPaths, the cache is kept and the root is not checked.
    std::string entry = isAbsolutePath(path) ? path : _defaultResRootPath + path;
    appendSlashIfMissing(entry);
    if (front) {
        _searchPaths.insert(_searchPaths.begin(), entry);
    } else {
        _searchPaths.push_back(entry);
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return _searchPaths;
}

void FileUtils::setWritablePath(const std::string& writablePath) {
    _writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify) {
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() const {
    return s_popupNotify;
}

// This definition returns an empty map whatever the file.
ValueMap FileUtils::getValueMapFromFile(const std::string&) {
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char*, ssize_t) {
    return ValueMap();
}

bool FileUtils::writeToFile(const ValueMap&, const std::string&) {
    return false;
}

ValueVector FileUtils::getValueVectorFromFile(const std::string&) {
    return ValueVector();
}

// Relative names go through searchFullPath, which fills the cache when found.
bool FileUtils::isFileExist(const std::string& filename) {
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename);
    }
    return !searchFullPath(filename).empty();
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) {
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    const auto cached = _fullPathCache.find(dirPath);
    if (cached != _fullPathCache.end()) {
        return isDirectoryExistInternal(cached->second);
    }
    for (const auto& searchPath : _searchPaths) {
        for (const auto& resolution : _resolutionOrder) {
            // The resolution folder follows the whole directory name, e.g. "/r/" + "ui/" + "hd/"
            // gives "/r/ui/hd/". Hits land in the same cache that file lookups use.
            const std::string candidate = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(candidate)) {
                _fullPathCache.emplace(dirPath, candidate);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::makeDirectories(const std::string& dirPath) {
    // The check resolves relative names through the search paths, while the folders below are
    // created relative to the working folder.
    if (isDirectoryExist(dirPath)) {
        return true;
    }
    // Each component keeps its separator, so joining them again gives back the path's prefixes.
    std::vector<std::string> components;
    size_t start = 0;
    for (size_t found = dirPath.find_first_of("/\\"); found != std::string::npos;
         found = dirPath.find_first_of("/\\", start)) {
        components.push_back(dirPath.substr(start, found - start + 1));
        start = found + 1;
    }
    if (start < dirPath.size()) {
        components.push_back(dirPath.substr(start));
    }
    std::string prefix;
    for (const auto& component : components) {
        prefix += component;
        DIR* dir = opendir(prefix.c_str());
        if (dir) {
            closedir(dir);
        } else if (mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

bool FileUtils::deleteDirectoryTree(const std::string& dirPath) {
    // Only a name that says it is a folder is taken, and never the empty one, which would stand
    // for the working folder.
    if (dirPath.empty() || dirPath.back() != '/') {
        return false;
    }
    // Up to 64 file descriptors are kept open; FTW_PHYS does not follow symbolic links, so a link
    // is removed rather than its target.
    return nftw(dirPath.c_str(), removeTreeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& filepath) {
    return remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname,
                           const std::string& newname) {
    // Plain concatenation, so `path` needs its trailing slash.
    const std::string oldPath = path + oldname;
    const std::string newPath = path + newname;
    return rename(oldPath.c_str(), newPath.c_str()) == 0;
}

long FileUtils::getFileSize(const std::string& filepath) {
    // 0 when a relative name is not found, -1 when stat fails.
    const std::string fullPath = isAbsolutePath(filepath) ? filepath : searchFullPath(filepath);
    if (fullPath.empty()) {
        return 0;
    }
    struct stat info;
    if (stat(fullPath.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<long>(info.st_size);
}

std::string FileUtils::resolveAlias(const std::string& filename) const {
    const auto alias = _aliasTable.find(filename);
    // The alias value is read as a string.
    return alias == _aliasTable.end() ? filename : alias->second.asString();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat info;
    return stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FileUtils::probePath(const std::string& filename,
                                 const std::string& resolutionDirectory,
                                 const std::string& searchPath) {
    // Splitting at the last slash puts the resolution folder between the name's folder and its
    // file name.
    const size_t slash = filename.rfind('/');
    std::string directory;
    std::string file = filename;
    if (slash != std::string::npos) {
        directory = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return joinDirectoryAndFile(searchPath + directory + resolutionDirectory, file);
}

std::string FileUtils::joinDirectoryAndFile(const std::string& directory,
                                            const std::string& filename) const {
    std::string path = directory;
    appendSlashIfMissing(path);
    path += filename;
    // Empty when the file test fails, which resolveFullPath reads as a miss.
    return isFileExistInternal(path) ? path : std::string();
}

std::string FileUtils::searchFullPath(const std::string& filename) {
    if (isAbsolutePath(filename)) {
        return filename;
    }
    std::string fullPath = resolveFullPath(filename);
    // A result equal to the given name counts as not found too, like an empty one.
    return fullPath == filename ? std::string() : fullPath;
}

}  // namespace engine
