// ember: the developers' command-line tool. Each subcommand inspects one of the system's formats or hosts
// the plug-in; run without arguments for the list.
#include "EmberCommands.h"
#include "ToolText.h"

#include "Audio/VST/LibraryComposition.h"

#include <cstdio>
#include <cstring>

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

int usage(FILE *to) {
    std::fprintf(to, "usage: ember [--verbose] <command> [arguments]\n"
                     "  --verbose  error messages name the source locations they passed through\n\ncommands:\n");
    for (const Command &c : commands)
        std::fprintf(to, "  %-12s %s\n", c.name, c.summary);
    return to == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char **argv) {
    // "tree" fills the class registry with every area's classes.
    tarn::composeLibrary();
    if (argc >= 2 && !std::strcmp(argv[1], "--verbose")) {
        ember::verbose = true;
        --argc;
        ++argv;
    }
    if (argc < 2)
        return usage(stderr);
    if (!std::strcmp(argv[1], "help") || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))
        return usage(stdout);
    for (const Command &c : commands)
        if (c.run && !std::strcmp(argv[1], c.name))
            return c.run(argc - 1, argv + 1);
    std::fprintf(stderr, "ember: unknown command '%s'\n", argv[1]);
    return usage(stderr);
}
