// descc: compiles the XML source of a description (docs/descriptions.md) into the compiled form the library
// embeds. It runs during the build, before the library that embeds its output exists, and in the cross build
// on the build machine (the only one with the XML library).
//
//     descc SOURCE OUTPUT
//
// Exit code 0 on success, 1 when the source is wrong or the output cannot be written, 2 for wrong usage. The
// output is replaced in one step and only when its bytes change, so an unchanged description relinks nothing.
#include "CDescriptionCompiler.h"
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

namespace {

int fail(const std::string &message) {
    std::fprintf(stderr, "descc: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: descc SOURCE OUTPUT\n");
        return 2;
    }
    CMemoryWriteBuffer compiled;
    if (CError *error = ember::CDescriptionCompiler::compile(argv[1], compiled)) {
        return fail(std::string(argv[1]) + ": " + ember::errorText(error, true));
    }
    CMemoryBlock bytes;
    compiled.getContents(bytes, true);
    return ember::writeToolOutput("descc", argv[2], bytes);
}
