/*
 * Implements the raw item, whose payload is a u32 byte count followed by the bytes; cloning and
 * comparison use the whole block, and stream errors come back tagged with this unit and line.
 */
#include "Audio/CAudioParamDataItemRaw.h"

#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/COutputStream.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/CAudioParamDataItemRaw";
}

CAudioParamDataItem *CAudioParamDataItemRaw::clone() const { return new CAudioParamDataItemRaw(data); }

bool CAudioParamDataItemRaw::sameContent(const CAudioParamDataItem &other) const {
    // The type code is checked before the cast, so an item of another type compares unequal.
    return other.getType() == kTypeRaw && static_cast<const CAudioParamDataItemRaw &>(other).data == data;
}

CError *CAudioParamDataItemRaw::save(COutputStream &stream) const {
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(data.size())))
        return withLocation(error, kUnit, __LINE__);
    // An empty block writes only its count of zero.
    if (data.size() > 0)
        if (CError *error = stream.write(data.data(), data.size()))
            return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioParamDataItemRaw::load(CInputStream &stream) {
    if (CError *error = stream.readBlob(data)) {
        // A failed read leaves the item empty, never partly filled.
        data.clear();
        return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

} // namespace tarn
