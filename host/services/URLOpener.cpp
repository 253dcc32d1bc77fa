#include "host/services/URLOpener.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "host/app/PlatformLog.h"
#include "host/services/ServiceJournal.h"
#include "host/storage/Folders.h"

namespace host {

namespace {

// A URL starts with a scheme: a letter, then letters, digits, "+", "-" or ".", then ":". Control
// characters would split the record, so they disqualify the text.
bool hasScheme(const char* url) {
    for (const char* c = url; *c != '\0'; ++c) {
        if (std::iscntrl(static_cast<unsigned char>(*c))) {
            return false;
        }
    }
    if (!std::isalpha(static_cast<unsigned char>(url[0]))) {
        return false;
    }
    for (const char* c = url + 1; *c != '\0'; ++c) {
        if (*c == ':') {
            return true;
        }
        if (!std::isalnum(static_cast<unsigned char>(*c)) && std::strchr("+-.", *c) == nullptr) {
            return false;
        }
    }
    return false;
}

}  // namespace

bool openURL(const char* url) {
    if (url == nullptr || !hasScheme(url)) {
        platformLog("openURL: not a URL: %s", url != nullptr ? url : "(null)");
        return false;
    }
    ServiceJournal::shared().record("openURL", {url});
    std::printf("Open URL: %s\n", url);
    std::fflush(stdout);
    std::ofstream record(documentsFolder() + "/opened-urls.txt", std::ios::app);
    record << url << '\n';
    return static_cast<bool>(record);
}

}  // namespace host
