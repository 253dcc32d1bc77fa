#pragma once

#include <string>
#include <vector>

namespace host {

/// The user's preferred languages, most preferred first, as identifiers like "pt-BR" or
/// "zh-Hans", taken from the process's locale settings (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
std::vector<std::string> preferredLanguages();

/// The language component of a language identifier: "zh-Hans" and "zh_CN" give "zh".
std::string localeLanguageCode(const std::string& identifier);

}  // namespace host
