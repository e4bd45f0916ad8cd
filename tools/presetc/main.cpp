// presetc: turns a readable preset source (docs/presets.md) into the compressed block the library embeds: a
// bank ("abnk") or a preset list ("alst"). The streams are written by the framework's own preset, bank and
// storage classes. It runs during the build, before the library that embeds its output exists.
//
//     presetc SOURCE OUTPUT
//
// Exit code 0 on success, 1 when the source is wrong or the output cannot be written (the message names the
// source line), 2 for wrong usage. The output is replaced in one step and only when its bytes change.
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamData.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamStorage.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Core/CApplicationData.h"
#include "Core/CError.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CString.h"
#include "COptionParser.h"
#include "SourceText.h"
#include "ToolOutput.h"
#include "ToolText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tarn;

namespace {

// One word of a source line. quoted records that it was written in quotes, which is how texts are
// told apart from numbers and keys.
struct Token {
    std::string text;
    bool quoted = false;
};

// One entry as written: its values, all numbers or all texts.
struct Entry {
    std::vector<Token> values;
    // The source line of the entry, used in messages raised while parsing and later in valueBlock.
    int line = 0;
};

struct Preset {
    std::string name;
    // Keyed by the entry key. Because std::map keeps keys sorted, buildBank writes the entries in
    // key order rather than source order.
    std::map<std::string, Entry> entries;
    int line = 0;
};

struct Bank {
    std::string name;
    // namePrefix is put before every preset name, and definitionPrefix before every key to form
    // the definition name in its value block.
    std::string namePrefix;
    std::string definitionPrefix;
    // Entries that buildBank gives to each preset that does not set the key itself.
    std::map<std::string, Entry> every;
    // The keys that a preset line's trailing values fill, in order; each columns line replaces the
    // set for the presets that follow it.
    std::vector<std::string> columns;
    std::vector<Preset> presets;
};

struct Source {
    // Either "abnk" or "alst" once the block line is read; it stays empty until then.
    std::string kind;
    std::vector<Bank> banks;
};

// Thrown by fail and failWith and caught only in main, which prints the message and exits with 1.
class Failure {
public:
    std::string message;
};

// Set by run before parsing, so every message raised by fail starts with the source path.
std::string g_sourceName;

[[noreturn]] void fail(int line, const std::string &message) {
    throw Failure{g_sourceName + ":" + std::to_string(line) + ": " + message};
}

[[noreturn]] void failWith(CError *error, const std::string &what) {
    throw Failure{what + ": " + ember::errorText(error, false)};
}

// The words of a source line as tokens.
std::vector<Token> tokensOf(const ember::SourceLine &line) {
    std::vector<Token> tokens;
    for (size_t i = 0; i < line.words.size(); ++i)
        tokens.push_back(Token{line.words[i], line.quoted[i]});
    return tokens;
}

double number(const Token &token, int line) {
    double value = 0;
    const char *end = token.text.data() + token.text.size();
    // The whole token must be consumed and the result finite. Example: "1.5x" stops at x so ptr
    // differs from end, and "inf" parses but fails isfinite.
    auto [ptr, ec] = std::from_chars(token.text.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        fail(line, "'" + token.text + "' is not a number");
    return value;
}

void checkValues(const std::vector<Token> &values, int line) {
    if (values.empty())
        fail(line, "an entry needs at least one value");
    // Every value must share the first one's quoted flag, and unquoted values must parse; the
    // number is discarded here and read again in valueBlock.
    for (const Token &value : values) {
        if (value.quoted != values.front().quoted)
            fail(line, "the values of one entry are all numbers or all texts");
        if (!value.quoted)
            number(value, line);
    }
}

const Token &single(const std::vector<Token> &tokens, int line, const char *what) {
    // Exactly the keyword and one quoted word, nothing more.
    if (tokens.size() != 2 || !tokens[1].quoted)
        fail(line, std::string(what) + " takes one quoted text");
    return tokens[1];
}

Source parse(const ember::SourceText &text) {
    Source source;
    // bank and preset always point at the last element appended. Each is set right after its
    // emplace_back, and preset is cleared when a new bank starts, so a vector growing never leaves
    // either one pointing at a moved element.
    Bank *bank = nullptr;
    Preset *preset = nullptr;
    int lineNumber = 0;
    for (const ember::SourceLine &line : text.lines()) {
        lineNumber = line.number;
        std::vector<Token> tokens = tokensOf(line);
        const Token &word = tokens[0];
        if (word.quoted)
            fail(lineNumber, "a line begins with a keyword or a key");
        // block must come first and only once; every other line is rejected until it has been
        // read.
        if (word.text == "block") {
            if (!source.kind.empty())
                fail(lineNumber, "block is given twice");
            if (tokens.size() != 2 || tokens[1].quoted || (tokens[1].text != "abnk" && tokens[1].text != "alst"))
                fail(lineNumber, "block takes abnk (one bank) or alst (a preset list)");
            source.kind = tokens[1].text;
            continue;
        }
        if (source.kind.empty())
            fail(lineNumber, "the source begins with block");
        if (word.text == "bank") {
            // A new bank also ends the current preset, so entry lines after it need a new preset
            // line.
            source.banks.emplace_back();
            bank = &source.banks.back();
            bank->name = single(tokens, lineNumber, "bank").text;
            preset = nullptr;
            continue;
        }
        if (bank == nullptr)
            fail(lineNumber, "'" + word.text + "' before the first bank");
        if (word.text == "name-prefix") {
            bank->namePrefix = single(tokens, lineNumber, "name-prefix").text;
        } else if (word.text == "definition-prefix") {
            bank->definitionPrefix = single(tokens, lineNumber, "definition-prefix").text;
        } else if (word.text == "every") {
            // With only the key given, the value list is empty, and checkValues rejects that.
            if (tokens.size() < 2 || tokens[1].quoted)
                fail(lineNumber, "every takes a key and its values");
            Entry entry{std::vector<Token>(tokens.begin() + 2, tokens.end()), lineNumber};
            checkValues(entry.values, lineNumber);
            // emplace returns false when the key is already present, which is how a duplicate
            // every is found.
            if (!bank->every.emplace(tokens[1].text, entry).second)
                fail(lineNumber, "every " + tokens[1].text + " is given twice");
        } else if (word.text == "columns") {
            bank->columns.clear();
            for (size_t i = 1; i < tokens.size(); ++i) {
                if (tokens[i].quoted)
                    fail(lineNumber, "columns are keys, not texts");
                bank->columns.push_back(tokens[i].text);
            }
            if (bank->columns.empty())
                fail(lineNumber, "columns needs at least one key");
        } else if (word.text == "preset") {
            if (tokens.size() < 2 || !tokens[1].quoted)
                fail(lineNumber, "preset takes a quoted name");
            bank->presets.emplace_back();
            preset = &bank->presets.back();
            preset->name = tokens[1].text;
            preset->line = lineNumber;
            // Example: after "columns gain pan", the line preset "Soft" 0.5 -1 gives gain = [0.5]
            // and pan = [-1], each a one-value entry.
            if (tokens.size() > 2) {
                // A row: one single-element value per column.
                if (bank->columns.empty())
                    fail(lineNumber, "values after a preset's name need columns");
                if (tokens.size() - 2 != bank->columns.size())
                    fail(lineNumber, "the row has " + std::to_string(tokens.size() - 2) + " values for " +
                                         std::to_string(bank->columns.size()) + " columns");
                for (size_t i = 0; i < bank->columns.size(); ++i) {
                    Entry entry{{tokens[i + 2]}, lineNumber};
                    checkValues(entry.values, lineNumber);
                    preset->entries[bank->columns[i]] = entry;
                }
            }
        } else {
            if (preset == nullptr)
                fail(lineNumber, "entry '" + word.text + "' outside a preset");
            Entry entry{std::vector<Token>(tokens.begin() + 1, tokens.end()), lineNumber};
            checkValues(entry.values, lineNumber);
            // Keys already filled from a row count here too, so an entry line that repeats a
            // column key is reported as given twice.
            if (!preset->entries.emplace(word.text, entry).second)
                fail(lineNumber, "entry '" + word.text + "' is given twice");
        }
    }
    // lineNumber is the last line read, or 0 when the source has no lines.
    if (source.kind.empty())
        fail(lineNumber, "the source holds no block");
    // Only a bank block is held to one bank; a list block may hold any number, zero included.
    if (source.kind == "abnk" && source.banks.size() != 1)
        fail(lineNumber, "a bank block holds exactly one bank");
    return source;
}

// The value block of one entry, as a parameter of element size 1 writes it: the definition name, then the
// storage block of one group holding one element per value.
void valueBlock(const std::string &definition, const Entry &entry, CMemoryBlock &out) {
    const bool texts = entry.values.front().quoted;
    std::vector<double> values;
    CAudioParamData items;
    for (const Token &value : entry.values)
        values.push_back(texts ? items.addString(ember::fromUtf8(value.text)) : number(value, entry.line));

    CAudioParamStorage storage;
    const uint32_t type = texts ? CAudioParamInfo::kString : CAudioParamInfo::kNumeric;
    storage.reset(1, type, 0, 0, 0);
    CAudioParamChange change;
    change.group = 0;
    change.firstElement = 0;
    // The change replaces group 0 from element 0 with all of the values. copyShapeTo runs before
    // values and dataSet are set.
    change.elementCount = static_cast<int32_t>(values.size());
    change.isReplacing = 1;
    storage.copyShapeTo(change);
    change.values = values.data();
    change.dataSet = &items;
    storage.applyChange(change);
    // applyChange is checked after the fact: it must have left exactly one group holding every
    // value.
    if (storage.getGroupCount() != 1 || storage.getElementCount(0) != change.elementCount)
        fail(entry.line, "the values do not fit one group");

    // The block is the definition name followed by the saved storage. It is written into out,
    // which buildBank takes from the preset's acquired entry.
    CMemoryWriteBuffer buffer;
    if (CError *error = buffer.writeString(ember::fromUtf8(definition)))
        failWith(error, g_sourceName + ":" + std::to_string(entry.line));
    if (CError *error = storage.save(buffer, -1))
        failWith(error, g_sourceName + ":" + std::to_string(entry.line));
    buffer.getContents(out, true);
}

std::unique_ptr<CAudioPresetBank> buildBank(const Bank &source) {
    auto bank = std::make_unique<CAudioPresetBank>(ember::fromUtf8(source.name));
    for (const Preset &sourcePreset : source.presets) {
        CAudioPreset *preset = bank->append(ember::fromUtf8(source.namePrefix + sourcePreset.name));
        // A copy is made so the bank-wide entries can be merged in. emplace leaves a preset's own
        // entry in place, so every only supplies keys the preset lacks.
        std::map<std::string, Entry> entries = sourcePreset.entries;
        for (const auto &[key, entry] : source.every)
            entries.emplace(key, entry);
        for (const auto &[key, entry] : entries)
            valueBlock(source.definitionPrefix + key, entry, preset->acquireEntry(ember::fromUtf8(key)));
    }
    return bank;
}

// Loads, parses, builds every bank, serialises the bank or the list, compresses the result under
// its block id, and writes it; any step that fails throws Failure.
int run(const char *sourcePath, const char *outputPath) {
    g_sourceName = sourcePath;
    ember::SourceText text;
    if (CError *error = ember::SourceText::load(sourcePath, text))
        throw Failure{ember::errorText(error, false)};
    const Source source = parse(text);

    std::vector<std::unique_ptr<CAudioPresetBank>> banks;
    for (const Bank &bank : source.banks)
        banks.push_back(buildBank(bank));

    CMemoryWriteBuffer stream;
    uint32_t id;
    if (source.kind == "abnk") {
        id = CAudioPresetBank::kBlockId;
        // parse has already ensured that a bank block holds exactly one bank, so front() exists.
        if (CError *error = banks.front()->save(stream))
            failWith(error, sourcePath);
    } else {
        id = CApplicationData::kTypeList;
        // The list only borrows the banks; the unique_ptrs in banks keep them alive until
        // writeList returns.
        std::vector<const CAudioPresetBank *> list;
        for (const auto &bank : banks)
            list.push_back(bank.get());
        if (CError *error = CAudioPresetBank::writeList(stream, list.data(), static_cast<int32_t>(list.size())))
            failWith(error, sourcePath);
    }
    CMemoryBlock inflated;
    stream.getContents(inflated, true);
    CMemoryWriteBuffer block;
    // The uncompressed stream is wrapped as compressed data tagged with id, abnk's bank id or the
    // list type.
    if (CError *error = block.writeCompressedData(inflated, id))
        failWith(error, sourcePath);
    CMemoryBlock bytes;
    block.getContents(bytes, true);
    return ember::writeToolOutput("presetc", outputPath, bytes);
}

} // namespace

// A usage error returns the parser's exit code, a Failure gives 1, and otherwise the result of
// writeToolOutput is returned.
int main(int argc, char **argv) {
    ember::COptionParser options("presetc");
    options.argument("SOURCE", "a preset source");
    options.argument("OUTPUT", "the compressed block to write");
    if (!options.parse(argc - 1, argv + 1))
        return options.exitCode();
    try {
        return run(options.positional(0), options.positional(1));
    } catch (const Failure &failure) {
        std::fprintf(stderr, "presetc: %s\n", failure.message.c_str());
        return 1;
    }
}
