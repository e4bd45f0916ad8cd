#pragma once
// Whether a fresh instance given a plug-in's saved state renders what the instance that saved it rendered. A
// plug-in of this maker adds anti-denormal noise of +-1e-11 to its input, from a generator each instance seeds
// for itself, while the maker-wide setting "denorm-enable" is on (the default): two instances in the same state
// then differ by what that noise becomes on its way through the chain. So the outputs must be bit-identical
// while the setting is 0, and otherwise agree within a bound the noise explains but a wrong state does not:
// kNoiseAbsolute plus one step of the 32-bit float output at the sample's magnitude (2^-23 of it).
#include "PluginRun.h"

#include <cstddef>
#include <string>

namespace ember {

struct StateMatch {
    static constexpr double kNoiseAbsolute = 1e-8;

    // Whether the anti-denormal noise runs: the maker-wide setting "denorm-enable", as an instance reads it
    // from the maker's settings folder (on unless it reads as 0).
    static bool noiseIsOn();
    // Compares the two renders under the rule for noise (on or off).
    static StateMatch compare(const Channels &saved, const Channels &fresh, bool noise);

    bool noise = false;
    bool matches = false;
    // The largest difference of any sample, and where the first difference beyond the rule lies.
    double largest = 0.0;
    std::size_t frame = 0;
    std::size_t channel = 0;

    // What was found, for the tool's report: "bit-identical output" or "the same output, largest difference D".
    std::string outcome() const;
    // What was required: "bit for bit (...)" or "within ... (...)", with the state of the noise.
    std::string rule() const;
};

} // namespace ember
