#pragma once

#include <cstdint>
#include <string>

namespace stress {

/// The exit code of a run that found a broken promise of the sound headers; the line before it
/// on standard error says which.
inline constexpr int kBrokenPromise = 3;

/// Plays one seeded run of sound across threads in this process, and ends the process: the main
/// thread and several others draw calls from the public sound API (the main thread those that are
/// its own, the others those any thread may make), checking what each call promises, while one
/// draw picks the moment and the way the process exits, and what sound it makes on the way out.
/// Answers only when that way is a return from main (with 0, for main to return); any other way
/// ends the process with exit code 0, and a broken promise ends it with kBrokenPromise.
int playSoundScenario(std::uint64_t seed, int mainSteps);

/// What the seed's draw picks for the process's exit, in words.
std::string describeSoundScenario(std::uint64_t seed, int mainSteps);

}  // namespace stress
