/*
 * Decides case-blind equality: texts of unequal length fail at once, then each position compares
 * after folding A-Z to a-z.
 */
#include "Core/CaseFold.h"

namespace tarn {

namespace {

// For example 'B' (66) becomes 'b' (98).
uint32_t folded(uint32_t code) { return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code; }

} // namespace

bool equalsIgnoringCase(const CString &a, const CString &b) {
    if (a.length() != b.length())
        return false;
    for (int32_t i = 0; i < a.length(); ++i) {
        if (folded(a.charAt(i)) != folded(b.charAt(i)))
            return false;
    }
    return true;
}

} // namespace tarn
