#pragma once

namespace tarn {
class CError;
class COutputStream;
} // namespace tarn

namespace ember {

// Turns the XML source of a description (docs/descriptions.md) into the compiled form that the object tree
// loads. Needs the XML library, which only builds for the developers' own machines have.
class CDescriptionCompiler {
public:
    static bool isAvailable();
    // Reads the XML file at sourcePath (UTF-8 path) and writes the compiled description to out.
    static tarn::CError *compile(const char *sourcePath, tarn::COutputStream &out);
};

} // namespace ember
