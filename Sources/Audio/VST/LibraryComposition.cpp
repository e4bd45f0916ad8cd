/*
 * Wires the library's layers into the core. composeLibrary hands the class registry a
 * null-terminated list of every area's class table and installs two start-up steps, which AppInit
 * calls later through CStartupSteps. The load hook composes the library first and only then runs
 * processAttach, so AppInit finds the tables and steps already in place. The unload hook only
 * detaches.
 */
#include "Audio/VST/LibraryComposition.h"

#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioProcessDef.h"
#include "Audio/CAudioVizCollector.h"
#include "Audio/CORVELContextObject.h"
#include "Audio/Filters/CAudioFilterGenClasses.h"
#include "Audio/Filters/CFFTKit.h"
#include "Audio/ParamTypeTable.h"
#include "Audio/Processes/ModuleClassTable.h"
#include "Audio/Processes/RateClassTable.h"
#include "Core/Application.h"
#include "Core/CClassRegistry.h"
#include "Other/CParamInterfaceClasses.h"
#include "Platform/LibraryEntry.h"
#include "UI/CFileDialog.h"
#include "UI/CStdEventBridge.h"
#include "UI/CVizExchange.h"
#include "UI/CWindowClass.h"
#include "UI/Resources/ResourceClassTable.h"
#include "UI/UIClassTable.h"

namespace tarn {

namespace {

// Every area's table, in registry order. An area that brings classes adds its table here.
const CRegistryRecord *const registryTables[] = {
    coreClassTable,        orvelClassTable,    filterGenClassTable, paramClassTable,
    presetClassTable,      vizClassTable,      interfaceClassTable, vizExchangeClassTable,
    paramTypeClassTable,   processClassTable,  moduleClassTable,    rateClassTable,
    eventBridgeClassTable, resourceClassTable, uiClassTable,        nullptr,
};

void selectCodePaths() { CFFTKit::selectCodePath(); }

// Registers the product's window class under classPrefix before the file dialog's class under
// pluginClassPrefix. The first error is returned as it is, and after a window-class error the file
// dialog is not registered.
CError *registerWindowClasses(const char *classPrefix, const char *pluginClassPrefix) {
    if (CError *error = windowClass.init(classPrefix))
        return error;
    return fileDialog.init(pluginClassPrefix);
}

} // namespace

void composeLibrary() {
    CClassRegistry::setCompiledTables(registryTables);
    CStartupSteps steps;
    // Each step is a plain function pointer, and AppInit skips any step left null, so both must be
    // set here for the signal-processing code paths and the window classes to exist.
    steps.selectCodePaths = &selectCodePaths;
    steps.registerWindowClasses = &registerWindowClasses;
    setStartupSteps(steps);
}

namespace platform {

bool onLibraryLoad(ModuleHandle module) {
    composeLibrary();
    return processAttach(module);
}

void onLibraryUnload() { processDetach(); }

} // namespace platform

} // namespace tarn
