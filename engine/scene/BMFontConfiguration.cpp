/*
 * Reads a bitmap font description in text or binary form into two uthash tables, glyphs keyed by
 * code point and kerning amounts keyed by a packed pair of codes, together with the padding, line
 * height, image path and the set of character ids seen. getCached keeps configurations in a map
 * keyed by file name and builds one on a miss through create, which runs parseConfigFile.
 * parseConfigFile resolves the path and reads the bytes. A leading "BMF" selects the block walker,
 * and otherwise the bytes up to the first NUL are read as text lines, sorted by their prefix. Both
 * readers go through addCharacter and addKerning, and the destructor frees every hash element.
 */
#include "engine/scene/BMFontConfiguration.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/Log.h"
#include "engine/core/RefMap.h"
#include "engine/io/ByteBuffer.h"
#include "engine/io/FileUtils.h"

// A table that cannot grow ends the process, as for the Scheduler's and the action manager's.
#define uthash_fatal(msg) exit(-1)
#include <uthash.h>

namespace engine {

// key copies charID because HASH_ADD_INT hashes the named int field; hh links the element into the
// table and keeps insertion order.
struct BMFontDefHashElement {
    unsigned int key;
    BMFontDef fontDef;
    UT_hash_handle hh;
};

struct BMFontKerningHashElement {
    int key;
    int amount;
    UT_hash_handle hh;
};

namespace {

// Made on the first getCached and deleted by purgeCachedConfigurations, which leaves it null for
// the next getCached to make again.
RefMap<std::string, BMFontConfiguration*>* s_configurations = nullptr;

// ---- text form: values after their keys ----

/// Searches the key from `from` on; found: `from` becomes its position and the answer is where
/// its value starts. Not found: npos, and `from` stays, so the next key is searched from the
/// same place.
std::size_t findKey(const std::string& line, const char* key, std::size_t& from) {
    // The search is by substring; e.g. "lineHeight=" in "common lineHeight=32" is found at 7, and
    // the value starts at 7 + 11 = 18.
    const std::size_t at = line.find(key, from);
    if (at == std::string::npos) {
        return std::string::npos;
    }
    from = at;
    return at + std::strlen(key);
}

/// A decimal integer as "%d" reads one, held at the ends of the int range.
bool readInt(const char* text, int& out) {
    char* end = nullptr;
    // strtol skips leading blanks and takes a sign; when no digits follow, end equals text and out
    // is left as it was.
    const long value = std::strtol(text, &end, 10);
    if (end == text) {
        return false;
    }
    out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return true;
}

/// "%u": a negative number wraps, as the C library's reading does.
bool readUnsigned(const char* text, unsigned int& out) {
    char* end = nullptr;
    // For example, "-1" comes back as ULONG_MAX and becomes 4294967295 in a 32-bit unsigned.
    const unsigned long value = std::strtoul(text, &end, 10);
    if (end == text) {
        return false;
    }
    out = static_cast<unsigned int>(value);
    return true;
}

/// "%hd": the low 16 bits of the number.
bool readShort(const char* text, int16_t& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text) {
        return false;
    }
    // For example, 70000 becomes 70000 − 65536 = 4464, and -1 stays -1.
    out = static_cast<int16_t>(static_cast<uint16_t>(static_cast<unsigned long>(value)));
    return true;
}

/// "%f"; infinities and NaN are not taken, since positions and sizes become integers later.
bool readFloat(const char* text, float& out) {
    char* end = nullptr;
    // strtof reads "inf" and "nan" and gives infinity on overflow; the isfinite test turns all of
    // these away and leaves out unchanged.
    const float value = std::strtof(text, &end);
    if (end == text || !std::isfinite(value)) {
        return false;
    }
    out = value;
    return true;
}

bool startsWith(const std::string& line, const char* prefix) {
    // A line shorter than the prefix compares unequal.
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// ---- binary form: little-endian, unaligned ----

uint16_t readU16(const unsigned char* p) {
    // For example, the bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t readU32(const unsigned char* p) {
    // Each byte is widened before the shift, so p[3] << 24 is done in unsigned arithmetic and not
    // in int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int16_t readS16(const unsigned char* p) {
    return static_cast<int16_t>(readU16(p));
}

// One type byte, then a 4-byte little-endian payload size.
constexpr std::size_t kBlockHeaderSize = 5;
// The id as u32 at 0, x, y, width and height as u16 at 4 to 10, and xoffset, yoffset and xadvance
// as s16 at 12 to 16; bytes 18 and 19 are not read.
constexpr std::size_t kCharRecordSize = 20;
// first and second as u32 at 0 and 4, and the amount as s16 at 8.
constexpr std::size_t kKerningRecordSize = 10;

}  // namespace

// ---- creation and cache ----

BMFontConfiguration* BMFontConfiguration::getCached(const std::string& fntFile) {
    if (s_configurations == nullptr) {
        s_configurations = new (std::nothrow) RefMap<std::string, BMFontConfiguration*>();
        if (s_configurations == nullptr) {
            return nullptr;
        }
    }
    // A miss gives null, which leads to parsing the file.
    BMFontConfiguration* configuration = s_configurations->at(fntFile);
    if (configuration == nullptr) {
        configuration = create(fntFile);
        if (configuration != nullptr) {
            // A file that fails to parse is not cached, so each later call tries it again.
            s_configurations->insert(fntFile, configuration);
        }
    }
    return configuration;
}

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    auto* configuration = new (std::nothrow) BMFontConfiguration();
    // Success requires both the allocation and a non-null set from parseConfigFile.
    return autoreleasedOrNull(
        configuration,
        configuration != nullptr && configuration->parseConfigFile(fntFile) != nullptr);
}

void BMFontConfiguration::purgeCachedConfigurations() {
    if (s_configurations != nullptr) {
        s_configurations->clear();
        delete s_configurations;
        s_configurations = nullptr;
    }
}

BMFontConfiguration::BMFontConfiguration()
    : _fontDefDictionary(nullptr), _commonHeight(0), _kerningDictionary(nullptr) {}

BMFontConfiguration::~BMFontConfiguration() {
    purgeFontDefDictionary();
    purgeKerningDictionary();
    _atlasName.clear();
}

void BMFontConfiguration::purgeFontDefDictionary() {
    BMFontDefHashElement* current = nullptr;
    BMFontDefHashElement* next = nullptr;
    // HASH_ITER saves the next element before the body runs, so deleting the current one inside
    // the loop is allowed.
    HASH_ITER(hh, _fontDefDictionary, current, next) {
        HASH_DEL(_fontDefDictionary, current);
        delete current;
    }
}

void BMFontConfiguration::purgeKerningDictionary() {
    BMFontKerningHashElement* current = nullptr;
    BMFontKerningHashElement* next = nullptr;
    HASH_ITER(hh, _kerningDictionary, current, next) {
        HASH_DEL(_kerningDictionary, current);
        delete current;
    }
}

// ---- queries ----

std::vector<BMFontDef> BMFontConfiguration::getCharacterDefinitions() const {
    std::vector<BMFontDef> definitions;
    definitions.reserve(HASH_COUNT(_fontDefDictionary));
    // Following hh.next walks the elements in the order they were added, which is the order of
    // definition.
    for (const BMFontDefHashElement* element = _fontDefDictionary; element != nullptr;
         element = static_cast<const BMFontDefHashElement*>(element->hh.next)) {
        definitions.push_back(element->fontDef);
    }
    return definitions;
}

std::size_t BMFontConfiguration::getKerningCount() const {
    return HASH_COUNT(_kerningDictionary);
}

int BMFontConfiguration::getKerningAmount(int key) const {
    BMFontKerningHashElement* element = nullptr;
    // For example, the pair 65, 86 is looked up under 65 · 65536 + 86 = 4259926.
    HASH_FIND_INT(_kerningDictionary, &key, element);
    return element != nullptr ? element->amount : 0;
}

void BMFontConfiguration::addCharacter(const BMFontDef& def) {
    auto* element = new (std::nothrow) BMFontDefHashElement();
    if (element == nullptr) {
        // This runs the uthash_fatal defined above, which ends the process with exit(-1).
        uthash_fatal("out of memory");
    }
    element->key = def.charID;
    element->fontDef = def;
    // An id defined twice stays twice: the atlas, built in table order, keeps the later one.
    HASH_ADD_INT(_fontDefDictionary, key, element);
    // parseConfigFile creates the set before either reader runs, so it is not null here; the set
    // stores each id once.
    _characterSet->insert(def.charID);
}

void BMFontConfiguration::addKerning(int key, int amount) {
    auto* element = new (std::nothrow) BMFontKerningHashElement();
    if (element == nullptr) {
        uthash_fatal("out of memory");
    }
    element->key = key;
    element->amount = amount;
    // A repeated pair is added as a second element rather than replacing the first.
    HASH_ADD_INT(_kerningDictionary, key, element);
}

// ---- parsing ----

std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& controlFile) {
    FileUtils* fileUtils = FileUtils::getInstance();
    // An empty path means not found; without FileUtils, nothing can be read.
    const std::string fullPath =
        fileUtils != nullptr ? fileUtils->resolveFullPath(controlFile) : "";
    if (fullPath.empty()) {
        logMessage("BMFontConfiguration: the font description \"%s\" is not found",
                   controlFile.c_str());
        return nullptr;
    }
    const ByteBuffer data = fileUtils->getDataFromFile(fullPath);
    if (data.isNull()) {
        logMessage("BMFontConfiguration: the font description \"%s\" is empty or unreadable",
                   controlFile.c_str());
        return nullptr;
    }
    const unsigned char* bytes = data.getBytes();
    const auto size = static_cast<std::size_t>(data.getSize());

    // Each parse starts a new set, and reset frees any earlier one.
    _characterSet.reset(new std::set<unsigned int>());
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0) {
        if (size < 4) {
            logMessage("BMFontConfiguration: \"%s\" ends inside its header", controlFile.c_str());
        }
        // The binary header is four bytes, and parseBinaryConfigFile subtracts 4 from size without
        // checking, so a shorter file is rejected here.
        if (size < 4 || !parseBinaryConfigFile(bytes, size, fullPath)) {
            _characterSet.reset();
            return nullptr;
        }
        return _characterSet.get();
    }
    if (bytes[0] == 0) {
        logMessage("BMFontConfiguration: \"%s\" is no font description", controlFile.c_str());
        _characterSet.reset();
        return nullptr;
    }
    // Read as text up to the first NUL byte.
    const auto* text = reinterpret_cast<const char*>(bytes);
    // strnlen stops at size, because the buffer need not end with a NUL.
    parseTextConfigFile(std::string(text, strnlen(text, size)), fullPath);
    return _characterSet.get();
}

void BMFontConfiguration::parseTextConfigFile(const std::string& text,
                                              const std::string& controlFile) {
    // Only whole lines are read: what follows the last line feed is not.
    std::size_t start = 0;
    // For example, "a\nb" yields only the line "a".
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        const std::string line = text.substr(start, end - start);
        // The "chars c" test comes before the "char" test because "char" is a prefix of "chars".
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, controlFile);
        } else if (startsWith(line, "chars c")) {
            // The count is not needed: every char line adds itself.
        } else if (startsWith(line, "char")) {
            parseCharacterDefinition(line);
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
}

void BMFontConfiguration::parseInfoArguments(const std::string& line) {
    std::size_t from = 0;
    const std::size_t at = findKey(line, "padding=", from);
    if (at == std::string::npos) {
        return;
    }
    // Top, right, bottom, left; the values read before a mismatch are kept.
    int* fields[] = {&_padding.top, &_padding.right, &_padding.bottom, &_padding.left};
    const char* cursor = line.c_str() + at;
    for (std::size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*cursor != ',') {
                return;
            }
            ++cursor;
        }
        char* end = nullptr;
        const long value = std::strtol(cursor, &end, 10);
        if (end == cursor) {
            return;
        }
        *fields[i] = value > INT_MAX   ? INT_MAX
                     : value < INT_MIN ? INT_MIN
                                       : static_cast<int>(value);
        cursor = end;
    }
}

void BMFontConfiguration::parseCommonArguments(const std::string& line) {
    // The scale width and height and the page count follow; nothing uses them.
    std::size_t from = 0;
    const std::size_t at = findKey(line, "lineHeight=", from);
    if (at != std::string::npos) {
        // When no number follows, the earlier height stays.
        readInt(line.c_str() + at, _commonHeight);
    }
}

void BMFontConfiguration::parseImageFileName(const std::string& line,
                                             const std::string& controlFile) {
    // The page id is not used: every page line names the image, so the last one wins.
    const std::size_t open = line.find('"');
    if (open == std::string::npos) {
        return;
    }
    const std::size_t close = line.find('"', open + 1);
    const std::string name =
        line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    if (name.empty()) {
        return;
    }
    FileUtils* fileUtils = FileUtils::getInstance();
    // The image name is resolved relative to the description file.
    _atlasName =
        fileUtils != nullptr ? fileUtils->fullPathFromRelativeFile(name, controlFile) : name;
}

void BMFontConfiguration::parseCharacterDefinition(const std::string& line) {
    // Each key is searched after the previous one, so the keys must come in this order.
    BMFontDef def;
    std::size_t from = 0;
    // When a key is missing, from stays where it was and the field keeps its default, so later
    // keys are still searched from the same place.
    std::size_t at = findKey(line, "id=", from);
    if (at != std::string::npos) {
        readUnsigned(line.c_str() + at, def.charID);
    }
    float* rectFields[] = {&def.rect.origin.x, &def.rect.origin.y, &def.rect.size.width,
                           &def.rect.size.height};
    const char* rectKeys[] = {"x=", "y=", "width=", "height="};
    for (std::size_t i = 0; i < 4; ++i) {
        at = findKey(line, rectKeys[i], from);
        if (at != std::string::npos) {
            // A value that cannot be read leaves that field unchanged.
            readFloat(line.c_str() + at, *rectFields[i]);
        }
    }
    int16_t* shortFields[] = {&def.xOffset, &def.yOffset, &def.xAdvance};
    const char* shortKeys[] = {"xoffset=", "yoffset=", "xadvance="};
    for (std::size_t i = 0; i < 3; ++i) {
        at = findKey(line, shortKeys[i], from);
        if (at != std::string::npos) {
            readShort(line.c_str() + at, *shortFields[i]);
        }
    }
    addCharacter(def);
}

void BMFontConfiguration::parseKerningEntry(const std::string& line) {
    int first = 0;
    int second = 0;
    int amount = 0;
    int* fields[] = {&first, &second, &amount};
    const char* keys[] = {"first=", "second=", "amount="};
    std::size_t from = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t at = findKey(line, keys[i], from);
        if (at != std::string::npos) {
            readInt(line.c_str() + at, *fields[i]);
        }
    }
    // The second code is taken whole here; only the binary form masks it.
    addKerning(kerningKey(static_cast<uint32_t>(first), static_cast<uint32_t>(second)), amount);
}

bool BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data, std::size_t size,
                                                const std::string& controlFile) {
    // A 4-byte header ("BMF" and a version that is not examined), then blocks of a type byte,
    // a 4-byte payload size and the payload, until the bytes are used up.
    std::size_t remains = size - 4;
    const unsigned char* cursor = data + 4;
    while (remains > 0) {
        if (remains < kBlockHeaderSize) {
            logMessage("BMFontConfiguration: \"%s\" ends inside a block header",
                       controlFile.c_str());
            return false;
        }
        const unsigned char blockType = cursor[0];
        const uint32_t blockSize = readU32(cursor + 1);
        cursor += kBlockHeaderSize;
        remains -= kBlockHeaderSize;
        // The payload must fit in what remains; otherwise the reads below would run past the data.
        if (blockSize > remains) {
            logMessage("BMFontConfiguration: a block of \"%s\" runs past its end",
                       controlFile.c_str());
            return false;
        }
        switch (blockType) {
            case 1:
                // Font size, flags, charset, stretch and antialias come first; then the padding.
                if (blockSize >= 11) {
                    // The padding bytes are unsigned, so each side is between 0 and 255.
                    _padding.top = cursor[7];
                    _padding.right = cursor[8];
                    _padding.bottom = cursor[9];
                    _padding.left = cursor[10];
                }
                break;
            case 2:
                if (blockSize >= 2) {
                    // The line height is the first u16 of the common block.
                    _commonHeight = readU16(cursor);
                }
                break;
            case 3: {
                // The first page's name; the others are not used.
                const void* nul = std::memchr(cursor, 0, blockSize);
                if (nul == nullptr) {
                    logMessage("BMFontConfiguration: a page name of \"%s\" has no end",
                               controlFile.c_str());
                    return false;
                }
                const std::string name(reinterpret_cast<const char*>(cursor));
                FileUtils* fileUtils = FileUtils::getInstance();
                _atlasName = fileUtils != nullptr
                                 ? fileUtils->fullPathFromRelativeFile(name, controlFile)
                                 : name;
                break;
            }
            case 4:
                // Whole records only; a part record at the end is skipped.
                for (std::size_t i = 0; i + kCharRecordSize <= blockSize; i += kCharRecordSize) {
                    const unsigned char* record = cursor + i;
                    BMFontDef def;
                    def.charID = readU32(record);
                    def.rect = Rect(readU16(record + 4), readU16(record + 6), readU16(record + 8),
                                    readU16(record + 10));
                    def.xOffset = readS16(record + 12);
                    def.yOffset = readS16(record + 14);
                    def.xAdvance = readS16(record + 16);
                    addCharacter(def);
                }
                break;
            case 5:
                for (std::size_t i = 0; i + kKerningRecordSize <= blockSize;
                     i += kKerningRecordSize) {
                    const unsigned char* record = cursor + i;
                    // Masking second to its low 16 bits keeps it out of first's bits in the key.
                    addKerning(kerningKey(readU32(record), readU32(record + 4) & 0xFFFFu),
                               readS16(record + 8));
                }
                break;
            default:
                break;
        }
        // Blocks of any type, including unknown ones, are skipped by their stated size, so the
        // next header follows directly.
        cursor += blockSize;
        remains -= blockSize;
    }
    return true;
}

}  // namespace engine
