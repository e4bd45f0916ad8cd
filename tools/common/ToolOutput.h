#pragma once
// How the build-time generators (descc, gfxc) put their output in place: written only when its bytes change,
// so an unchanged source relinks nothing, and through a temporary file renamed into its place in one step, so
// an interrupted build never leaves half a blob behind.
#include "Core/CMemoryBlock.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace ember {

// 0 on success; otherwise prints "<tool>: <why>" and returns 1.
inline int writeToolOutput(const char *tool, const char *path, const tarn::CMemoryBlock &bytes) {
    const auto fail = [tool](const std::string &message) {
        std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
        return 1;
    };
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

} // namespace ember
