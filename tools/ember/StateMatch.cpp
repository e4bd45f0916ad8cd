/*
 * Judges whether two renders of the same input agree. noiseIsOn picks the rule from the maker-wide
 * setting. compare walks every sample both renders have under that rule, recording the largest
 * difference and the earliest frame beyond the bound. outcome and rule turn the result into the
 * report's text.
 */
#include "StateMatch.h"
#include "ToolText.h"

#include "Core/CGlobalData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ember {

bool StateMatch::noiseIsOn() {
    tarn::CGlobalData *global = tarn::CGlobalData::get();
    // Without the global store the noise counts as on, the looser of the two rules.
    if (global == nullptr)
        return true;
    double value = 1.0;
    // Read as the instance's switch reads it: a text that is no number leaves the default, on.
    if (!parseNumber(utf8(global->readString("denorm-enable", "1")).c_str(), value))
        return true;
    // Clamped, then rounded: 0.4 reads as off, 0.6 as on.
    return std::lround(std::clamp(value, 0.0, 1.0)) == 1;
}

StateMatch StateMatch::compare(const Channels &saved, const Channels &fresh, bool noise) {
    StateMatch match;
    match.noise = noise;
    // Differing channel counts or channel lengths already fail. Only the channels and frames
    // present in both renders are compared.
    match.matches = saved.size() == fresh.size();
    bool placed = false;
    for (std::size_t c = 0; c < saved.size() && c < fresh.size(); ++c) {
        if (saved[c].size() != fresh[c].size())
            match.matches = false;
        for (std::size_t i = 0; i < saved[c].size() && i < fresh[c].size(); ++i) {
            const double a = saved[c][i], b = fresh[c][i];
            const double difference = std::fabs(a - b);
            match.largest = std::max(match.largest, difference);
            // With the noise on, a = 0.5 allows 1e-8 + 0.5 * 2^-23, about 7e-8.
            const double allowed = noise ? kNoiseAbsolute + std::ldexp(std::max(std::fabs(a), std::fabs(b)), -23) : 0.0;
            // Not "difference > allowed": a NaN on one side must not pass.
            if (!(difference <= allowed) && (a == a || b == b)) {
                match.matches = false;
                // Keeps the lowest frame across channels. On a tie the earlier channel stays,
                // because the test is strict.
                if (!placed || i < match.frame) {
                    match.frame = i;
                    match.channel = c;
                    placed = true;
                }
            }
        }
    }
    return match;
}

std::string StateMatch::outcome() const {
    if (largest == 0.0 && matches)
        return "bit-identical output";
    char text[96];
    std::snprintf(text, sizeof text, "%s output, largest difference %.3g", matches ? "the same" : "different", largest);
    return text;
}

std::string StateMatch::rule() const {
    if (!noise)
        return "bit for bit (the anti-denormal noise is off: \"denorm-enable\" is 0)";
    char text[160];
    std::snprintf(text, sizeof text,
                  "within %g + 2^-23 of each sample (the anti-denormal noise is on, seeded per instance: "
                  "\"denorm-enable\" is 1)",
                  kNoiseAbsolute);
    return text;
}

} // namespace ember
