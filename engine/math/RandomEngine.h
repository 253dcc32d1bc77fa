#pragma once

#include <random>

namespace engine {

/// The process-wide random engine, seeded once from "/dev/urandom" on first use. Not
/// synchronised: draw from it on the main thread.
std::mt19937& sharedRandomEngine();

}  // namespace engine
