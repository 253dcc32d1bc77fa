/*
 * Checks that sharedRandomEngine always returns the same std::mt19937, and that reseeding it
 * repeats a fresh engine's sequence.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/math/RandomEngine.h"

namespace engine {
namespace {

TEST(RandomEngine, IsOneSharedMersenneTwisterThatCanBeSeeded) {
    std::mt19937& engine = sharedRandomEngine();
    EXPECT_EQ(&engine, &sharedRandomEngine());
    engine.seed(5489u);
    std::mt19937 reference(5489u);
    EXPECT_EQ(sharedRandomEngine()(), reference());
    EXPECT_EQ(sharedRandomEngine()(), reference());
}

}  // namespace
}  // namespace engine
