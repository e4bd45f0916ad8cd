#pragma once
// Seeded noise for the tests of signal processing: the same samples in every run.
#include <cstddef>
#include <random>
#include <vector>

namespace tarn::test {

// n samples uniform in [-1, 1) from the engine seeded with seed.
template <class Engine = std::mt19937_64>
std::vector<double> randomSignal(std::size_t n, unsigned seed) {
    Engine rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(n);
    for (double &x : v)
        x = u(rng);
    return v;
}

} // namespace tarn::test
