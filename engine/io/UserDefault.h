#pragma once

#include <memory>
#include <string>

#include "engine/io/ByteBuffer.h"

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
}  // namespace tinyxml2

namespace engine {

/// The persistent settings of the game, kept in the platform's settings store. Values still left
/// in the old "UserDefault.xml" of the caches folder move into the store when first read or
/// written. A null key answers the default and stores nothing.
class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();

    virtual bool getBoolForKey(const char* key, bool defaultValue = false);
    virtual int getIntegerForKey(const char* key, int defaultValue = 0);
    virtual float getFloatForKey(const char* key, float defaultValue = 0.0f);
    virtual double getDoubleForKey(const char* key, double defaultValue = 0.0);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue = "");
    virtual ByteBuffer getDataForKey(const char* key,
                                     const ByteBuffer& defaultValue = ByteBuffer::Null);

    // Setters change the store in memory only; flush writes it.
    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const ByteBuffer& value);

    virtual void flush();

    virtual ~UserDefault();

private:
    UserDefault();

    /// The element named key in the legacy file, with the document that holds it; nothing when
    /// the file is missing, unreadable or has no such element.
    static tinyxml2::XMLElement* findLegacyXmlNode(const char* key,
                                                   std::unique_ptr<tinyxml2::XMLDocument>& doc);
    /// Removes the element from the document and saves the document over the legacy file.
    static void deleteLegacyXmlNode(tinyxml2::XMLDocument* doc, tinyxml2::XMLElement* node);
    /// Removes the key's element from the legacy file, if it has one.
    static void removeLegacyKey(const char* key);
    /// Moves the key's legacy value, when there is one that convert accepts, into the store
    /// (convert stores it with the setter of its type). True when a value was moved.
    template <typename Convert>
    bool moveLegacyValue(const char* key, Convert convert);

    static UserDefault* s_userDefault;
    /// The legacy file: built with the first instance, kept for the rest of the process.
    static std::string legacyXmlPath;
};

}  // namespace engine
