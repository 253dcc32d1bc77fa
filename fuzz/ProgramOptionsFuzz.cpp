// The program's options: the input split at NUL bytes into the arguments after the program's
// name. A "--taps" file is read from the scratch folder only, where the input's tail is written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzSupport.h"
#include "game/ProgramOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string taps = fuzz::writeScratchFile("taps.txt", data, size);
    std::vector<std::string> arguments{"glombi-brakkus"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(current);
    std::vector<const char*> argv;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // Whatever follows "--taps" names the scratch file, so no other file is read.
        if (i > 0 && arguments[i - 1] == "--taps") {
            argv.push_back(taps.c_str());
        } else {
            argv.push_back(arguments[i].c_str());
        }
    }
    parseProgramOptions(static_cast<int>(argv.size()), argv.data());
    return 0;
}
