#pragma once

#include "Audio/CAudioParamDataItem.h"
#include "Core/CMemoryBlock.h"

namespace tarn {

// A raw item: one byte block (32 bytes inline). Its payload is a u32 byte count and the bytes.
class CAudioParamDataItemRaw : public CAudioParamDataItem {
public:
    CAudioParamDataItemRaw() = default;
    explicit CAudioParamDataItemRaw(const CMemoryBlock &data) : data(data) {}

    CAudioParamDataItem *clone() const override;
    CError *save(COutputStream &stream) const override;
    // A count larger than the bytes that follow fails with the stream's end-of-data error before storage
    // for it is taken.
    CError *load(CInputStream &stream) override;
    int32_t getType() const override { return kTypeRaw; }
    bool sameContent(const CAudioParamDataItem &other) const override;

    CMemoryBlock data;
};

} // namespace tarn
