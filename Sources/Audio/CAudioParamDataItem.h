#pragma once

#include "Core/CCheckedObject.h"

#include <cstdint>

namespace tarn {

class CError;
class CInputStream;
class COutputStream;

// One keyed item of a CAudioParamData: the text or byte block that a string or raw parameter value stands
// for. Items are created only by their set and owned by it.
class CAudioParamDataItem : public CCheckedObject {
public:
    // Type codes, equal to the data-type codes of a parameter description.
    static constexpr int32_t kTypeString = 1;
    static constexpr int32_t kTypeRaw = 2;

    ~CAudioParamDataItem() override;

    // A new item of the same type and content that the caller owns; null only when memory ran out.
    virtual CAudioParamDataItem *clone() const = 0;
    // Writes the payload alone (no key, no type).
    virtual CError *save(COutputStream &stream) const = 0;
    // Replaces the content by a payload read from the stream.
    virtual CError *load(CInputStream &stream) = 0;
    virtual int32_t getType() const = 0;
    // Whether the other item, of the same type, holds the same text or bytes.
    virtual bool sameContent(const CAudioParamDataItem &other) const = 0;
};

} // namespace tarn
