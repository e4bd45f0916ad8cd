#pragma once
// Subcommands of the ember tool: each takes its own argv (argv[0] is the command name) and returns the
// process exit code (0 success, 1 failure of the operation, 2 wrong usage).
namespace ember {

// The plug-in built beside this tool, which render, plugin-info, bench and host-test host when no other is named.
const char *defaultPluginPath();

// ember block pack --id XXXX IN OUT | ember block unpack [--expect XXXX] IN OUT
int runBlock(int argc, char **argv);
// ember tree COMPILED [--make TEMPLATE NAME]...
int runTree(int argc, char **argv);
// ember desc compile SOURCE.xml OUT | ember desc dump IN
int runDesc(int argc, char **argv);
// ember preset dump FILE-OR-RESOURCE
int runPreset(int argc, char **argv);
// ember render [--plugin PATH] [--in IN.wav] [--out OUT.wav] [options]
int runRender(int argc, char **argv);
// ember plugin-info [PATH]
int runPluginInfo(int argc, char **argv);
// ember host-test PATH | ember host-test --editor [--seconds S] [PATH]
int runHostTest(int argc, char **argv);
// ember gfx info|check|sheet|demo ...
int runGfx(int argc, char **argv);
// ember bench [--plugin PATH] [--peer PATH]
int runBench(int argc, char **argv);
// ember ui layout --window WINDOW [--editor FILE] [--settings DIR] [--scale S] [--state READING=VALUE]... [VIEW]
// ember ui render [--editor FILE] [--settings DIR] [--scale S] [--state READING=VALUE]...
//                 [--param HOST-PARAM=VALUE]... [--input SCRIPT] WINDOW OUT.png
// ember ui desc-layout [--scale S] [--size WxH] [--state PATH=NAMES]... [--time SECONDS] [--sectors] DESC [VIEW]
// ember ui desc-render [--scale S] [--size WxH] [--state PATH=NAMES]... [--set PATH.ATTR=VALUE]...
//     [--invalidate VIEW:X,Y,W,H]... [--report | --window] DESC VIEW OUT.png
int runUi(int argc, char **argv);
// ember ui text [--scale S] [--width W] [--attr NAME=VALUE]... PARAGRAPH...
int runUiText(int argc, char **argv);
// The editor description's windows (see UiEditorCommand.cpp): ember ui render and ember ui layout.
int runUiRenderEditor(int argc, char **argv);
int runUiLayoutEditor(int argc, char **argv);
// ember ui if TEXT [--bridge DEFAULT] [--reading NAME[OFFSET]=VALUE|inactive]...
int runUiIf(int argc, char **argv);
// ember ui file-dialog --mode open|save|folder [request options] [--answer TEXT]... [--show-request]
int runUiFileDialog(int argc, char **argv);
} // namespace ember
