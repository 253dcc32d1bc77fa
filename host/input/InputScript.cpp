/*
 * Builds and reads a list of touch and lifecycle steps kept sorted by refresh number. add,
 * addLifecycle and addTap all go through insert, which places each step after every other step of
 * the same refresh. parse splits text into lines and whitespace-separated words, and parseLine
 * checks each line's words and calls the add methods. loadFile feeds a whole file to parse, and
 * eventsForFrame then finds one refresh's steps by binary search over that sorted order.
 */
#include "host/input/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "host/app/PlatformLog.h"

namespace host {

namespace {

// Reads a base-10 integer that must fill the whole word. errno catches overflow, and the end check
// rejects trailing text, so "12" and "-3" pass while "12x" and a 25-digit word fail. Negative
// values are refused later by the callers' range checks.
bool parseInteger(const std::string& word, long long* out) {
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *out = value;
    return true;
}

// Same rules as parseInteger through strtod, so "1.5", "-2" and "1e3" pass. strtod also accepts
// "inf" and "nan", which InputRouter later drops as not finite.
bool parseNumber(const std::string& word, double* out) {
    if (word.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(word.c_str(), &end);
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *out = value;
    return true;
}

// Exact, case-sensitive match against the four phase words.
bool parsePhase(const std::string& word, TouchPhase* out) {
    static const struct {
        const char* name;
        TouchPhase phase;
    } kPhases[] = {{"began", TouchPhase::Began},
                   {"moved", TouchPhase::Moved},
                   {"ended", TouchPhase::Ended},
                   {"cancelled", TouchPhase::Cancelled}};
    for (const auto& entry : kPhases) {
        if (word == entry.name) {
            *out = entry.phase;
            return true;
        }
    }
    return false;
}

/// One line's step(s) added to script; false when the line is not a step.
bool parseLine(const std::vector<std::string>& words, std::intptr_t* nextTapIdentity,
               InputScript* script) {
    // Expects words to be non-empty, which parse ensures. nextTapIdentity advances only on a valid
    // tap line, so a rejected tap line uses up no identity.
    long long frame = 0;
    Point location;
    if (words[0] == "background" || words[0] == "foreground") {
        // A lifecycle line takes exactly one positive frame and nothing else.
        if (words.size() != 2 || !parseInteger(words[1], &frame) || frame < 1) {
            return false;
        }
        script->addLifecycle(frame, words[0] == "background" ? InputEvent::Kind::EnterBackground
                                                             : InputEvent::Kind::EnterForeground);
        return true;
    }
    if (words[0] == "tap") {
        if (words.size() != 4 && words.size() != 5) {
            return false;
        }
        // "tap 10 50 60" has four words, so hold stays 5: began at 10, ended at 15. The last test
        // rejects any hold whose sum with frame would pass the long long range.
        long long hold = InputScript::kDefaultTapFrames;
        if (!parseInteger(words[1], &frame) || frame < 1 || !parseNumber(words[2], &location.x) ||
            !parseNumber(words[3], &location.y) ||
            (words.size() == 5 && (!parseInteger(words[4], &hold) || hold < 1)) ||
            hold > std::numeric_limits<long long>::max() - frame) {
            return false;
        }
        script->addTap(frame, (*nextTapIdentity)++, location, hold);
        return true;
    }
    TouchPhase phase = TouchPhase::Began;
    long long identity = 0;
    // Any other first word must be a phase with exactly five words; IDENTITY may be zero or
    // negative.
    if (words.size() != 5 || !parsePhase(words[0], &phase) || !parseInteger(words[1], &frame) ||
        frame < 1 || !parseInteger(words[2], &identity) || !parseNumber(words[3], &location.x) ||
        !parseNumber(words[4], &location.y)) {
        return false;
    }
    script->add(frame, phase, static_cast<std::intptr_t>(identity), location);
    return true;
}

}  // namespace

void InputScript::add(long long frame, TouchPhase phase, std::intptr_t identity,
                      const Point& location) {
    insert(Step{frame, InputEvent{InputEvent::Kind::Touch, phase, identity, location}});
}

void InputScript::addLifecycle(long long frame, InputEvent::Kind kind) {
    InputEvent input;
    input.kind = kind;
    insert(Step{frame, input});
}

void InputScript::insert(const Step& step) {
    const long long frame = step.frame;
    // After every step of the same refresh, so a refresh's steps keep their order.
    auto at = std::upper_bound(_steps.begin(), _steps.end(), frame,
                               [](long long f, const Step& s) { return f < s.frame; });
    // Each insert shifts the later steps, so adding steps in refresh order keeps every insert at
    // the end.
    _steps.insert(at, step);
}

void InputScript::addTap(long long frame, std::intptr_t identity, const Point& location,
                         long long holdFrames) {
    // The two steps are inserted separately, so the end lands after any steps already added at
    // frame + holdFrames. For example, frame 3 with hold 2 gives began at 3 and ended at 5.
    add(frame, TouchPhase::Began, identity, location);
    add(frame + holdFrames, TouchPhase::Ended, identity, location);
}

InputScript InputScript::parse(const std::string& text) {
    InputScript script;
    std::intptr_t nextTapIdentity = 1;
    std::istringstream lines(text);
    std::string line;
    long long lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::istringstream wordStream(line);
        std::vector<std::string> words;
        std::string word;
        while (wordStream >> word) {
            words.push_back(word);
        }
        // words[0] is never empty, since >> yields only non-empty words. The '#' must start the
        // first word, so "  # x" is a comment but "tap #" is a rejected tap line.
        if (words.empty() || words[0][0] == '#') {
            continue;
        }
        if (!parseLine(words, &nextTapIdentity, &script)) {
            // lineNumber counts every line, blank and comment lines included, so the log matches
            // the file's own line numbering.
            platformLog("tap script line %lld skipped, not a step: %s", lineNumber, line.c_str());
        }
    }
    return script;
}

bool InputScript::loadFile(const std::string& path, InputScript* out) {
    std::error_code error;
    std::ifstream file;
    // Only regular files are opened: a directory or a missing path leaves file closed and gets the
    // same log line. Passing error keeps is_regular_file from throwing.
    if (std::filesystem::is_regular_file(path, error)) {
        file.open(path, std::ios::binary);
    }
    if (!file.is_open()) {
        platformLog("tap script %s cannot be read", path.c_str());
        return false;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) {
        platformLog("tap script %s cannot be read", path.c_str());
        return false;
    }
    *out = parse(contents.str());
    return true;
}

std::vector<InputEvent> InputScript::eventsForFrame(long long frame) const {
    std::vector<InputEvent> events;
    // _steps is sorted by frame, so steps of one frame form one run, and the probe's input is
    // ignored by the comparison. A refresh with no steps gives an empty vector.
    auto range = std::equal_range(_steps.begin(), _steps.end(), Step{frame, InputEvent{}},
                                  [](const Step& a, const Step& b) { return a.frame < b.frame; });
    for (auto it = range.first; it != range.second; ++it) {
        events.push_back(it->input);
    }
    return events;
}

}  // namespace host
