#pragma once

#include "Audio/CAudioParamDataItem.h"
#include "Core/CString.h"

namespace tarn {

// A string item: one text, 8-bit or 16-bit. Its payload is one stream string.
class CAudioParamDataItemString : public CAudioParamDataItem {
public:
    CAudioParamDataItemString() = default;
    explicit CAudioParamDataItemString(const CString &text) : text(text) {}

    CAudioParamDataItem *clone() const override;
    CError *save(COutputStream &stream) const override;
    CError *load(CInputStream &stream) override;
    int32_t getType() const override { return kTypeString; }
    bool sameContent(const CAudioParamDataItem &other) const override;

    CString text;
};

} // namespace tarn
