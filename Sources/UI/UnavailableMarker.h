#pragma once
// The unavailable marker "[N/A]": an item or value text that begins with it stands for something that cannot
// be chosen now (lists, buttons stepping through items, the preset manager, the text wrapper).
#include "Core/CString.h"

namespace tarn {

// The process-wide marker text.
const CString &unavailableMarker();
bool hasUnavailableMarker(const CString &text);
// remove: the text without a leading marker; otherwise the marker followed by the text, unless the text
// already begins with it.
CString stripUnavailableMarker(const CString &text, bool remove);

} // namespace tarn
