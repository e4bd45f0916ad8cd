#pragma once
// Base of the filter generators: objects of the shared description that turn a sample rate and a few named
// parameter values into the coefficient sets of a filter.
#include "Audio/Filters/CAudioFilterCoeffList.h"
#include "Core/CObject.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CORVELContext;

// Value name -> position in the values a caller hands to make.
using CAudioFilterValueNames = CTreeMap<CString, int32_t>;

// Generators live once, in the shared tree, and serve every plug-in instance: they read their attributes in
// init and are read-only afterwards, so make may run on any number of threads at once. Everything per instance
// (the list, the filter workspace of the context) belongs to the caller.
class CAudioFilterGen : public CObject {
public:
    CAudioFilterGen() = default;
    ~CAudioFilterGen() override = default;

    // Design. Appends the sets of the design for `rate` (Hz) to the list; FIR generators add their delay to
    // its latency. Never removes sets and never resets the latency: the caller empties the list to rebuild.
    //
    // values[0 .. count-1] are plain-unit parameter values ("freq" Hz, "gain" linear amplitude, "bw"
    // octaves, "length" seconds, "power" a number) found by name through `names`. IIR generators take the
    // kernel set of each section from the context's filter workspace (no context: no kernel set). `extra` is
    // the caller's opaque data; only the serial generator passes it on. A value the design needs but does not
    // find, or a design whose numbers would not be finite, appends nothing; nothing is reported.
    virtual void make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
                      const CAudioFilterValueNames &names, CORVELContext *context, void *extra) const = 0;

    // The value of that name: present only when the name is mapped to a position in 0 .. count-1.
    static bool findValue(const double *values, int32_t count, const CAudioFilterValueNames &names, const char *name,
                          double &value);

    // Appends one IIR section with the kernel set of `key` (standard rows of the filter workspace), the
    // numerator and the denominator given already divided by a0. Nothing is appended, and null returned, when
    // a coefficient is not finite (such a section would never recover from the first sample) or the set
    // cannot be allocated.
    static CAudioFilterCoeffSet *appendSection(CAudioFilterCoeffList &list, CORVELContext *context, int32_t key,
                                               const double *numerator, int32_t numeratorCount,
                                               const double *denominator, int32_t denominatorCount);

    // Numeric choices taken from parameter values are rounded to the nearest integer, halves away from zero.
    static double roundHalfAway(double value);

    static void buildAttrTable(CObjectClass *record);
};

} // namespace tarn
