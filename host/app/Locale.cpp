/*
 * Builds the user's ordered language identifiers from the locale environment. Each colon-separated
 * LANGUAGE entry comes first, then the first non-empty of LC_ALL, LC_MESSAGES and LANG. Every name
 * has its codeset and modifier cut and its underscores turned into hyphens.
 */
#include "host/app/Locale.h"

#include <cstdlib>
#include <sstream>

namespace host {

namespace {

// "pt_BR.UTF-8@euro" becomes "pt-BR"; the C and POSIX locales name no language.
std::string identifierFromLocaleName(std::string name) {
    std::string::size_type cut = name.find_first_of(".@");
    if (cut != std::string::npos) {
        name.erase(cut);
    }
    // A name like ".UTF-8" is empty after the cut and is skipped.
    if (name.empty() || name == "C" || name == "POSIX") {
        return std::string();
    }
    for (char& c : name) {
        if (c == '_') {
            c = '-';
        }
    }
    return name;
}

}  // namespace

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::stringstream stream(list);
        std::string entry;
        while (std::getline(stream, entry, ':')) {
            std::string identifier = identifierFromLocaleName(entry);
            if (!identifier.empty()) {
                languages.push_back(identifier);
            }
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            std::string identifier = identifierFromLocaleName(value);
            if (!identifier.empty()) {
                languages.push_back(identifier);
            }
            // Only the first set variable counts, even when it names no language, such as "C".
            break;
        }
    }
    return languages;
}

std::string localeLanguageCode(const std::string& identifier) {
    // With no separator, npos keeps the whole identifier: "en" gives "en".
    return identifier.substr(0, identifier.find_first_of("-_"));
}

}  // namespace host
