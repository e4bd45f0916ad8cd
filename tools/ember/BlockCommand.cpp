// ember block: packs a file into a compressed block and unpacks one, through the core runtime's streams, so
// that blocks made by other tools can be checked and blocks for tests can be made.
#include "COptionParser.h"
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

// The operations' failures name the command, as its other messages do.
int fail(CError *error) {
    // Writes one line to standard error and returns kExitFailure, so each operation can end with
    // return fail(error).
    std::fprintf(stderr, "ember block: %s\n", errorText(error, false).c_str());
    return kExitFailure;
}

// --id is required. The two positional arguments are read later as positional(0) and
// positional(1), and runBlock also builds this parser just to show its usage.
COptionParser packOptions() {
    COptionParser options("ember block pack");
    options.requiredOption("--id", "XXXX", "the block's four-letter identifier (printable ASCII)");
    options.argument("IN");
    options.argument("OUT");
    options.note("Compresses the file IN into one block in the file OUT.");
    return options;
}

// --expect is optional; without it, unpack reads the identifier from the block's own first four
// bytes.
COptionParser unpackOptions() {
    COptionParser options("ember block unpack");
    options.option("--expect", "XXXX", "the identifier the block must carry (else it is taken from the block)");
    options.argument("IN");
    options.argument("OUT");
    options.note("Inflates the block in the file IN into the file OUT.");
    return options;
}

// The first letter goes to the lowest byte, so "ABCD" gives 0x44434241. A text of any other
// length, or with a byte outside 0x20..0x7E, is refused; id may then hold the letters seen so far,
// and callers ignore it.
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

// Inverse of parseId, lowest byte first. Bytes outside the printable range show as '?', so an
// identifier read from any block prints as four characters.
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
    // The size is cast to int32_t for allocate and read, so larger files are refused before the
    // cast.
    if (size > INT32_MAX)
        return addError(nullptr, "tools/ember/BlockCommand", __LINE__, emptyString,
                        "File '%1' is too large for one block.", path);
    uint8_t *data = content.allocate(static_cast<int32_t>(size));
    if (CError *error = reader.read(data, static_cast<int32_t>(size)))
        return error;
    // The close result is returned, so a failure there still fails the read.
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

// The identifier is checked before any file is touched, and IN is read completely before OUT is
// opened. The size printed is that of the uncompressed content.
int pack(int argc, char **argv) {
    COptionParser options = packOptions();
    if (!options.parse(argc, argv))
        return options.exitCode();
    uint32_t id = 0;
    if (!parseId(options.value("--id"), id))
        return options.refuse("--id", options.value("--id"), "a block id is four printable ASCII letters");

    CMemoryBlock content;
    if (CError *error = readWholeFile(CString(options.positional(0)), content))
        return fail(error);
    CFileWriter writer;
    if (CError *error = writer.open(CString(options.positional(1)), 0, false))
        return fail(error);
    if (CError *error = writer.writeCompressedData(content, id))
        return fail(error);
    if (CError *error = writer.close())
        return fail(error);
    std::printf("packed '%s' block: %d bytes\n", idText(id).c_str(), content.size());
    return 0;
}

int unpack(int argc, char **argv) {
    COptionParser options = unpackOptions();
    if (!options.parse(argc, argv))
        return options.exitCode();
    uint32_t expected = 0;
    const bool haveExpected = options.has("--expect");
    if (haveExpected && !parseId(options.value("--expect"), expected))
        return options.refuse("--expect", options.value("--expect"), "a block id is four printable ASCII letters");

    CFileReader reader;
    if (CError *error = reader.open(CString(options.positional(0)), 0))
        return fail(error);
    if (!haveExpected) {
        // The block names itself: its identifier is taken as the one expected.
        if (CError *error = reader.readUInt32(expected))
            return fail(error);
        // Rewinds so readCompressedData sees the block from its first byte, identifier included.
        if (CError *error = reader.setPosition(0))
            return fail(error);
    }
    CMemoryBlock content;
    if (CError *error = reader.readCompressedData(content, expected))
        return fail(error);
    // OUT is created only after the block has been read in full.
    if (CError *error = writeWholeFile(CString(options.positional(1)), content))
        return fail(error);
    std::printf("unpacked '%s' block: %d bytes\n", idText(expected).c_str(), content.size());
    return 0;
}

} // namespace

// The operation's parser gets only the words after the operation name. With no operation or an
// unknown one, both parsers are built only so operationError can show their usage.
int runBlock(int argc, char **argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "pack"))
        return pack(argc - 2, argv + 2);
    if (argc >= 2 && !std::strcmp(argv[1], "unpack"))
        return unpack(argc - 2, argv + 2);
    const COptionParser operations[] = {packOptions(), unpackOptions()};
    return COptionParser::operationError("ember block", argc < 2 ? "missing pack or unpack" : "unknown operation",
                                         {&operations[0], &operations[1]});
}

} // namespace ember
