// descc: compiles the XML source of a description (docs/descriptions.md) into the compiled form the library
// embeds. It runs during the build, before the library that embeds its output exists, and in the cross build
// on the build machine (the only one with the XML library).
//
//     descc SOURCE OUTPUT
//
// Exit code 0 on success, 1 when the source is wrong or the output cannot be written, 2 for wrong usage. The
// output is replaced in one step and only when its bytes change, so an unchanged description relinks nothing.
#include "CDescriptionCompiler.h"
#include "ToolText.h"

#include "Core/CError.h"
#include "Core/CMemoryBlock.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CString.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

using namespace tarn;

namespace {

int fail(const std::string &message) {
    std::fprintf(stderr, "descc: %s\n", message.c_str());
    return 1;
}

// Writes the bytes unless the file holds them already, through a temporary file renamed into its place.
int writeOutput(const char *path, const CMemoryBlock &bytes) {
    const std::string wanted(reinterpret_cast<const char *>(bytes.data()), static_cast<size_t>(bytes.size()));
    {
        std::ifstream existing(path, std::ios::binary);
        if (existing) {
            const std::string held((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
            if (held == wanted)
                return 0;
        }
    }
    const std::string temporary = std::string(path) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(wanted.data(), static_cast<std::streamsize>(wanted.size()));
        if (!out.flush())
            return fail("cannot write " + temporary);
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
        return fail("cannot put " + temporary + " in the place of " + path + ": " + error.message());
    return 0;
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
    return writeOutput(argv[2], bytes);
}
