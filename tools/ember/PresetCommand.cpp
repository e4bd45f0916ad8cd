// ember preset: lists what a preset file, bank file or stored preset list holds (an embedded resource of that
// name first, else the file), through the framework's own readers.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "ToolText.h"

#include "Audio/CAudioParamStorage.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Core/CApplicationData.h"
#include "Core/CError.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CResourceReader.h"
#include "Core/CString.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

namespace ember {

namespace {

using namespace tarn;

// Describes the single positional argument that dump later reads through positional(0); runPreset
// also hands these options to operationError for its usage text.
COptionParser dumpOptions() {
    COptionParser options("ember preset dump");
    options.argument("FILE-OR-RESOURCE", "a preset (\"aprs\"), bank (\"abnk\") or preset list (\"alst\") block: "
                                         "the embedded resource of that name, else the file");
    options.note("Lists the banks, presets and entries the block holds.");
    return options;
}

// Prints the error's text on stderr and yields exit status 1. errorText consumes the error, so the
// caller must not touch it afterwards.
int fail(CError *error) {
    std::fprintf(stderr, "ember preset: %s\n", errorText(error, false).c_str());
    return 1;
}

// "1 entry", "2 entries".
std::string counted(int32_t n, const char *one, const char *many) {
    // Only exactly 1 takes the singular: 0 gives "0 entries", so an empty preset still reads as a
    // plural count.
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The shortest text that reads back as the same double.
std::string real(double value) {
    // std::to_chars without a format gives the shortest form that reads back as the same double,
    // and 64 characters leave it room, so result.ptr marks the end of the text.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string idText(uint32_t id) {
    std::string text;
    // Takes the four bytes lowest first, so an id whose low byte is 'a' prints starting with 'a'.
    // A byte outside printable ASCII becomes '?', which keeps the message on one line.
    for (int i = 0; i < 4; ++i) {
        auto c = static_cast<char>(id >> (8 * i));
        text.push_back(c >= 0x20 && c <= 0x7E ? c : '?');
    }
    return text;
}

// One element of a snapshot's group: a number, a text, a raw item's size, or components in parentheses.
std::string element(const CAudioParamStorage &values, const double *at) {
    // Each element spans getElementSize consecutive doubles starting at at. More than one is
    // printed as a tuple: a size of 2 gives "(0.5,1)".
    const int32_t size = values.getElementSize();
    std::string out = size > 1 ? "(" : "";
    for (int32_t c = 0; c < size; ++c) {
        if (c > 0)
            out += ",";
        // Without an item table each double is the value itself. With one, each double encodes a
        // key into the table, and a value that gives no key, or a key with no item, prints "<no
        // item>".
        if (!values.hasItems()) {
            out += real(at[c]);
            continue;
        }
        int32_t key;
        const CAudioParamDataItem *item =
            CAudioParamData::keyFromValue(at[c], key) ? values.getItems().findItem(key) : nullptr;
        if (item == nullptr)
            out += "<no item>";
        else if (values.getDataType() == 1)
            out += quoted(values.getItems().getString(key));
        else
            out += "<raw>";
    }
    return out + (size > 1 ? ")" : "");
}

// The values of a value block: the storage block read with the shape its own header gives.
std::string entryValues(const CMemoryBlock &block, std::string &definition) {
    // The block starts with the name of the parameter definition, handed back through definition
    // for the caller's bracketed label. The storage block follows it.
    CMemoryReader reader(block.data(), block.size());
    CString name;
    if (CError *error = reader.readString(name))
        return "<unreadable: " + errorText(error, false) + ">";
    definition = utf8(name);
    // The header (version, element size, data type) tells the shape to read the block with.
    const uint8_t *header = reader.getData();
    if (header == nullptr || reader.bytesLeft() < 12)
        return "<no storage block>";
    // The element size lies 4 bytes into the header and the data type 8 bytes in. memcpy reads
    // them in host byte order whatever their alignment, and the storage is reset to that shape
    // before load fills it.
    uint32_t elementSize = 0, dataType = 0;
    std::memcpy(&elementSize, header + 4, 4);
    std::memcpy(&dataType, header + 8, 4);
    CAudioParamStorage values;
    values.reset(static_cast<int32_t>(elementSize), dataType, 0, 0, 0);
    if (CError *error = values.load(reader))
        return "<unreadable: " + errorText(error, false) + ">";
    std::string out;
    const int32_t groups = values.getGroupCount();
    // Appended bit by bit: a chain of + on temporaries trips a false -Wrestrict in optimised GCC 12 builds.
    for (int32_t g = 0; g < groups; ++g) {
        // Group labels appear only when there are several groups: two groups of one value each
        // print "[0] 0.25 [1] 0.75".
        if (groups > 1) {
            out += g > 0 ? " [" : "[";
            out += std::to_string(g);
            out += ']';
        }
        const int32_t n = values.getElementCount(g);
        const double *data = values.getValues(g);
        for (int32_t e = 0; e < n; ++e) {
            if (!out.empty())
                out += ' ';
            out += element(values, data + static_cast<ptrdiff_t>(e) * values.getElementSize());
        }
        // A group without elements still shows as "<empty>", so it does not vanish from the line.
        if (n == 0)
            out += out.empty() ? "<empty>" : " <empty>";
    }
    // With no groups the loop adds nothing, hence the explicit label.
    return groups == 0 ? "<no groups>" : out;
}

void printPreset(const CAudioPreset &preset, const char *indent) {
    std::printf("%spreset %s: %s\n", indent, quoted(preset.name).c_str(),
                counted(preset.entries.count(), "entry", "entries").c_str());
    // Each entry's value is decoded on its own. A failure prints in place of the values and does
    // not stop the listing.
    for (const auto &entry : preset.entries) {
        std::string definition;
        std::string values = entryValues(entry.value, definition);
        std::printf("%s  %s [%s]: %s\n", indent, utf8(entry.key).c_str(), definition.c_str(), values.c_str());
    }
}

void printBank(const CAudioPresetBank &bank, const char *indent) {
    std::printf("%sbank %s: %s\n", indent, quoted(bank.name).c_str(),
                counted(bank.count(), "preset", "presets").c_str());
    const std::string inner = std::string(indent) + "  ";
    for (const CAudioPreset *preset : bank.presets)
        printPreset(*preset, inner.c_str());
}

int dump(const char *name) {
    // The index is built before open, so that a name matching an embedded resource is taken before
    // a file of that name.
    CResourceReader::buildIndex();
    CResourceReader reader;
    if (CError *error = reader.open(CString(name)))
        return fail(error);
    // The first four bytes name the block type. The position then returns to 0, so that
    // readCompressedData gets the block from its start.
    uint32_t id = 0;
    if (CError *error = reader.readUInt32(id))
        return fail(error);
    if (CError *error = reader.setPosition(0))
        return fail(error);
    if (id != CApplicationData::kTypePreset && id != CAudioPresetBank::kBlockId && id != CApplicationData::kTypeList) {
        std::fprintf(stderr, "ember preset: '%s' is a '%s' block, not a preset, bank or preset list\n", name,
                     idText(id).c_str());
        return 1;
    }
    CMemoryBlock inflated;
    if (CError *error = reader.readCompressedData(inflated, id))
        return fail(error);
    std::printf("block %s: %d bytes inflated\n", idText(id).c_str(), inflated.size());
    CMemoryReader stream(inflated.data(), inflated.size());
    if (id == CApplicationData::kTypePreset) {
        CAudioPreset preset;
        if (CError *error = preset.load(stream))
            return fail(error);
        printPreset(preset, "");
    } else if (id == CAudioPresetBank::kBlockId) {
        CAudioPresetBank bank;
        if (CError *error = bank.load(stream))
            return fail(error);
        printBank(bank, "");
    } else {
        // A list holds several banks, each printed one level deeper than the list line.
        COwningArray<CAudioPresetBank> banks;
        if (CError *error = CAudioPresetBank::readList(stream, banks))
            return fail(error);
        std::printf("list: %s\n", counted(banks.count(), "bank", "banks").c_str());
        for (const CAudioPresetBank *bank : banks)
            printBank(*bank, "  ");
    }
    return 0;
}

} // namespace

int runPreset(int argc, char **argv) {
    COptionParser options = dumpOptions();
    if (argc < 2 || std::strcmp(argv[1], "dump") != 0)
        return COptionParser::operationError("ember preset", argc < 2 ? "missing dump" : "unknown operation",
                                             {&options});
    if (!options.parse(argc - 2, argv + 2))
        return options.exitCode();
    return dump(options.positional(0));
}

} // namespace ember
