// descc: compiles the XML source of a description (docs/descriptions.md) into the compiled form the library
// embeds. It runs during the build, before the library that embeds its output exists, and in the cross build
// on the build machine (the only one with the XML library).
//
//     descc SOURCE OUTPUT
//
// Exit code 0 on success, 1 when the source is wrong or the output cannot be written, 2 for wrong usage. The
// output is replaced in one step and only when its bytes change, so an unchanged description relinks nothing.
#include "CDescriptionCompiler.h"
#include "COptionParser.h"
#include "ToolOutput.h"
#include "ToolText.h"

#include "Core/CError.h"
#include "Core/CMemoryBlock.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CString.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace tarn;

int main(int argc, char **argv) {
    ember::COptionParser options("descc");
    options.argument("SOURCE", "the description's XML source");
    options.argument("OUTPUT", "the compiled description to write");
    if (!options.parse(argc - 1, argv + 1))
        return options.exitCode();
    const char *source = options.positional(0);
    CMemoryWriteBuffer compiled;
    if (CError *error = ember::CDescriptionCompiler::compile(source, compiled))
        return options.fail(std::string(source) + ": " + ember::errorText(error, true));
    CMemoryBlock bytes;
    compiled.getContents(bytes, true);
    return ember::writeToolOutput("descc", options.positional(1), bytes);
}
