#pragma once
// The demonstration graphic data of "ember gfx demo": one data set of each kind, drawn procedurally, for the
// tool's own checks and for trying the other gfx operations without authored data.
#include "Core/CError.h"
#include "Core/CString.h"

namespace ember {

// Writes demo.is (image set), demo.fnt (font), demo.pal (palette) and demo.bs (brush set) into the folder.
tarn::CError *writeGfxDemo(const tarn::CString &folder);

} // namespace ember
