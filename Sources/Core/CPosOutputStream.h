#pragma once

#include "Core/COutputStream.h"

namespace tarn {

// An output stream with a position and a size.
class CPosOutputStream : public COutputStream {
public:
    virtual CError *getPosition(int64_t &position) = 0;
    virtual CError *setPosition(int64_t position) = 0;
    virtual CError *getSize(int64_t &size) = 0;
};

} // namespace tarn
