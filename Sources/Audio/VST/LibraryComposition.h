#pragma once
// The composition root: the one place that knows every layer of the library. It hands the layers' class
// tables and start-up steps to the core, which knows none of the layers above it, and it holds the load and
// unload hooks of a library binary, which compose the library before it starts.
namespace tarn {

// Hands every area's registry tables, in registry order, to the class registry and the start-up steps of the
// signal processing and the user interface to AppInit. Runs before start-up: from the load hook in a library,
// from main in a program (the tests, the tools). Running it again changes nothing.
void composeLibrary();

} // namespace tarn
