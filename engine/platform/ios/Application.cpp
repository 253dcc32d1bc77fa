/*
 * Implements the iOS application object. The constructor publishes it as the process-wide instance
 * and the destructor clears it. run hands launch to the game's applicationDidFinishLaunching and,
 * only if that succeeds, starts the CCDirectorCaller frame driver. Language, device and URL
 * queries are passed on to host services. The current language comes from the first preferred
 * language's two-letter code, looked up in a fixed table.
 */
#include "engine/platform/ios/Application.h"

#include <cstring>

#include "engine/platform/ios/CCDirectorCaller.h"
#include "host/app/Device.h"
#include "host/app/Locale.h"
#include "host/services/URLOpener.h"

namespace engine {

// Only the latest constructed Application is reachable here. Destroying any Application resets
// this to null.
Application* Application::sm_pSharedApplication = nullptr;

Application::Application() {
    sm_pSharedApplication = this;
}

Application::~Application() {
    sm_pSharedApplication = nullptr;
}

Application* Application::getInstance() {
    return sm_pSharedApplication;
}

int Application::run() {
    // A false answer skips the frame driver entirely and makes run answer 1.
    if (!applicationDidFinishLaunching()) {
        return 1;
    }
    // startMainLoop only schedules a display link on the main run loop and returns, so run answers
    // 0 at once; frames then come from the run loop.
    CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    return 0;
}

void Application::setAnimationInterval(double interval) {
    // The caller turns seconds into whole display refreshes and restarts its display link.
    CCDirectorCaller::sharedDirectorCaller()->setAnimationInterval(interval);
}

const char* Application::getCurrentLanguageCode() {
    // This static buffer outlives the call, so the returned pointer stays usable, but every call
    // overwrites it.
    static char code[3] = {0};
    std::vector<std::string> languages = host::preferredLanguages();
    // An empty preferred-language list gives an empty string, so code ends up empty.
    std::string languageCode =
        languages.empty() ? std::string() : host::localeLanguageCode(languages.front());
    // strncpy copies at most two characters and zero-fills when fewer are given; code[2] keeps the
    // result terminated either way.
    std::strncpy(code, languageCode.c_str(), 2);
    code[2] = '\0';
    return code;
}

ApplicationProtocol::LanguageType Application::getCurrentLanguage() {
    static const struct {
        const char* code;
        LanguageType type;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},   {"en", LanguageType::ENGLISH},
        {"fr", LanguageType::FRENCH},    {"it", LanguageType::ITALIAN},
        {"de", LanguageType::GERMAN},    {"es", LanguageType::SPANISH},
        {"nl", LanguageType::DUTCH},     {"ru", LanguageType::RUSSIAN},
        {"ko", LanguageType::KOREAN},    {"ja", LanguageType::JAPANESE},
        {"hu", LanguageType::HUNGARIAN}, {"pt", LanguageType::PORTUGUESE},
        {"ar", LanguageType::ARABIC},    {"nb", LanguageType::NORWEGIAN},
        {"pl", LanguageType::POLISH},    {"tr", LanguageType::TURKISH},
        {"uk", LanguageType::UKRAINIAN}, {"ro", LanguageType::ROMANIAN},
        {"bg", LanguageType::BULGARIAN},
    };
    const char* code = getCurrentLanguageCode();
    for (const auto& language : kLanguages) {
        // The match is exact on the two-letter code. An empty or unknown code matches nothing.
        if (std::strcmp(code, language.code) == 0) {
            return language.type;
        }
    }
    // Any code not in the table, the empty one included, counts as English.
    return LanguageType::ENGLISH;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    // Only the Pad idiom reports OS_IPAD; every other idiom reports OS_IPHONE.
    return host::Device::currentDevice().getUserInterfaceIdiom() == host::UserInterfaceIdiom::Pad
               ? Platform::OS_IPAD
               : Platform::OS_IPHONE;
}

bool Application::openURL(const char* url) {
    return host::openURL(url);
}

}  // namespace engine
