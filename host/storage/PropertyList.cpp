/*
 * Reads and writes XML property lists with tinyxml2. Reading goes from readPropertyListFile
 * through readRegularFile to readPropertyListData, which parses while keeping white space, steps
 * inside an optional <plist> wrapper and converts the elements recursively into PlistValue.
 * Writing prints the value through PlistPrinter, writes it to a fresh temporary beside the target,
 * syncs it and renames it over the target, so readers see either the old file or the new one.
 * removeStaleTemporaries deletes temporaries that a cut-short save left behind.
 */
#include "host/storage/PropertyList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/app/PlatformLog.h"

namespace host {

namespace {

/// A save goes to its file's name followed by this template, whose six X's the system replaces
/// with letters and digits to make a name no other file has.
constexpr char kTemporarySuffix[] = ".XXXXXX";

/// True when name is a temporary that writePropertyListFile makes for a file named file.
bool isTemporaryOf(const std::string& name, const std::string& file) {
    // For the file "a.plist", a temporary is "a.plist." plus six characters: 14 characters in all.
    const std::size_t stem = file.size() + 1;
    if (name.size() != file.size() + strlen(kTemporarySuffix) ||
        name.compare(0, file.size(), file) != 0 || name[file.size()] != '.') {
        return false;
    }
    // Any character other than an ASCII letter or digit, such as "-" or "_", means the name is not
    // a temporary.
    for (std::size_t i = stem; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char c) {
    // The NUL check is needed because strchr finds the string's terminator for 0, which would
    // answer index 64.
    const char* found = c ? strchr(kBase64Alphabet, c) : nullptr;
    return found ? static_cast<int>(found - kBase64Alphabet) : -1;
}

std::string base64Encode(const std::vector<unsigned char>& bytes) {
    std::string text;
    // Four characters per started group of three bytes: 5 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The last group may hold one or two bytes; missing bytes read as zero and their
        // characters become "=", so the one byte 0x4D gives "TQ==".
        const std::size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
        unsigned int group = static_cast<unsigned int>(bytes[i]) << 16;
        if (count > 1)
            group |= static_cast<unsigned int>(bytes[i + 1]) << 8;
        if (count > 2)
            group |= bytes[i + 2];
        text += kBase64Alphabet[(group >> 18) & 63];
        text += kBase64Alphabet[(group >> 12) & 63];
        text += count > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        text += count > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return text;
}

/// White space between the digits is allowed, as property lists wrap long data.
bool base64Decode(const char* text, std::vector<unsigned char>& bytes) {
    unsigned int group = 0;
    int digits = 0;
    int padding = 0;
    for (const char* c = text; *c; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
            continue;
        }
        // Padding is counted, not decoded; any digit after it fails the decode.
        if (*c == '=') {
            ++padding;
            continue;
        }
        const int digit = base64Digit(*c);
        if (digit < 0 || padding > 0) {
            return false;
        }
        // Each digit adds six bits; four digits fill 24 bits, which go out as three bytes.
        group = (group << 6) | static_cast<unsigned int>(digit);
        if (++digits == 4) {
            bytes.push_back(static_cast<unsigned char>(group >> 16));
            bytes.push_back(static_cast<unsigned char>(group >> 8));
            bytes.push_back(static_cast<unsigned char>(group));
            group = 0;
            digits = 0;
        }
    }
    // One leftover digit carries only six bits, less than a byte, so it is refused.
    if (digits == 1 || padding > 2) {
        return false;
    }
    // Two leftover digits hold 12 bits, whose top 8 form one byte; three hold 18 bits, giving two
    // bytes, and the low bits are dropped.
    if (digits == 2) {
        bytes.push_back(static_cast<unsigned char>(group >> 4));
    } else if (digits == 3) {
        bytes.push_back(static_cast<unsigned char>(group >> 10));
        bytes.push_back(static_cast<unsigned char>(group >> 2));
    }
    return true;
}

// Null gives the empty string, as does text made only of white space.
std::string trimmed(const char* text) {
    std::string value = text ? text : "";
    const auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
}

/// Numbers out of range are clamped by the C library; text that is not a number is refused.
bool parseInteger(const char* text, std::int64_t& value) {
    // Surrounding white space is dropped first, so "<integer> 42 </integer>" reads as 42 even
    // though the document keeps white space.
    const std::string digits = trimmed(text);
    if (digits.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = strtoll(digits.c_str(), &end, 10);
    // Any character left after the number refuses the text, so "12abc" and "1.5" both fail.
    return *end == '\0';
}

bool parseReal(const char* text, double& value) {
    const std::string digits = trimmed(text);
    if (digits.empty()) {
        return false;
    }
    char* end = nullptr;
    value = strtod(digits.c_str(), &end);
    // strtod also accepts forms such as "inf", "nan" and hexadecimal; the whole trimmed text must
    // be used up.
    return *end == '\0';
}

// Declared ahead because dictionaries and elements convert each other recursively.
bool convertElement(const tinyxml2::XMLElement* element, PlistValue& value, std::string& error);

// Children must alternate a <key> and one object; each key's text (empty when it has none) is
// paired with the element after it.
bool convertDictionary(const tinyxml2::XMLElement* element, PlistValue& value, std::string& error) {
    value = PlistValue::makeDictionary();
    for (const auto* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (strcmp(child->Name(), "key") != 0) {
            error = std::string("<") + child->Name() + "> where a <key> was expected";
            return false;
        }
        const char* key = child->GetText();
        const auto* objectElement = child->NextSiblingElement();
        if (!objectElement) {
            error = std::string("key \"") + (key ? key : "") + "\" without an object";
            return false;
        }
        PlistValue object;
        if (!convertElement(objectElement, object, error)) {
            return false;
        }
        // Duplicate keys are all kept, in file order.
        value.dictionary.emplace_back(key ? key : "", std::move(object));
        // Skips past the object, so the loop's next step lands on the following <key>.
        child = objectElement;
    }
    return true;
}

// tinyxml2 refuses documents nested deeper than 100 elements, which bounds this recursion.
bool convertElement(const tinyxml2::XMLElement* element, PlistValue& value, std::string& error) {
    const char* name = element->Name();
    if (strcmp(name, "dict") == 0) {
        return convertDictionary(element, value, error);
    }
    if (strcmp(name, "array") == 0) {
        value = PlistValue::makeArray();
        for (const auto* child = element->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            PlistValue object;
            if (!convertElement(child, object, error)) {
                return false;
            }
            value.array.push_back(std::move(object));
        }
        return true;
    }
    if (strcmp(name, "string") == 0) {
        const char* text = element->GetText();
        value = PlistValue::fromString(text ? text : "");
        return true;
    }
    if (strcmp(name, "integer") == 0) {
        // The type is set before parsing so that value.integer can receive the result.
        value = PlistValue::fromInteger(0);
        if (!parseInteger(element->GetText(), value.integer)) {
            error = "an <integer> that is not a number";
            return false;
        }
        return true;
    }
    if (strcmp(name, "real") == 0) {
        value = PlistValue::fromReal(0.0);
        if (!parseReal(element->GetText(), value.real)) {
            error = "a <real> that is not a number";
            return false;
        }
        return true;
    }
    if (strcmp(name, "true") == 0 || strcmp(name, "false") == 0) {
        // Only the element name matters; any content of <true/> or <false/> is ignored.
        value = PlistValue::fromBool(name[0] == 't');
        return true;
    }
    if (strcmp(name, "data") == 0) {
        value = PlistValue::fromData({});
        const char* text = element->GetText();
        // An empty <data/> gives no bytes rather than an error.
        if (text && !base64Decode(text, value.data)) {
            error = "<data> that is not base64";
            return false;
        }
        return true;
    }
    if (strcmp(name, "date") == 0) {
        const char* text = element->GetText();
        value = PlistValue::fromString(text ? text : "");
        // A date keeps its text unparsed and is only tagged as a date.
        value.type = PlistValue::Type::Date;
        return true;
    }
    // Any unknown element fails the whole read, naming the element in error.
    error = std::string("unknown element <") + name + ">";
    return false;
}

}  // namespace

// Opens the file non-blocking, refuses anything but a regular file, then reads it whole in 64 KiB
// chunks, retrying reads that a signal interrupted.
bool readRegularFile(const std::string& path, std::string& contents, std::string& error) {
    // Without O_NONBLOCK a pipe in the file's place would hold the open until a writer came.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = strerror(errno);
        return false;
    }
    struct stat info;
    // Checked on the opened descriptor, so the file tested is the file that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "not a regular file";
        close(fd);
        return false;
    }
    contents.clear();
    char chunk[65536];
    for (;;) {
        const ssize_t count = read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            error = strerror(errno);
            close(fd);
            return false;
        }
        if (count == 0) {
            break;
        }
        contents.append(chunk, static_cast<std::size_t>(count));
    }
    close(fd);
    return true;
}

namespace {

/// A printer that writes text as the reader will give it back: besides the markup characters,
/// carriage returns (which the parser turns into line feeds) and the other control characters
/// go out as character references. Text made only of white space, which the parser drops,
/// starts with a reference so that it is kept.
class PlistPrinter : public tinyxml2::XMLPrinter {
public:
    void pushExactText(const std::string& text) {
        // Seals the open element and keeps its closing tag on the same line.
        PushText("");
        // Text made only of white space, such as "  ", goes out as "&#32; " so that the parser,
        // which drops such text, keeps it.
        const bool onlyWhiteSpace = !text.empty() && trimmed(text.c_str()).empty();
        std::string escaped;
        escaped.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '&') {
                escaped += "&amp;";
            } else if (c == '<') {
                escaped += "&lt;";
            } else if (c == '>') {
                escaped += "&gt;";
            } else if ((c < 0x20 && c != '\t' && c != '\n') || (i == 0 && onlyWhiteSpace)) {
                escaped += "&#" + std::to_string(c) + ";";
            } else {
                escaped += static_cast<char>(c);
            }
        }
        Write(escaped.data(), escaped.size());
    }
};

// Prints one value recursively; a dictionary prints each key as a <key> element before its object,
// in stored order.
void printObject(const PlistValue& value, PlistPrinter& printer) {
    char number[64];
    switch (value.type) {
        case PlistValue::Type::Boolean:
            printer.OpenElement(value.boolean ? "true" : "false");
            printer.CloseElement();
            break;
        case PlistValue::Type::Integer:
            snprintf(number, sizeof number, "%" PRId64, value.integer);
            printer.OpenElement("integer");
            printer.PushText(number);
            printer.CloseElement();
            break;
        case PlistValue::Type::Real:
            // 17 digits bring every double back unchanged.
            snprintf(number, sizeof number, "%.17g", value.real);
            printer.OpenElement("real");
            printer.PushText(number);
            printer.CloseElement();
            break;
        case PlistValue::Type::String:
            printer.OpenElement("string");
            printer.pushExactText(value.text);
            printer.CloseElement();
            break;
        case PlistValue::Type::Data:
            printer.OpenElement("data");
            // Base64 output holds only alphabet characters and "=", so plain PushText has nothing
            // to escape.
            printer.PushText(base64Encode(value.data).c_str());
            printer.CloseElement();
            break;
        case PlistValue::Type::Date:
            printer.OpenElement("date");
            printer.pushExactText(value.text);
            printer.CloseElement();
            break;
        case PlistValue::Type::Array:
            printer.OpenElement("array");
            for (const auto& element : value.array) {
                printObject(element, printer);
            }
            printer.CloseElement();
            break;
        case PlistValue::Type::Dictionary:
            printer.OpenElement("dict");
            for (const auto& [key, object] : value.dictionary) {
                printer.OpenElement("key");
                printer.pushExactText(key);
                printer.CloseElement();
                printObject(object, printer);
            }
            printer.CloseElement();
            break;
    }
}

// Loops over short writes and retries on EINTR; a zero-length or failed write gives false.
bool writeAll(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t count = write(fd, bytes, length);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        bytes += count;
        length -= static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

std::optional<PlistValue> readPropertyListFile(const std::string& path, std::string& error) {
    std::string contents;
    if (!readRegularFile(path, contents, error)) {
        return std::nullopt;
    }
    return readPropertyListData(contents.data(), contents.size(), error);
}

std::optional<PlistValue> readPropertyListData(const char* bytes, std::size_t length,
                                               std::string& error) {
    // A null or empty buffer is refused before tinyxml2 sees it.
    if (!bytes || length == 0) {
        error = "no data";
        return std::nullopt;
    }
    // White space is kept so that strings come back exactly as they were written.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(bytes, length) != tinyxml2::XML_SUCCESS) {
        error = document.ErrorStr();
        return std::nullopt;
    }
    const tinyxml2::XMLElement* top = document.RootElement();
    if (!top) {
        error = "no root element";
        return std::nullopt;
    }
    // The <plist> wrapper is optional: a bare <dict> at the top reads as well, and only the first
    // child of <plist> is used.
    if (strcmp(top->Name(), "plist") == 0) {
        top = top->FirstChildElement();
        if (!top) {
            error = "an empty <plist>";
            return std::nullopt;
        }
    }
    PlistValue value;
    if (!convertElement(top, value, error)) {
        return std::nullopt;
    }
    return value;
}

bool writePropertyListFile(const PlistValue& root, const std::string& path, std::string& error) {
    PlistPrinter printer;
    // PushHeader(false, true) writes the XML declaration without a byte-order mark.
    printer.PushHeader(false, true);
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    printObject(root, printer);
    printer.CloseElement();

    std::string temporary = path + kTemporarySuffix;
    // mkostemp fills in the X's of temporary in place and creates the file in the target's folder,
    // so the later rename stays within one file system.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = strerror(errno);
        return false;
    }
    // The mode is 0644 because mkostemp creates the file readable only by its owner. CStrSize
    // counts the terminating NUL, which is not written. fsync puts the bytes on disk before the
    // rename makes them the file's content.
    bool written = fchmod(fd, 0644) == 0 &&
                   writeAll(fd, printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1)) &&
                   fsync(fd) == 0;
    if (!written) {
        error = strerror(errno);
    }
    // A close failure counts only when the write had succeeded, so the first error is the one
    // reported.
    if (close(fd) != 0 && written) {
        written = false;
        error = strerror(errno);
    }
    if (written && rename(temporary.c_str(), path.c_str()) != 0) {
        written = false;
        error = strerror(errno);
    }
    // Any failure removes the temporary; the target file is untouched until the rename.
    if (!written) {
        unlink(temporary.c_str());
    }
    return written;
}

// Deletes each regular file beside path whose name is a temporary of path's file name; it logs and
// returns when the folder cannot be listed.
void removeStaleTemporaries(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path without "/" is taken as a file in the current folder; otherwise the folder keeps its
    // trailing slash, which the log line relies on when it joins the folder with a name.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* listing = opendir(folder.c_str());
    if (!listing) {
        platformLog("cannot look for unfinished saves of %s: %s", path.c_str(), strerror(errno));
        return;
    }
    const int fd = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        struct stat info;
        // Only the files a save makes: a folder or a link of such a name is not one.
        if (!isTemporaryOf(entry->d_name, file) ||
            fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // unlinkat relative to the listing's descriptor removes the same entry that fstatat
        // checked.
        if (unlinkat(fd, entry->d_name, 0) != 0) {
            platformLog("cannot remove the unfinished save %s%s: %s", folder.c_str(), entry->d_name,
                        strerror(errno));
        }
    }
    closedir(listing);
}

}  // namespace host
