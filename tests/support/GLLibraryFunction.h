#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace test {

/// The GL library's own entry point of that name, for a test or benchmark program that defines
/// the GL function itself to count its calls: the program's definition takes the place of the
/// library's for the engine, and forwards to the one found here. When the link left the library
/// out of the search order, it is opened by name; a function found nowhere ends the program with
/// a message instead of a call to address 0.
inline void* glLibraryFunction(const char* name) {
    void* function = dlsym(RTLD_NEXT, name);
    if (function == nullptr) {
        if (void* library = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_GLOBAL)) {
            function = dlsym(library, name);
        }
    }
    if (function == nullptr) {
        std::fprintf(stderr, "no GL library defines %s\n", name);
        std::abort();
    }
    return function;
}

}  // namespace test
}  // namespace engine
