// ember desc: compiles the XML source of a description and shows compiled descriptions as a tree.
#include "CDescriptionCompiler.h"
#include "CDescriptionSchema.h"
#include "COptionParser.h"
#include "EmberCommands.h"
#include "ToolText.h"

#include "Core/CClassRegistry.h"
#include "Core/CDescriptionCursor.h"
#include "Core/CDescriptionStringTable.h"
#include "Core/CError.h"
#include "Core/CFileReader.h"
#include "Core/CFileWriter.h"
#include "Core/CMemoryBlock.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CString.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

using namespace tarn;

namespace {

// Source unit named in the error records made here.
const char kUnit[] = "tools/ember/DescCommand";

// runDesc also builds this parser and the dump one only to show usage when the operation is
// missing or unknown.
ember::COptionParser compileOptions() {
    ember::COptionParser options("ember desc compile");
    options.argument("SOURCE.xml", "the description's XML source");
    options.argument("OUTPUT", "the compiled description to write");
    return options;
}

ember::COptionParser dumpOptions() {
    ember::COptionParser options("ember desc dump");
    options.argument("COMPILED", "a compiled description, listed as a tree");
    return options;
}

// Prints the error's text (every entry) and deletes it.
int report(CError *error) {
    // Returns 1 so each command can end with return report(error).
    std::fprintf(stderr, "ember desc: %s\n", ember::errorText(error, true).c_str());
    return 1;
}

// Command-line words are taken as UTF-8 when made into paths.
CString pathArgument(const char *argument) {
    CString path;
    path.assignUtf8(argument);
    return path;
}

// Each step runs only if the last one succeeded. Sizes above INT32_MAX are refused because the
// block is sized with int32_t, and an empty file gets an empty block with no read.
CError *readFile(const char *path, CMemoryBlock &bytes) {
    CFileReader file;
    CError *error = file.open(pathArgument(path), 0);
    int64_t size = 0;
    if (error == nullptr)
        error = file.getSize(size);
    if (error == nullptr && size > INT32_MAX)
        error = addError(nullptr, kUnit, __LINE__, emptyString,
                         "@tarnstr_DescCommand_readFile_TooLarge File '%1' is too large for a compiled description.",
                         pathArgument(path));
    if (error == nullptr) {
        bytes.allocate(static_cast<int32_t>(size));
        if (size > 0)
            error = file.read(bytes.data(), static_cast<int32_t>(size));
    }
    if (error == nullptr)
        error = file.close();
    return error != nullptr ? addError(error, kUnit, __LINE__, emptyString, emptyString) : nullptr;
}

// Writes the dump to standard output as UTF-8 as it goes: one line can hold tens of thousands of pairs,
// so no line is gathered into a single string.
class DumpOutput {
public:
    // ASCII literals go out directly; CString text is converted to UTF-8 first.
    void add(const char *ascii) { std::fputs(ascii, stdout); }
    void add(const CString &text) { write(ember::utf8(text)); }
    void addQuoted(const CString &text) { write(ember::quoted(text)); }
    // Two spaces per level: depth 2 gives four.
    void indent(int32_t depth) {
        for (int32_t i = 0; i < depth; ++i)
            std::fputs("  ", stdout);
    }

private:
    // Writes the bytes as they are, with no terminator or newline added.
    static void write(const std::string &bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
};

// Reads one node and prints it: its attribute pairs complete the line begun by the caller (indentation, tag,
// name), its children follow one level deeper. A run-time template shows its type and then its body's root
// element in its place, so the dump has the shape of the XML source.
CError *dumpNode(CDescriptionCursor &cursor, const CDescriptionStringTable &strings, int32_t depth, DumpOutput &out) {
    uint8_t kind = 0;
    if (CError *error = cursor.readKind(kind))
        return addError(error, kUnit, __LINE__, emptyString, emptyString);
    // Any kind other than 0 is read as a template, and kinds other than 1 are printed. The body is
    // read by its own cursor over just its bytes, carrying on the outer cursor's depth. Its
    // leading u32 type index is skipped, and its root element is dumped at this depth because the
    // caller already printed the line's start.
    if (kind != 0) {
        const CString *type = nullptr;
        const uint8_t *body = nullptr;
        uint32_t length = 0;
        if (CError *error = cursor.readTemplate(strings, type, body, length))
            return addError(error, kUnit, __LINE__, emptyString, emptyString);
        out.add(" (");
        out.add(*type);
        if (kind != 1) {
            out.add(", kind ");
            out.add(CString::fromInt(kind));
        }
        out.add(")");
        CDescriptionCursor bodyCursor(body, static_cast<int32_t>(length), cursor.depth());
        CError *error = bodyCursor.skipTypeIndex();
        if (error == nullptr)
            error = bodyCursor.enterNode();
        if (error == nullptr)
            error = dumpNode(bodyCursor, strings, depth, out);
        // Every byte of the body must be used, or the dump fails.
        if (error == nullptr && !bodyCursor.atEnd())
            error = addError(nullptr, kUnit, __LINE__, emptyString,
                             "@tarnstr_DescCommand_dump_BodyTrailing Body of template type '%1' ends %2 bytes before "
                             "its length says.",
                             *type, CString::fromInt(bodyCursor.remaining()));
        return error != nullptr ? addError(error, kUnit, __LINE__, emptyString, emptyString) : nullptr;
    }

    // Pairs print as name=value with the value quoted, and the newline then ends the caller's
    // line.
    int32_t count = 0;
    CError *error = cursor.readCount(count);
    for (int32_t i = 0; error == nullptr && i < count; ++i) {
        const CString *name = nullptr;
        const CString *value = nullptr;
        error = cursor.readAttribute(strings, name, value);
        if (error == nullptr) {
            out.add(" ");
            out.add(*name);
            out.add("=");
            out.addQuoted(*value);
        }
    }
    if (error == nullptr)
        out.add("\n");
    if (error == nullptr)
        error = cursor.readCount(count);
    // count is reused for the children. Each child line holds the indentation, the tag and its
    // quoted name unless the name is empty; the child's own pairs then finish the line.
    for (int32_t i = 0; error == nullptr && i < count; ++i) {
        const CString *tag = nullptr;
        const CString *name = nullptr;
        error = cursor.readChild(strings, tag, name);
        if (error != nullptr)
            break;
        out.indent(depth + 1);
        out.add(*tag);
        if (!name->isEmpty()) {
            out.add(" ");
            out.addQuoted(*name);
        }
        error = cursor.enterNode();
        if (error == nullptr)
            error = dumpNode(cursor, strings, depth + 1, out);
        // Runs for each child read, even if entering or dumping it failed, before the loop checks
        // the error.
        cursor.leaveNode();
    }
    return error != nullptr ? addError(error, kUnit, __LINE__, emptyString, emptyString) : nullptr;
}

// The string table is made from the whole file and released on every path after that; its root
// cursor starts at the u32 root type. Index 0, the empty text, prints just (root), and an index
// with no text prints as # and its number. Bytes left after the root node fail the dump.
CError *dumpDescription(const CMemoryBlock &bytes) {
    CDescriptionStringTable *strings = nullptr;
    if (CError *error = CDescriptionStringTable::create(strings, bytes.data(), bytes.size()))
        return addError(error, kUnit, __LINE__, emptyString, emptyString);
    CDescriptionCursor cursor = strings->rootCursor();
    DumpOutput out;
    uint32_t rootType = 0;
    CError *error = cursor.readUInt32(rootType);
    if (error == nullptr) {
        out.add("(root");
        if (rootType != 0) {
            out.add(" ");
            const CString *type = strings->string(static_cast<int32_t>(rootType));
            out.add(type != nullptr ? *type : "#" + CDescriptionCursor::decimal(rootType));
        }
        out.add(")");
        error = dumpNode(cursor, *strings, 0, out);
    }
    if (error == nullptr && !cursor.atEnd())
        error = addError(nullptr, kUnit, __LINE__, emptyString,
                         "@tarnstr_DescCommand_dump_Trailing %1 bytes follow the root node at byte %2.",
                         CString::fromInt(cursor.remaining()), CString::fromInt(cursor.offset()));
    strings->release();
    return error != nullptr ? addError(error, kUnit, __LINE__, emptyString, emptyString) : nullptr;
}

// Checks a compiled description's attributes against the class records of every registry type of the
// library; the source's text gives the lines of the attributes it refuses.
CError *checkSchema(const char *source, CMemoryBlock &bytes) {
    CClassRegistry registry;
    if (CError *error = registry.fill())
        return addError(error, kUnit, __LINE__, emptyString, emptyString);
    // The source text is read whole into a string, from which the check takes the lines it
    // reports.
    std::ifstream file(source, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    CError *error = ember::CDescriptionSchema::check(bytes.data(), bytes.size(), registry, text.str());
    // Errors are tagged with the source path.
    return error != nullptr ? addError(error, kUnit, __LINE__, pathArgument(source), emptyString) : nullptr;
}

// Compiles into memory and runs the schema check before the target is opened, so a refused
// description never creates OUTPUT.
int compileCommand(const char *source, const char *target) {
    CMemoryWriteBuffer compiled;
    CError *error = ember::CDescriptionCompiler::compile(source, compiled);
    if (error != nullptr)
        return report(error);
    CMemoryBlock bytes;
    compiled.getContents(bytes, true);
    if (CError *refused = checkSchema(source, bytes))
        return report(refused);
    CFileWriter file;
    error = file.open(pathArgument(target), 0, false);
    if (error == nullptr)
        error = file.write(bytes.data(), bytes.size());
    if (error == nullptr)
        error = file.close();
    return error != nullptr ? report(error) : 0;
}

int dumpCommand(const char *path) {
    CMemoryBlock bytes;
    CError *error = readFile(path, bytes);
    if (error == nullptr)
        error = dumpDescription(bytes);
    // Flushes the dump printed so far before any error goes to standard error.
    std::fflush(stdout);
    return error != nullptr ? report(error) : 0;
}

} // namespace

namespace ember {

// argv[1] picks the operation, and its parser sees only the words after it; a missing or unknown
// operation shows the usage of both.
int runDesc(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "compile") == 0) {
        COptionParser options = compileOptions();
        return options.parse(argc - 2, argv + 2) ? compileCommand(options.positional(0), options.positional(1))
                                                 : options.exitCode();
    }
    if (argc >= 2 && std::strcmp(argv[1], "dump") == 0) {
        COptionParser options = dumpOptions();
        return options.parse(argc - 2, argv + 2) ? dumpCommand(options.positional(0)) : options.exitCode();
    }
    const COptionParser compile = compileOptions();
    const COptionParser dump = dumpOptions();
    return COptionParser::operationError("ember desc", argc < 2 ? "missing compile or dump" : "unknown operation",
                                         {&compile, &dump});
}

} // namespace ember
