#include <cstdio>

#include "game/AppController.h"
#include "game/AppDelegate.h"
#include "game/Autoplay.h"
#include "game/ProgramOptions.h"
#include "host/app/Application.h"

namespace {

// The one application object, registered as the instance before main runs.
AppDelegate s_appDelegate;

}  // namespace

// Registered here, beside main, so the linker keeps the class.
HOST_REGISTER_APPLICATION_DELEGATE(AppController);

int main(int argc, char* argv[]) {
    const ProgramOptions options = parseProgramOptions(argc, argv);
    switch (options.action) {
        case ProgramOptions::Action::Help:
            std::fputs(kProgramUsage, stdout);
            return 0;
        case ProgramOptions::Action::Error:
            std::fputs(options.error.c_str(), stderr);
            return 2;
        case ProgramOptions::Action::Run:
            break;
    }
    host::ApplicationConfig config = options.config;
    if (options.autoplayTarget >= 0) {
        config.inputPlayer = makeAutoplay(options.autoplayTarget);
    }
    return host::applicationMain(argc, argv, "AppController", config);
}
