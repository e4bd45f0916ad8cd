#pragma once
// Conversion between the framework's 16-bit texts and the byte strings of POSIX calls. File names on POSIX
// are any bytes, so the conversion keeps every name intact both ways: bytes that are not valid UTF-8 come in
// as the units 0xDC80-0xDCFF and go out as the same bytes; other unpaired surrogates go out as their
// three-byte forms.
#include <string>

namespace tarn::platform {

std::string toUtf8(const char16_t *text);
std::string toUtf8(const char16_t *text, std::size_t length);
std::u16string fromUtf8(const char *bytes);

} // namespace tarn::platform
