/*
 * Implements the string item, whose payload is one stream string written by writeString and read
 * back by readString; stream errors come back tagged with this unit and line.
 */
#include "Audio/CAudioParamDataItemString.h"

#include "Core/CError.h"
#include "Core/CInputStream.h"
#include "Core/COutputStream.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/CAudioParamDataItemString";
}

CAudioParamDataItem *CAudioParamDataItemString::clone() const { return new CAudioParamDataItemString(text); }

bool CAudioParamDataItemString::sameContent(const CAudioParamDataItem &other) const {
    // Only a string item can match: the type test comes before the cast, and the texts then
    // compare with CString's equality.
    return other.getType() == kTypeString && static_cast<const CAudioParamDataItemString &>(other).text == text;
}

CError *CAudioParamDataItemString::save(COutputStream &stream) const {
    if (CError *error = stream.writeString(text))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

CError *CAudioParamDataItemString::load(CInputStream &stream) {
    if (CError *error = stream.readString(text))
        return withLocation(error, kUnit, __LINE__);
    return nullptr;
}

} // namespace tarn
