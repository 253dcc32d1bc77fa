/*
 * Keeps one Mersenne Twister per process, seeded once from "/dev/urandom".
 */
#include "engine/math/RandomEngine.h"

namespace engine {

std::mt19937& sharedRandomEngine() {
    static std::random_device device("/dev/urandom");
    static std::mt19937 engine(device());
    return engine;
}

}  // namespace engine
