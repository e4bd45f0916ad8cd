#pragma once
// The library's life in a process: the entry routines that the load and unload hooks call, the start-up
// routine AppInit and the process-wide values it sets.
#include "Core/CError.h"
#include "Core/CString.h"
#include "Platform/Window.h"

namespace tarn {

// The library's module handle: stored at process attach and cleared at process detach. Null stands for the
// module that holds this code, so that code run outside a loaded library (tests, tools) registers its classes
// in its own module.
extern platform::ModuleHandle moduleHandle;
// The factor by which views and windows scale sizes and positions; read once at start-up.
extern double uiScale;

// The steps of start-up that belong to the layers above the core, which the core does not know: the
// composition root, which knows every layer, hands them over (setStartupSteps) before the library starts. A
// step left null is skipped.
struct CStartupSteps {
    // The signal-processing code chooses its code paths for the processor; runs after the module path is
    // recorded and before the UI scale is read.
    void (*selectCodePaths)() = nullptr;
    // Registers the user interface's window classes, after the timer class: the product's classes under
    // classPrefix, the plug-in's under pluginClassPrefix. An error ends start-up.
    CError *(*registerWindowClasses)(const char *classPrefix, const char *pluginClassPrefix) = nullptr;
};
void setStartupSteps(const CStartupSteps &steps);

// Process attach: stores the module handle and runs AppInit; a failure is shown in the fatal error window
// and refuses the library (false).
bool processAttach(platform::ModuleHandle module);
// Process detach: finalises the application when start-up made one, and clears the module handle.
void processDetach();

// Start-up, once per process on the loading thread: the processor check, then under the standard
// floating-point control word the module path, the code paths of the signal processing, the UI scale, the
// window classes and the application object with its registry, resource index and shared description. Null
// on success; on an error no application object is left.
CError *AppInit();
// The first step of AppInit on its own: the error of a processor without SSE2, or null.
CError *checkProcessor(bool hasSSE2);

// Reads the product setting "ui-scale" (default "1.0") and stores the scale it stands for in value.
void readUIScale(double &value);
// The scale a stored text stands for: an optional "-" first, decimal digits, optionally one "," or "."
// followed by decimal digits, nothing else. A text that does not read so, or that gives no positive finite
// number (the editor would be empty or mirrored), stands for 1.0.
double parseUIScale(const CString &text);

} // namespace tarn
