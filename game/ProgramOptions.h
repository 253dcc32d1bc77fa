#pragma once

#include <string>

#include "host/app/Application.h"

/// What the command line asks of the program.
struct ProgramOptions {
    enum class Action {
        Run,    ///< run with `config`
        Help,   ///< print the usage to standard output and exit with 0
        Error,  ///< print `error` to standard error and exit with 2
    };
    Action action = Action::Run;
    host::ApplicationConfig config;
    /// Headless: the score the scripted player plays to before it misses on purpose; -1 when
    /// nobody plays.
    int autoplayTarget = -1;
    /// For Action::Error: the reason and the usage, as printed.
    std::string error;
};

/// The usage text printed for --help and after every error.
extern const char kProgramUsage[];

/// Reads the program's options (argv[0] is the program's name). Unknown options, missing or
/// malformed values and headless options without --headless give Action::Error; --taps reads
/// its script file at once.
ProgramOptions parseProgramOptions(int argc, const char* const argv[]);
