// ember block: packs a file into a compressed block and unpacks one, through the core runtime's streams, so
// that blocks made by other tools can be checked and blocks for tests can be made.
#include "EmberCommands.h"
#include "ToolText.h"

#include "Core/CError.h"
#include "Core/CFileReader.h"
#include "Core/CFileWriter.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CString.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace ember {

namespace {

using namespace tarn;

const char kUsage[] = "usage: ember block pack --id XXXX IN OUT\n"
                      "       ember block unpack [--expect XXXX] IN OUT\n"
                      "  pack     compresses the file IN into one block with the four-letter identifier XXXX\n"
                      "  unpack   inflates the block in the file IN into the file OUT; with --expect the block\n"
                      "           must carry that identifier, else it is taken from the block\n";

int usage(const char *problem) {
    std::fprintf(stderr, "ember block: %s\n%s", problem, kUsage);
    return 2;
}

int fail(CError *error) {
    std::fprintf(stderr, "ember block: %s\n", errorText(error, false).c_str());
    return 1;
}

bool parseId(const char *text, uint32_t &id) {
    if (std::strlen(text) != 4)
        return false;
    id = 0;
    for (int i = 0; i < 4; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7E)
            return false;
        id |= static_cast<uint32_t>(c) << (8 * i);
    }
    return true;
}

std::string idText(uint32_t id) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        auto c = static_cast<char>(id >> (8 * i));
        text.push_back(c >= 0x20 && c <= 0x7E ? c : '?');
    }
    return text;
}

CError *readWholeFile(const CString &path, CMemoryBlock &content) {
    CFileReader reader;
    if (CError *error = reader.open(path, 0))
        return error;
    int64_t size = 0;
    if (CError *error = reader.getSize(size))
        return error;
    if (size > INT32_MAX)
        return addError(nullptr, "tools/ember/BlockCommand", __LINE__, emptyString,
                        "File '%1' is too large for one block.", path);
    uint8_t *data = content.allocate(static_cast<int32_t>(size));
    if (CError *error = reader.read(data, static_cast<int32_t>(size)))
        return error;
    return reader.close();
}

CError *writeWholeFile(const CString &path, const CMemoryBlock &content) {
    CFileWriter writer;
    if (CError *error = writer.open(path, 0, false))
        return error;
    if (CError *error = writer.write(content.data(), content.size()))
        return error;
    return writer.close();
}

int pack(int argc, char **argv) {
    uint32_t id = 0;
    bool haveId = false;
    const char *paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--id")) {
            if (i + 1 >= argc || !parseId(argv[++i], id))
                return usage("--id needs four printable ASCII letters");
            haveId = true;
        } else if (pathCount < 2) {
            paths[pathCount++] = argv[i];
        } else {
            return usage("too many arguments");
        }
    }
    if (!haveId)
        return usage("pack needs --id");
    if (pathCount != 2)
        return usage("pack needs IN and OUT");

    CMemoryBlock content;
    if (CError *error = readWholeFile(CString(paths[0]), content))
        return fail(error);
    CFileWriter writer;
    if (CError *error = writer.open(CString(paths[1]), 0, false))
        return fail(error);
    if (CError *error = writer.writeCompressedData(content, id))
        return fail(error);
    if (CError *error = writer.close())
        return fail(error);
    std::printf("packed '%s' block: %d bytes\n", idText(id).c_str(), content.size());
    return 0;
}

int unpack(int argc, char **argv) {
    uint32_t expected = 0;
    bool haveExpected = false;
    const char *paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--expect")) {
            if (i + 1 >= argc || !parseId(argv[++i], expected))
                return usage("--expect needs four printable ASCII letters");
            haveExpected = true;
        } else if (pathCount < 2) {
            paths[pathCount++] = argv[i];
        } else {
            return usage("too many arguments");
        }
    }
    if (pathCount != 2)
        return usage("unpack needs IN and OUT");

    CFileReader reader;
    if (CError *error = reader.open(CString(paths[0]), 0))
        return fail(error);
    if (!haveExpected) {
        // The block names itself: its identifier is taken as the one expected.
        if (CError *error = reader.readUInt32(expected))
            return fail(error);
        if (CError *error = reader.setPosition(0))
            return fail(error);
    }
    CMemoryBlock content;
    if (CError *error = reader.readCompressedData(content, expected))
        return fail(error);
    if (CError *error = writeWholeFile(CString(paths[1]), content))
        return fail(error);
    std::printf("unpacked '%s' block: %d bytes\n", idText(expected).c_str(), content.size());
    return 0;
}

} // namespace

int runBlock(int argc, char **argv) {
    if (argc < 2)
        return usage("missing pack or unpack");
    if (!std::strcmp(argv[1], "pack"))
        return pack(argc - 2, argv + 2);
    if (!std::strcmp(argv[1], "unpack"))
        return unpack(argc - 2, argv + 2);
    return usage("unknown operation");
}

} // namespace ember
