#pragma once
// One number printed through a format that comes from a description (ruler labels, knob scales). Such a
// format may hold literal text, "%%" and at most one conversion of a double: f, e or g (either case) with
// flags, a width and a precision of up to three digits each and an optional "l". Anything else (a "*", a
// second conversion, a conversion of another type) would read arguments that are not there, so the number
// is then printed plainly ("%g"). The text is cut at kMaxFormattedLength characters.
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

constexpr int32_t kMaxFormattedLength = 127;

// True when the format can be handed to the formatter with one double.
bool isDoubleFormat(const char *format);

// The value printed through the format (8-bit text), or plainly when the format does not qualify.
CString formatDouble(const CString &format, double value);

} // namespace tarn
