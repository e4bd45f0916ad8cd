// gfxc: turns the readable sources of the editor's graphic data under Gfx/ (palettes, the brush set, fonts,
// image sets) into the data set files the library embeds. It runs during the build, before the library that
// embeds its output exists, and in the cross build on the build machine (the only one with the drawing and
// font libraries; the plug-in links neither).
//
//     gfxc SOURCE OUTPUT
//
// Exit code 0 on success, 1 when the source is wrong or the output cannot be written, 2 for wrong usage. The
// output is replaced in one step and only when its bytes change.
#include "COptionParser.h"
#include "Generator.h"
#include "SourceText.h"
#include "ToolOutput.h"

#include "Core/CMemoryBlock.h"
#include "Core/CMemoryWriteBuffer.h"

#include <map>
#include <string>

namespace tarn {
// The data set code picks scale variants by the application's UI scale; the tool writes every variant and has
// no application to read one from.
double uiScale = 1.0;
} // namespace tarn

namespace gfxc {

namespace {

std::map<std::string, Generator> &generators() {
    static std::map<std::string, Generator> table;
    return table;
}

} // namespace

GeneratorRegistration::GeneratorRegistration(const char *extension, Generator generator) {
    generators()[extension] = generator;
}

Generator findGenerator(const std::string &sourcePath) {
    const size_t dot = sourcePath.rfind('.');
    const size_t slash = sourcePath.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return nullptr;
    const auto found = generators().find(sourcePath.substr(dot));
    return found == generators().end() ? nullptr : found->second;
}

} // namespace gfxc

int main(int argc, char **argv) {
    ember::COptionParser options("gfxc");
    options.argument("SOURCE", "a palette, brush set, font or image set source");
    options.argument("OUTPUT", "the data set file to write");
    if (!options.parse(argc - 1, argv + 1))
        return options.exitCode();
    const char *sourcePath = options.positional(0);
    const gfxc::Generator generator = gfxc::findGenerator(sourcePath);
    if (generator == nullptr)
        return options.fail(std::string(sourcePath) + ": no generator for this kind of source");
    ember::SourceText source;
    tarn::CMemoryWriteBuffer out;
    tarn::CError *error = ember::SourceText::load(sourcePath, source);
    if (error == nullptr)
        error = generator(source, out);
    if (error != nullptr)
        return options.fail(error);
    tarn::CMemoryBlock bytes;
    out.getContents(bytes, true);
    return ember::writeToolOutput("gfxc", options.positional(1), bytes);
}
