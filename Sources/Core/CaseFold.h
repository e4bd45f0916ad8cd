#pragma once
// Comparison of texts that a user types against texts the program shows: the ASCII letters A-Z and a-z count
// as equal to their other case; every other character compares exactly, whatever the widths.
#include "Core/CString.h"

namespace tarn {

bool equalsIgnoringCase(const CString &a, const CString &b);

} // namespace tarn
