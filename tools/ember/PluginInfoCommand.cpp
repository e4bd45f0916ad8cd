// ember plugin-info: loads a VST 2 plug-in as a host does and prints what a host learns of it: the effect
// record, its names and capabilities, every parameter with its label and display text, and the programs.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "PluginHost.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace ember {

namespace {

using namespace tarn::vst;

// Renders a four-byte code highest byte first, so the characters read in the same order as the hex
// digits printed beside them; any byte outside printable ASCII 32..126 becomes '?'.
std::string fourCCText(int32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((static_cast<uint32_t>(code) >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

std::string flagNames(int32_t flags) {
    static const struct {
        int32_t bit;
        const char *name;
    } names[] = {{kFlagHasEditor, "has-editor"},           {kFlagCanReplacing, "can-replacing"},
                 {kFlagProgramChunks, "program-chunks"},   {kFlagIsSynth, "is-synth"},
                 {kFlagNoSoundInStop, "no-sound-in-stop"}, {kFlagCanDoubleReplacing, "can-double-replacing"}};
    // Appended bit by bit: a chain of + on temporaries trips a false -Wrestrict in optimised GCC 12 builds.
    std::string text;
    // rest starts as all the flags and loses each bit the table names, so what survives is the set
    // of bits with no name.
    int32_t rest = flags;
    for (const auto &n : names)
        if (flags & n.bit) {
            if (!text.empty())
                text += ' ';
            text += n.name;
            rest &= ~n.bit;
        }
    // Unnamed bits are printed together once as hex after the names; flags of zero give an empty
    // string.
    if (rest != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(rest));
        if (!text.empty())
            text += ' ';
        text += "other:0x";
        text += hex;
    }
    return text;
}

const char *categoryName(intptr_t category) {
    static const char *const names[] = {"unknown",     "effect",          "synth",   "analysis",
                                        "mastering",   "spatializer",     "room fx", "surround fx",
                                        "restoration", "offline process", "shell",   "generator"};
    // The table has 12 entries, so answers 0 to 11 get a name; a negative or larger answer from
    // the plug-in prints '?'.
    return category >= 0 && category < 12 ? names[category] : "?";
}

} // namespace

int runPluginInfo(int argc, char **argv) {
    std::string path = defaultPluginPath();
    COptionParser options("ember plugin-info");
    options.optionalArgument("PATH", "the plug-in (else the one built beside this tool)");
    // The parser sees only the arguments after argv[0]; when parsing does not succeed, the
    // parser's own exit code is returned.
    if (!options.parse(argc - 1, argv + 1))
        return options.exitCode();
    // A positional PATH replaces the default; the default may be empty, which is the usage error
    // below.
    path = options.positional(0) != nullptr ? options.positional(0) : path;
    if (path.empty())
        return options.usageError("no plug-in given");
    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::load(path, error);
    std::unique_ptr<PluginInstance> plugin;
    // Either failure leaves plugin null with the message in error, so one check reports both;
    // plugin is declared after library, so it is destroyed first and the instance closes before
    // the library goes.
    if (library)
        plugin = PluginInstance::create(*library, HostSettings{}, error);
    if (!plugin) {
        std::fprintf(stderr, "ember plugin-info: %s\n", error.c_str());
        return 1;
    }
    EffectRecord &r = plugin->record();
    std::printf("library        %s (entry %s)\n", path.c_str(), library->entryName());
    std::printf("effect name    %s\n", plugin->effectName().c_str());
    std::printf("vendor         %s\n", plugin->vendor().c_str());
    std::printf("product        %s\n", plugin->product().c_str());
    intptr_t version = plugin->dispatch(kEffGetVendorVersion);
    // The version is read as packed fields (bits 16 and up, bits 8 to 15, bits 0 to 7), so
    // 0x010203 prints as 1.2.3.
    std::printf("vendor version 0x%lx (%ld.%ld.%ld)\n", static_cast<long>(version), static_cast<long>(version >> 16),
                static_cast<long>((version >> 8) & 0xFF), static_cast<long>(version & 0xFF));
    std::printf("vst version    %ld\n", static_cast<long>(plugin->dispatch(kEffGetVstVersion)));
    intptr_t category = plugin->dispatch(kEffGetPlugCategory);
    std::printf("category       %ld (%s)\n", static_cast<long>(category), categoryName(category));
    std::printf("unique id      0x%08x '%s'\n", static_cast<unsigned>(r.uniqueID), fourCCText(r.uniqueID).c_str());
    std::printf("version        %d\n", r.version);
    std::printf("numPrograms    %d\n", r.numPrograms);
    std::printf("numParams      %d\n", r.numParams);
    std::printf("numInputs      %d\n", r.numInputs);
    std::printf("numOutputs     %d\n", r.numOutputs);
    std::printf("flags          0x%x (%s)\n", static_cast<unsigned>(r.flags), flagNames(r.flags).c_str());
    std::printf("initialDelay   %d\n", r.initialDelay);
    std::printf("tail size      %ld\n", static_cast<long>(plugin->dispatch(kEffGetTailSize)));
    for (const char *capability : {"receiveVstTimeInfo", "receiveVstMidiEvent", "hasCockosExtensions"}) {
        char text[64];
        // The name is copied into a writable buffer because dispatch takes a non-const pointer.
        std::snprintf(text, sizeof text, "%s", capability);
        // An answer of 0 means the plug-in gave no answer, a negative value no, 1 yes, and any
        // other positive value is shown as an extension answer.
        intptr_t answer = plugin->dispatch(kEffCanDo, 0, 0, text);
        std::printf("can do         %-20s %s\n", capability,
                    answer == 0 ? "no answer" : (answer < 0 ? "no" : (answer == 1 ? "yes" : "yes (extension)")));
    }
    std::printf("\nparameters\n  %-3s %-8s %-6s %-8s %s\n", "#", "name", "label", "display", "value");
    // The value column is the raw normalised value from getParameter, printed beside the plug-in's
    // own label and display text.
    for (int32_t i = 0; i < r.numParams; ++i)
        std::printf("  %-3d %-8s %-6s %-8s %.6f\n", i, plugin->paramName(i).c_str(), plugin->paramLabel(i).c_str(),
                    plugin->paramDisplay(i).c_str(), static_cast<double>(plugin->getParam(i)));
    std::printf("\nprograms (current %ld)\n", static_cast<long>(plugin->dispatch(kEffGetProgram)));
    // Names are read by index without switching, so listing them leaves the current program
    // printed above unchanged.
    for (int32_t p = 0; p < r.numPrograms; ++p)
        std::printf("  %-3d %s\n", p, plugin->programName(p).c_str());
    return 0;
}

} // namespace ember
