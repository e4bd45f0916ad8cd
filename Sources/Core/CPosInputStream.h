#pragma once

#include "Core/CInputStream.h"

namespace tarn {

// An input stream with a position and a size.
class CPosInputStream : public CInputStream {
public:
    virtual CError *getPosition(int64_t &position) = 0;
    virtual CError *setPosition(int64_t position) = 0;
    virtual CError *getSize(int64_t &size) = 0;
};

} // namespace tarn
