/*
 * Holds one marker text, built once on first use, and tests for it, adds it or strips it at the
 * start of item texts.
 */
#include "UI/UnavailableMarker.h"

namespace tarn {

const CString &unavailableMarker() {
    static const CString marker("[N/A]");
    return marker;
}

bool hasUnavailableMarker(const CString &text) { return text.startsWith(unavailableMarker()); }

// With remove false, "Mix" becomes "[N/A]Mix", and "[N/A]Mix" stays as it is.
CString stripUnavailableMarker(const CString &text, bool remove) {
    const bool marked = hasUnavailableMarker(text);
    if (remove)
        return marked ? text.substring(unavailableMarker().length()) : text;
    if (marked)
        return text;
    CString out(unavailableMarker());
    out.append(text);
    return out;
}

} // namespace tarn
