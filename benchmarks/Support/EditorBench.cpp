/*
 * Support code shared by the editor benchmarks. withHeadlessRoot composes the library, registers
 * the window classes, points the settings stores at a scratch folder and runs the caller's work on
 * a headless root. compileXml and loadXml turn XML text into a compiled description file and load
 * it into that root; mainWindowXml builds such text around caller-supplied fragments. Every helper
 * that can fail returns a CError, and skipOnError turns a non-null one into a skipped benchmark.
 */
#include "Support/EditorBench.h"

#include "CDescriptionCompiler.h"
#include "EditorSession.h"
#include "HeadlessUi.h"
#include "ToolText.h"

#include "Support/ScratchStores.h"

#include "Audio/VST/LibraryComposition.h"
#include "Core/CAttrValue.h"
#include "Core/CObjectClass.h"
#include "Core/CError.h"
#include "Core/CFileWriter.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CObject.h"
#include "Platform/Window.h"
#include "UI/CView.h"
#include "UI/CWindowRenderer.h"

#include <fstream>

namespace tarn::bench {

namespace {
// Passed with __LINE__ to addError and withLocation, so every error from this file carries the
// place it came from.
const char kUnit[] = "benchmarks/Support/EditorBench";
}

void withHeadlessRoot(benchmark::State &state, double scale, const std::function<void(CObject *root)> &work) {
    // The benchmark program's main is the library's: the class tables are handed over here.
    composeLibrary();
    // Registration has to succeed before the headless run, which builds the windows from these
    // classes.
    if (skipOnError(state, ember::EditorSession::registerWindowClasses()))
        return;
    // Settings stores (window positions, shared settings) in a scratch folder, never the user's.
    test::ScratchStores stores;
    // The callback always returns 0, so work cannot make result nonzero. Work must report its own
    // failures, for example through skipOnError.
    const int result = ember::runHeadless("benchmark", scale, [&](CObject *root) {
        work(root);
        return 0;
    });
    if (result != 0)
        state.SkipWithError("the headless editor could not be set up");
}

CError *compileXml(const test::ScratchFolder &folder, const char *name, const std::string &xml) {
    // Both paths come from name: "knob" gives knob.xml as the source and knob.desc as the compiled
    // file in the same folder.
    const std::string source = (folder / (std::string(name) + ".xml")).string();
    const std::string compiled = (folder / (std::string(name) + ".desc")).string();
    {
        // The inner scope closes the stream, flushing the text to disk before the compiler reads
        // the source file.
        std::ofstream out(source, std::ios::binary);
        out << xml;
        // A failure to open the file or to write the text both show up here.
        if (!out)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_bench_compileXml_Write Unable to write '%1'.", source.c_str());
    }
    // The description is compiled into memory first, so no .desc file is written when compilation
    // fails.
    CMemoryWriteBuffer bytes;
    if (CError *error = ember::CDescriptionCompiler::compile(source.c_str(), bytes))
        return withLocation(error, kUnit, __LINE__);
    CFileWriter file;
    CError *error = file.open(ember::fromUtf8(compiled), 0, false);
    // Each step runs only if the one before succeeded, so the first error (including one from
    // close) is what gets returned.
    if (error == nullptr)
        error = bytes.writeToStream(file);
    if (error == nullptr)
        error = file.close();
    return withLocation(error, kUnit, __LINE__);
}

CError *loadXml(CObject *root, const test::ScratchFolder &folder, const char *name, const std::string &xml) {
    if (CError *error = compileXml(folder, name, xml))
        return error;
    // This must be the same path compileXml writes to.
    const std::string compiled = (folder / (std::string(name) + ".desc")).string();
    return withLocation(root->loadDescription(ember::fromUtf8(compiled), true), kUnit, __LINE__);
}

std::string mainWindowXml(int width, int height, const char *title, const std::string &templates,
                          const std::string &services, const std::string &content) {
    // Fragments go in a fixed order: templates after the timer template, services after the window
    // services inside "ui", and content after the window renderer inside the main window.
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<description>
  <template name="core:timer" type="core:timer"/>
)" + templates +
           R"(  <ui:ui-event-bridge name="ui">
    <ui:window-shared-data name="window-shared-data" is-show-hints="true">
      <ui:window-closer name="window-closer"/>
      <ui:window-opener name="window-opener" timer-tag="core:timer" update-fps="15" wait-timeout="5"/>
    </ui:window-shared-data>
)" + services +
           R"(    <ui:window-drag name="main-window" is-root-view="true" width=")" + std::to_string(width) +
           R"(" height=")" + std::to_string(height) + R"(" palette="Military"
                    window-position-id="plugin" is-window-draggable="false" window-alignment="center"
                    unique-name="app-main-window" window-x="0" window-y="0" constrain-y="-1" auto-click-timeout="-1"
                    window-status-path="" win-error-message-tag="" color="Background" color-slots="."
                    has-borders="false" image-set="shared::is.frame">
      <ui:window-renderer name="window-renderer" timer-tag="core:timer" fps="30" auto-click-fps="30" cursor-fps="3"
                          deactivate-fps="30" winpos-store-fps="3" is-blocked="{*/^ is-blocked}"
                          is-mac-window-fix="false" popup-deactivated="false" title=")" +
           title + R"("
                          last-virtual-keyboard="" is-export-draw-load="false" is-main-window="true"
                          is-taskbar="false" is-plugin-vst="true">
        <core:timer name="auto-click-timer" fps="30"/>
        <core:timer name="cursor-timer" fps="3"/>
        <core:timer name="render-timer" fps="30"/>
      </ui:window-renderer>
)" + content +
           R"(    </ui:window-drag>
  </ui:ui-event-bridge>
</description>
)";
}

CError *renderFrame(CWindowRenderer *renderer) {
    if (CError *error = renderer->renderFrame())
        return error;
    // Pumping after rendering lets the system paint for this frame be handled within the same
    // call.
    platform::pumpMessages();
    return nullptr;
}

bool skipOnError(benchmark::State &state, CError *error) {
    if (error == nullptr)
        return false;
    state.SkipWithError(ember::errorText(error, true).c_str());
    return true;
}

// Returns null both when nothing exists at the path and when the object found is not a view.
CView *viewAt(CObject *root, const char *path) { return dynamic_cast<CView *>(root->findObject(CString(path))); }

CError *runEvent(CObject *object, const char *event, std::initializer_list<std::pair<const char *, double>> params) {
    CAttrMap map;
    for (const auto &[name, value] : params) {
        CAttrValue &entry = map.findOrInsert(CString(name))->value;
        // Whole values round-trip through int32: 3.0 is stored with setInt(3), while 0.5 fails the
        // comparison and is stored with setReal.
        if (value == static_cast<double>(static_cast<int32_t>(value)))
            entry.setInt(static_cast<int32_t>(value));
        else
            entry.setReal(value);
    }
    return object->runEvent(CString(event), map);
}

} // namespace tarn::bench
