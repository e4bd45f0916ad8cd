// ember: the developers' command-line tool. Each subcommand inspects one of the system's formats or hosts
// the plug-in; run without arguments for the list.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "ToolText.h"

#include "Audio/VST/LibraryComposition.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Command {
    const char *name;
    const char *summary;
    int (*run)(int argc, char **argv);
};

const Command commands[] = {
    {"help", "list the commands", nullptr},
    {"block", "pack a file into a compressed block, or unpack one", ember::runBlock},
    {"tree", "load a compiled description into an object tree and list it", ember::runTree},
    {"desc", "compile a description's XML source, or dump a compiled one", ember::runDesc},
    {"preset", "list the banks, presets and values of a preset, bank or preset list", ember::runPreset},
    {"render", "render audio through the plug-in, loaded through its VST 2 entry point", ember::runRender},
    {"plugin-info", "print what a VST 2 host learns of a plug-in", ember::runPluginInfo},
    {"host-test", "check a VST 2 plug-in as a host: audio, automation, programs, state; --editor opens its editor",
     ember::runHostTest},
    {"gfx", "list, check or draw graphic data sets: image sets, fonts, palettes, brush sets", ember::runGfx},
    {"bench", "measure the plug-in's processing cost against a peer plug-in", ember::runBench},
    {"ui", "lay a window's views out or render them headless", ember::runUi},
};

ember::COptionParser toolOptions() {
    ember::COptionParser options("ember");
    options.flag("--verbose", "error messages name the source locations they passed through");
    options.argument("COMMAND");
    options.restArguments("ARGUMENTS", 0);
    // The options after the command are the command's own.
    options.endOptionsAtPositional();
    return options;
}

// The usage, then the commands.
std::string usageText(const ember::COptionParser &options) {
    std::string text = options.usage() + "\ncommands:\n";
    for (const Command &c : commands) {
        char line[160];
        std::snprintf(line, sizeof line, "  %-12s %s\n", c.name, c.summary);
        text += line;
    }
    return text;
}

} // namespace

int main(int argc, char **argv) {
    // "tree" fills the class registry with every area's classes.
    tarn::composeLibrary();
    ember::COptionParser options = toolOptions();
    std::string problem;
    if (!options.parse(argc - 1, argv + 1, problem)) {
        if (!problem.empty())
            problem = "ember: " + problem + "\n";
        std::fputs((problem + usageText(options)).c_str(), problem.empty() ? stdout : stderr);
        return options.exitCode();
    }
    ember::verbose = options.has("--verbose");
    // The command's words: its name and its arguments, as the command reads them.
    const int first = argc - options.positionalCount();
    const char *name = argv[first];
    if (!std::strcmp(name, "help"))
        return std::fputs(usageText(options).c_str(), stdout), 0;
    for (const Command &c : commands)
        if (c.run && !std::strcmp(name, c.name))
            return c.run(argc - first, argv + first);
    std::fprintf(stderr, "ember: unknown command '%s'\n%s", name, usageText(options).c_str());
    return ember::kExitUsage;
}
