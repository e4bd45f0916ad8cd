#pragma once
// What the editor benchmarks share: the headless set-up of the tool's "ember ui" commands (the class registry,
// the shared description with the shipped fonts, image sets and palettes, a tree root on this thread), the
// descriptions a benchmark writes as XML compiled as "ember desc compile" compiles them, and errors turned into
// a skipped benchmark.
#include "Support/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace tarn {
class CError;
class CObject;
class CView;
class CWindowRenderer;
} // namespace tarn

namespace tarn::bench {

// Runs work on a fresh headless root at the UI scale, with the timer and window classes registered as start-up
// registers them and the settings stores in a scratch folder; everything set up is undone afterwards. A failure
// to set up skips the benchmark.
void withHeadlessRoot(benchmark::State &state, double scale, const std::function<void(CObject *root)> &work);

// Compiles the XML text of a description into the file "<name>.desc" of the folder; the compiler's error or null.
CError *compileXml(const test::ScratchFolder &folder, const char *name, const std::string &xml);
// Compiles it so and loads it into root (init run); the error of the compiler or of the loader, or null.
CError *loadXml(CObject *root, const test::ScratchFolder &folder, const char *name, const std::string &xml);

// The XML of a description whose one window is "ui.main-window", set up as the plug-in's main window: the timer
// template and then templates; inside "ui" the window services and then services; the root view of the size,
// its window renderer (with the title) and then content, its views.
std::string mainWindowXml(int width, int height, const char *title, const std::string &templates,
                          const std::string &services, const std::string &content);

// One frame as the render timer runs it, and the paint the system sends for it.
CError *renderFrame(CWindowRenderer *renderer);

// Skips the benchmark with the error's text; true when there was an error (which is consumed).
bool skipOnError(benchmark::State &state, CError *error);

// The view at a path below root, or null.
CView *viewAt(CObject *root, const char *path);

// Runs an event on the object with numeric parameters (whole numbers as integers: buttons, key codes, flags).
CError *runEvent(CObject *object, const char *event,
                 std::initializer_list<std::pair<const char *, double>> params = {});

} // namespace tarn::bench
