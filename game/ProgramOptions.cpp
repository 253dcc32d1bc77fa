/*
 * Turns the command line into a ProgramOptions. parseProgramOptions walks argv once, lets each
 * option take the following word as its value, and hands numbers, frame lists and sizes to the
 * small parsers in the anonymous namespace. The first bad word ends the walk with usageError,
 * whose result carries the reason and the usage text. Checks that involve several options, and the
 * default screenshot frame, run after the walk, so options may come in any order.
 */
#include "game/ProgramOptions.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/input/InputScript.h"

const char kProgramUsage[] =
    "usage: glombi-brakkus [--headless --frames N --screenshot-dir DIR "
    "[--screenshot-at F1,F2,...] [--taps FILE] [--autoplay N]] [--size WxH]\n"
    "  --headless        render N frames on a virtual clock with no window\n"
    "  --frames N        number of frames of a headless run (default 60)\n"
    "  --screenshot-dir  folder the headless run writes frame-NNNN.png files to\n"
    "  --screenshot-at   frames to write (counted from 1; default: the last one)\n"
    "  --taps FILE       touches the headless run plays, one step a line:\n"
    "                    \"tap FRAME X Y [HOLD]\" or\n"
    "                    \"began|moved|ended|cancelled FRAME IDENTITY X Y\" (X, Y in points)\n"
    "  --autoplay N      a scripted player plays to N points, then misses on purpose\n"
    "  --size WxH        the screen size in points (default 640x960)\n";

namespace {

// The message gets the program's name in front, then ": argument" when there is one, a newline and
// the whole usage text, so it can be printed as it is.
ProgramOptions usageError(const char* message, const char* argument) {
    ProgramOptions options;
    options.action = ProgramOptions::Action::Error;
    options.error = std::string("glombi-brakkus: ") + message;
    if (argument != nullptr) {
        options.error += std::string(": ") + argument;
    }
    options.error += "\n";
    options.error += kProgramUsage;
    return options;
}

bool parseCount(const char* text, long long* out) {
    // Requiring a leading digit turns away signs, spaces and the empty string, which strtoll would
    // accept or read as 0.
    if (text == nullptr || *text < '0' || *text > '9') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    long long value = std::strtoll(text, &end, 10);
    // errno catches overflow past long long, a non-empty *end catches trailing text such as "12a",
    // and value <= 0 turns away "0" and "000". On failure *out is left as it was.
    if (errno != 0 || *end != '\0' || value <= 0) {
        return false;
    }
    *out = value;
    return true;
}

bool parseFrameList(const std::string& text, std::vector<long long>* out) {
    std::size_t start = 0;
    // Items are split at commas, and an empty item (from "1,,3" or a trailing comma) fails
    // parseCount. For "1,30,60" the loop pushes 1, 30 and 60, then answers true at the last item.
    // Items read before a failure stay in out.
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long long frame = 0;
        if (!parseCount(item.c_str(), &frame)) {
            return false;
        }
        out->push_back(frame);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
    return false;
}

bool parseSize(const std::string& text, host::Size* out) {
    std::size_t x = text.find('x');
    long long width = 0;
    long long height = 0;
    // Both sides must be positive and at most 16384. "640x960" gives 640 by 960; "640x" fails, and
    // so does "10x20x30", because "20x30" has trailing text.
    if (x == std::string::npos || !parseCount(text.substr(0, x).c_str(), &width) ||
        !parseCount(text.substr(x + 1).c_str(), &height) || width > 16384 || height > 16384) {
        return false;
    }
    *out = host::Size{static_cast<double>(width), static_cast<double>(height)};
    return true;
}

}  // namespace

ProgramOptions parseProgramOptions(int argc, const char* const argv[]) {
    ProgramOptions options;
    host::ApplicationConfig& config = options.config;
    config.headless = false;
    config.title = "Glombi Brakkus";
    bool framesGiven = false;
    bool tapsGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // value is the next word or null. An option that uses it steps past it with ++i, so the
        // value is never read as an option.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--headless") {
            config.headless = true;
        } else if (arg == "--frames") {
            if (!parseCount(value, &config.frames)) {
                return usageError("--frames needs a positive number", value);
            }
            framesGiven = true;
            ++i;
        } else if (arg == "--screenshot-dir") {
            if (value == nullptr || *value == '\0') {
                return usageError("--screenshot-dir needs a folder", nullptr);
            }
            config.screenshotDir = value;
            ++i;
        } else if (arg == "--screenshot-at") {
            if (value == nullptr || !parseFrameList(value, &config.screenshotFrames)) {
                return usageError("--screenshot-at needs frame numbers like 1,30,60", value);
            }
            ++i;
        } else if (arg == "--taps") {
            if (value == nullptr || *value == '\0' ||
                !host::InputScript::loadFile(value, &config.touchScript)) {
                return usageError("--taps needs a readable tap script", value);
            }
            tapsGiven = true;
            ++i;
        } else if (arg == "--autoplay") {
            long long target = 0;
            // 0 is taken here because parseCount turns it away. A target of 0 is still >= 0, so it
            // counts as given in the check after the walk.
            if (value != nullptr && std::string(value) == "0") {
                target = 0;
            } else if (!parseCount(value, &target) || target > 1000000) {
                return usageError("--autoplay needs a score from 0 to 1000000", value);
            }
            options.autoplayTarget = static_cast<int>(target);
            ++i;
        } else if (arg == "--size") {
            if (value == nullptr || !parseSize(value, &config.windowSize)) {
                return usageError("--size needs WxH, like 640x960", value);
            }
            ++i;
        } else if (arg == "--help" || arg == "-h") {
            // Help answers at once, so words after it are never checked, even ones that would be
            // errors.
            options.action = ProgramOptions::Action::Help;
            return options;
        } else {
            return usageError("unknown option", argv[i]);
        }
    }
    // autoplayTarget stays -1 unless --autoplay was given, so >= 0 marks the option as present.
    if (!config.headless && (framesGiven || !config.screenshotDir.empty() || tapsGiven ||
                             options.autoplayTarget >= 0)) {
        return usageError("--frames, --screenshot-dir, --taps and --autoplay need --headless",
                          nullptr);
    }
    // This runs after the walk, so --frames counts wherever it stands: "--headless
    // --screenshot-dir out --frames 90" writes only frame 90.
    if (config.headless && !config.screenshotDir.empty() && config.screenshotFrames.empty()) {
        config.screenshotFrames.push_back(config.frames);
    }
    return options;
}
