#pragma once
// Writes a frame buffer to a PNG file (8-bit RGB) through libpng, where the build has it.
#include <string>

namespace tarn {
class CLinearBitmap;
}

namespace ember {

// False without libpng in this build.
bool pngAvailable();
// Writes the bitmap's blue-green-red bytes as an RGB picture; on failure returns false with the reason in
// problem.
bool writePng(const tarn::CLinearBitmap &bitmap, const char *path, std::string &problem);

} // namespace ember
