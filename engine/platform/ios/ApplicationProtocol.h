/*
 * Declares what the platform layer calls on the game's application object. It holds the lifecycle
 * callbacks the game must supply and the platform queries that Application answers. Two enums name
 * the target platforms and the supported languages.
 */
#pragma once

namespace engine {

/// What the platform asks of the program's application object.
class ApplicationProtocol {
public:
    enum class Platform {
        OS_WINDOWS,
        OS_LINUX,
        OS_MAC,
        OS_ANDROID,
        OS_IPHONE,
        OS_IPAD,
    };

    enum class LanguageType {
        // ENGLISH is pinned to 0 and the rest follow in declaration order, so reordering changes
        // their numeric values.
        ENGLISH = 0,
        CHINESE,
        FRENCH,
        ITALIAN,
        GERMAN,
        SPANISH,
        DUTCH,
        RUSSIAN,
        KOREAN,
        JAPANESE,
        HUNGARIAN,
        PORTUGUESE,
        ARABIC,
        NORWEGIAN,
        POLISH,
        TURKISH,
        UKRAINIAN,
        ROMANIAN,
        BULGARIAN,
    };

    virtual ~ApplicationProtocol();

    // A false answer makes Application::run return 1 without starting frames.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double interval) = 0;
    // This is the one hook with a default (empty) body; overriding it is optional.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const char* url) = 0;
};

}  // namespace engine
