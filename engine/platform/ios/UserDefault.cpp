/*
 * Keeps values in the host DefaultsStore while moving entries out of an older XML file in the
 * caches folder. Each getter first looks for its key in that file; a found entry is converted,
 * written to the store through the matching setter, flushed and deleted from the file, and the
 * store answers otherwise. Setters drop any file entry before writing, and the file itself is
 * removed once its root has no children left.
 */
#include "engine/io/UserDefault.h"

#include <tinyxml2.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/io/Base64.h"
#include "engine/io/FileUtils.h"
#include "engine/math/MathUtils.h"
#include "host/app/PlatformLog.h"
#include "host/storage/DefaultsStore.h"
#include "host/storage/Folders.h"

namespace engine {

UserDefault* UserDefault::s_userDefault = nullptr;
std::string UserDefault::legacyXmlPath;

namespace {

// Legacy numbers are decimal text; out-of-range text is clamped instead of overflowing.
float narrowedToFloat(double value) {
    // Example: 1e39 becomes FLT_MAX and -1e39 becomes -FLT_MAX; infinities and NaN are left to the
    // cast.
    if (std::isfinite(value) && std::fabs(value) > FLT_MAX) {
        return std::copysign(FLT_MAX, static_cast<float>(value > 0 ? 1 : -1));
    }
    return static_cast<float>(value);
}

}  // namespace

UserDefault* UserDefault::getInstance() {
    // The file's path is fixed on the first call and kept for every later one.
    if (legacyXmlPath.empty()) {
        legacyXmlPath = host::cachesFolder() + "/UserDefault.xml";
    }
    if (!s_userDefault) {
        // With nothrow, a failed allocation returns null, and the next call tries again.
        s_userDefault = new (std::nothrow) UserDefault();
    }
    return s_userDefault;
}

void UserDefault::destroyInstance() {
    // A later getInstance builds a fresh instance.
    delete s_userDefault;
    s_userDefault = nullptr;
}

UserDefault::UserDefault() = default;

UserDefault::~UserDefault() = default;

tinyxml2::XMLElement* UserDefault::findLegacyXmlNode(const char* key,
                                                     std::unique_ptr<tinyxml2::XMLDocument>& doc) {
    // Reset first, so the caller's document is empty on every early return; on success it must
    // outlive the returned element, which belongs to it.
    doc.reset();
    FileUtils* files = FileUtils::getInstance();
    if (!key || !files || !files->isFileExist(legacyXmlPath)) {
        return nullptr;
    }
    // Whitespace is preserved so that text values keep their spaces.
    doc.reset(new (std::nothrow) tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE));
    if (!doc) {
        return nullptr;
    }
    const std::string text = files->getStringFromFile(legacyXmlPath);
    if (text.empty()) {
        host::platformLog("can not read xml file");
        return nullptr;
    }
    doc->Parse(text.data(), text.size());
    // A parse failure leaves no root element and is logged below.
    tinyxml2::XMLElement* root = doc->RootElement();
    if (!root) {
        host::platformLog("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* element = root->FirstChildElement();
    if (!element) {
        // Every value has moved to the store: the file has served its purpose.
        files->removeFile(legacyXmlPath);
        return nullptr;
    }
    // The first child whose tag equals the key wins.
    for (; element; element = element->NextSiblingElement()) {
        if (strcmp(element->Name(), key) == 0) {
            return element;
        }
    }
    return nullptr;
}

void UserDefault::deleteLegacyXmlNode(tinyxml2::XMLDocument* doc, tinyxml2::XMLElement* node) {
    if (!doc || !node) {
        return;
    }
    node->Parent()->DeleteChild(node);
    // The rest of the document is written back to the same path, not compacted.
    doc->SaveFile(legacyXmlPath.c_str(), false);
}

void UserDefault::removeLegacyKey(const char* key) {
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    deleteLegacyXmlNode(doc.get(), findLegacyXmlNode(key, doc));
}

template <typename Convert>
bool UserDefault::moveLegacyValue(const char* key, Convert convert) {
    std::unique_ptr<tinyxml2::XMLDocument> doc;
    tinyxml2::XMLElement* node = findLegacyXmlNode(key, doc);
    if (!node) {
        return false;
    }
    const tinyxml2::XMLNode* value = node->FirstChild();
    // An element with no content, such as an empty tag, is dropped and treated as absent, so the
    // store answers.
    if (!value) {
        deleteLegacyXmlNode(doc.get(), node);
        return false;
    }
    // A conversion that fails leaves the element in the file.
    if (!convert(value->Value())) {
        return false;
    }
    // Flushed before the element is deleted, so the value is in the store before its copy in the
    // file goes.
    flush();
    deleteLegacyXmlNode(doc.get(), node);
    return true;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (!key) {
        return defaultValue;
    }
    bool value = false;
    if (moveLegacyValue(key, [&](const char* text) {
            // Only the exact text true reads as true; any other text, such as 1 or TRUE, stores
            // false.
            value = strcmp(text, "true") == 0;
            setBoolForKey(key, value);
            return true;
        })) {
        return value;
    }
    return host::DefaultsStore::standard().boolForKey(key).value_or(defaultValue);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (!key) {
        return defaultValue;
    }
    int value = 0;
    if (moveLegacyValue(key, [&](const char* text) {
            value = parseClampedInt(text);
            setIntegerForKey(key, value);
            return true;
        })) {
        return value;
    }
    const auto stored = host::DefaultsStore::standard().integerForKey(key);
    return stored ? clampToInt(*stored) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    if (!key) {
        return defaultValue;
    }
    float value = 0.0f;
    if (moveLegacyValue(key, [&](const char* text) {
            // strtod takes the leading number; text with none gives 0.
            value = narrowedToFloat(strtod(text, nullptr));
            setFloatForKey(key, value);
            return true;
        })) {
        return value;
    }
    const auto stored = host::DefaultsStore::standard().doubleForKey(key);
    // Floats are kept as doubles, so the stored value is narrowed back here.
    return stored ? narrowedToFloat(*stored) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    if (!key) {
        return defaultValue;
    }
    double value = 0.0;
    if (moveLegacyValue(key, [&](const char* text) {
            value = strtod(text, nullptr);
            setDoubleForKey(key, value);
            return true;
        })) {
        return value;
    }
    return host::DefaultsStore::standard().doubleForKey(key).value_or(defaultValue);
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    if (!key) {
        return defaultValue;
    }
    std::string value;
    if (moveLegacyValue(key, [&](const char* text) {
            value = text;
            setStringForKey(key, value);
            return true;
        })) {
        return value;
    }
    return host::DefaultsStore::standard().stringForKey(key).value_or(defaultValue);
}

ByteBuffer UserDefault::getDataForKey(const char* key, const ByteBuffer& defaultValue) {
    if (!key) {
        return defaultValue;
    }
    ByteBuffer value;
    if (moveLegacyValue(key, [&](const char* text) {
            unsigned char* decoded = nullptr;
            const int length = base64Decode(reinterpret_cast<const unsigned char*>(text),
                                            static_cast<unsigned int>(strlen(text)), &decoded);
            // Text that does not decode stays in the file; the store answers.
            if (!decoded) {
                return false;
            }
            value.takeBytes(decoded, length);
            setDataForKey(key, value);
            return true;
        })) {
        return value;
    }
    const auto stored = host::DefaultsStore::standard().dataForKey(key);
    if (!stored) {
        return defaultValue;
    }
    ByteBuffer copy;
    // The store's bytes are copied into a new buffer for the caller.
    copy.copyFrom(stored->data(), static_cast<ssize_t>(stored->size()));
    return copy;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (!key) {
        return;
    }
    // The getters look in the file before the store, so the old entry goes first or it would
    // shadow the new value.
    removeLegacyKey(key);
    host::DefaultsStore::standard().setBool(key, value);
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (!key) {
        return;
    }
    removeLegacyKey(key);
    host::DefaultsStore::standard().setInteger(key, value);
}

void UserDefault::setFloatForKey(const char* key, float value) {
    if (!key) {
        return;
    }
    removeLegacyKey(key);
    // Stored as a double; getFloatForKey narrows it back.
    host::DefaultsStore::standard().setDouble(key, static_cast<double>(value));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    if (!key) {
        return;
    }
    removeLegacyKey(key);
    host::DefaultsStore::standard().setDouble(key, value);
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (!key) {
        return;
    }
    removeLegacyKey(key);
    host::DefaultsStore::standard().setString(key, value);
}

void UserDefault::setDataForKey(const char* key, const ByteBuffer& value) {
    if (!key) {
        return;
    }
    removeLegacyKey(key);
    const unsigned char* bytes = value.getBytes();
    // A null buffer is stored as empty data.
    host::DefaultsStore::standard().setData(
        key, value.isNull() ? std::vector<unsigned char>()
                            : std::vector<unsigned char>(bytes, bytes + value.getSize()));
}

void UserDefault::flush() {
    host::DefaultsStore::standard().synchronize();
}

}  // namespace engine
