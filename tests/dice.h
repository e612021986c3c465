// The tests' one source of random numbers, seeded so that a failure can be
// repeated. std::mt19937_64 is fixed by the standard, its distributions are
// not, so the draws are made by hand and every seed gives the same numbers
// everywhere.
#pragma once

#include <cstdint>
#include <random>

namespace molray::testing {

struct Dice {
    std::mt19937_64 engine;
    explicit Dice(std::uint64_t seed) : engine(seed) {}
    std::uint64_t operator()() { return engine(); }               // 64 random bits
    double unit() { return double(engine() >> 11) * 0x1.0p-53; }  // in [0, 1)
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int pick(int count) { return int(engine() % std::uint64_t(count)); }  // 0 .. count - 1
    bool chance(double p) { return unit() < p; }
};

}  // namespace molray::testing
