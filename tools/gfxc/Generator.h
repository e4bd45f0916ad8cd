#pragma once
// The generators of gfxc, one per kind of source, each found by the extension of its source file. A generator
// reads its source and writes the complete data set file (version first) through the framework's writers, so
// the blob is exactly what the library's reader expects; its output depends on nothing but the source (and
// the pinned font files a font source names), so a build always makes the same bytes.
#include "Core/CError.h"
#include "Core/COutputStream.h"
#include "SourceText.h"

#include <string>

namespace gfxc {

using Generator = tarn::CError *(*)(const ember::SourceText &source, tarn::COutputStream &out);

// Registers a generator for sources ending in extension (".palette", ".brushes", ".font", ".imageset").
struct GeneratorRegistration {
    GeneratorRegistration(const char *extension, Generator generator);
};

// The generator for the source path's extension, or null.
Generator findGenerator(const std::string &sourcePath);

} // namespace gfxc
