#pragma once

#include <cstdint>

namespace assetgen {

/// A seeded generator with its own mapping to numbers, so that every build and library gives
/// the same sequence (the standard distributions may differ between libraries).
class Random {
public:
    explicit Random(uint64_t seed) : _state(seed) {}

    uint64_t next() {
        uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// In [0, 1).
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    /// In [-1, 1).
    double signedUniform() { return uniform() * 2.0 - 1.0; }
    /// In [0, n).
    int below(int n) { return int(uniform() * n); }

private:
    uint64_t _state;
};

}  // namespace assetgen
