#include "Core/CClassRegistry.h"

#include "Core/CAttrDoubler.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CSharedAttribute.h"
#include "Core/CTimer.h"

#include <cstring>

namespace tarn {

// The types of this area that exist: the plain-object types share the base class's creator and builder.
namespace {

// Plain objects and the data carriers among them: their readers look their attributes up by names that the
// description chooses (settings, parameter data, state attribute lists, paragraph texts), so they take any.
void buildPlainTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->acceptsAnyAttr = true;
}

} // namespace

const CRegistryRecord coreClassTable[] = {
    {"core:object", CObject::create, buildPlainTable},
    {"ui:param-data", CObject::create, buildPlainTable},
    {"ui:state-data", CObject::create, buildPlainTable},
    {"ui:textview-p", CObject::create, buildPlainTable},
    {"core:attr-doubler", CAttrDoubler::create, CAttrDoubler::buildAttrTable},
    {"core:shared-attribute", CSharedAttribute::create, CSharedAttribute::buildAttrTable},
    {"core:timer", CTimer::create, CTimer::buildAttrTable},
    {"", nullptr, nullptr},
};

namespace {

// Until the composition root hands over every area's tables: the core's own.
const CRegistryRecord *const coreTables[] = {coreClassTable, nullptr};
// Set before any initialiser runs, so that a root that composes the library from a load hook (which may run
// before the initialisers without a priority) is not overwritten.
constinit const CRegistryRecord *const *registryTables = coreTables;

// The vocabulary of the registry: every type name the descriptions may use, in code-unit order.
const char *const registryTypes[] = {
    "audio:audio-env",
    "audio:cctable",
    "audio:cvt-bw",
    "audio:cvt-enum",
    "audio:cvt-freq",
    "audio:cvt-gain",
    "audio:cvt-percent",
    "audio:cvt-preset",
    "audio:cvt-real",
    "audio:cvt-text",
    "audio:cvt-time",
    "audio:ext-param",
    "audio:ext-param-list",
    "audio:fltgen-array",
    "audio:fltgen-array-item",
    "audio:fltgen-bypass",
    "audio:fltgen-firhilb",
    "audio:fltgen-firlp",
    "audio:fltgen-lphp1",
    "audio:fltgen-rbj",
    "audio:fltgen-serial",
    "audio:fltgen-serial-item",
    "audio:fltgen-zembra",
    "audio:interface-base",
    "audio:interface-client",
    "audio:modBypass",
    "audio:modDecimator",
    "audio:modDedoz",
    "audio:modDenorm",
    "audio:modFilterFIR",
    "audio:modFilterIIR",
    "audio:modGain",
    "audio:modInterpolator",
    "audio:modLatencyUniformer",
    "audio:modNode",
    "audio:modOutput",
    "audio:modResampler",
    "audio:orvel-context",
    "audio:param",
    "audio:param-alloc",
    "audio:param-collector",
    "audio:param-filter-invert",
    "audio:param-filter-mult",
    "audio:param-registry",
    "audio:param-remap",
    "audio:process-bypass-state",
    "audio:process-def",
    "audio:process-link",
    "audio:viz-collector",
    "brushset",
    "core:attr-doubler",
    "core:object",
    "core:shared-attribute",
    "core:timer",
    "font",
    "imageset",
    "other:param-interface-base-connector-uni",
    "other:param-interface-client-connector-uni",
    "palette",
    "ui:button-ab",
    "ui:button-base",
    "ui:color-swatch",
    "ui:control-array",
    "ui:control-surface",
    "ui:control-surface-layer",
    "ui:dynlist-presets",
    "ui:dynlist-value-list",
    "ui:dynlist-whats-new",
    "ui:frame",
    "ui:global-settings",
    "ui:history",
    "ui:knob",
    "ui:knob-labels",
    "ui:last-check-date",
    "ui:overlay-global-light",
    "ui:overlay-gradient",
    "ui:param-bridge",
    "ui:param-data",
    "ui:param-group-controller",
    "ui:param-group-selector",
    "ui:picture",
    "ui:plugin-control",
    "ui:preset-manager",
    "ui:readout",
    "ui:ruler",
    "ui:scroller-bar",
    "ui:selector-palette",
    "ui:selector-scale",
    "ui:selector-shared-attr",
    "ui:shadow",
    "ui:state-data",
    "ui:state-switch",
    "ui:style",
    "ui:textview",
    "ui:textview-p",
    "ui:ui-event-bridge",
    "ui:ui-param",
    "ui:ui-param-controller",
    "ui:url-opener",
    "ui:value-list",
    "ui:value-list-manual",
    "ui:view",
    "ui:view-color-slot",
    "ui:view-command",
    "ui:view-state",
    "ui:viz-exchange",
    "ui:win-error-message",
    "ui:window-closer",
    "ui:window-drag",
    "ui:window-opener",
    "ui:window-renderer",
    "ui:window-shared-data",
};

// Built after the shared-root teardown object (104) and before the timer window class (106), so that at
// unload the class records go after the timer class and before the shared tree is released.
__attribute__((init_priority(105))) CClassRegistry globalRegistry;

} // namespace

CClassRegistry &CClassRegistry::global() { return globalRegistry; }

const CRegistryRecord *const *CClassRegistry::compiledTables() { return registryTables; }

void CClassRegistry::setCompiledTables(const CRegistryRecord *const *tables) { registryTables = tables; }

CError *CClassRegistry::registerCreator(const CString &typeName, CObjectCreator creator, CObjectClass *record) {
    if (m_creators.find(typeName) != nullptr)
        return addError(nullptr, "Sources/Core/CObject", __LINE__, emptyString,
                        "@tarnstr_CObject_registerCreator Creator for '%1' has already been registered.", typeName);
    CCreatorEntry &entry = m_creators.findOrInsert(typeName)->value;
    entry.creator = creator;
    entry.record = record;
    return nullptr;
}

CError *CClassRegistry::fill(const CRegistryRecord *const *tables) {
    buildPlainTable(&m_defaultClass);
    for (const CRegistryRecord *const *table = tables; *table != nullptr; ++table) {
        for (const CRegistryRecord *record = *table; record->creator != nullptr; ++record) {
            CString typeName(record->typeName);
            CObjectClass *classRecord = new CObjectClass();
            if (classRecord == nullptr)
                return addError(nullptr, "Sources/Core/CApplication", __LINE__, emptyString,
                                "@tarnstr_CClassRegistry_fill_NoMemory Out of memory for the class of '%1'.", typeName);
            m_classes.append(classRecord);
            record->builder(classRecord);
            if (CError *error = registerCreator(typeName, record->creator, classRecord))
                return withLocation(error, "Sources/Core/CApplication", __LINE__);
        }
    }
    return nullptr;
}

const CCreatorEntry *CClassRegistry::findCreator(const CString &typeName) const {
    auto *node = m_creators.find(typeName);
    return node != nullptr ? &node->value : nullptr;
}

bool CClassRegistry::isRegistryType(const CString &typeName) {
    for (const char *name : registryTypes) {
        if (typeName.equals(name))
            return true;
    }
    return false;
}

} // namespace tarn
