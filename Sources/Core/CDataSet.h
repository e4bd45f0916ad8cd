#pragma once
// Base of the graphic data sets (brush sets, fonts, image sets, palettes): a data set reads itself whole from
// a stream and writes the same layout back. Every format begins with a u32 version; only version 1 has
// contents, any other reads as an empty set without error.
#include "Core/CCheckedObject.h"
#include "Core/CError.h"

#include <cstdint>

namespace tarn {

class CInputStream;
class COutputStream;
class CString;

class CDataSet : public CCheckedObject {
public:
    ~CDataSet() override = default;

    // The four bytes of the kind's tag in memory order spell its name ("brsh", "font", "imgs", "plte").
    virtual uint32_t getTypeTag() const = 0;
    virtual CError *read(CInputStream &stream) = 0;
    virtual CError *write(COutputStream &stream) const = 0;

    // Reads the data set from the embedded resource of that name, else from the file of that name.
    CError *load(const CString &name);
};

// The variant of a scale-dependent record to keep: the first of the m scales nearest to the UI scale, or -1
// for none (m = 0, or only NaN scales).
int32_t chooseScaleVariant(const double *scales, int32_t m);

} // namespace tarn
