/*
 * Holds the attributes common to process definitions and makes processes from them. initChilds
 * collects parameter definitions with their name suffixes, along with allocations, remaps and
 * filters. createProcess picks the process kind and sets it up. For an owner rather than an
 * instance, it also registers remaps, global parameters and filters. It then puts the process into
 * the caller's slot and initialises it. resolveName turns relative parameter names into full ones.
 */
#include "Audio/CAudioProcessDefBase.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamAllocDef.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamFilterDef.h"
#include "Audio/CAudioParamRemapDef.h"
#include "Audio/CAudioProcessBase.h"
#include "Audio/CAudioProcessMB.h"
#include "Audio/CAudioProcessStack.h"
#include "Core/CError.h"
#include "Core/CStringList.h"
#include "Core/CStringPair.h"
#include "Core/PoolAlloc.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioProcessDefBase";

} // namespace

// Entries come from the pool allocator, and operator delete returns them there.
void *CAudioProcessDefParam::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessDefParam::operator delete(void *block) noexcept { poolFree(block); }

CAudioProcessDefBase::CAudioProcessDefBase() = default;

CAudioProcessDefBase::~CAudioProcessDefBase() {
    while (!params.isEmpty())
        params.remove(params.count() - 1);
}

CError *CAudioProcessDefBase::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    multibandFreqParam = getAttrString("multiband-freq-param");
    multibandCountParam = getAttrString("multiband-count-param");
    stackParam = getAttrString("stack-param");
    isStacked = getAttrBool("is-stacked");
    isSmoothUpdate = getAttrBool("is-smooth-update");
    stackIndexShift = getAttrInt("stack-index-shift");
    isMultiband = getAttrBool("is-multiband");
    isTerminalWhole = getAttrBool("is-terminal-whole");
    isChannelStack = getAttrBool("is-channel-stack");
    isPrototype = getAttrBool("is-prototype");
    isOutOfOrder = getAttrBool("is-outoforder");
    isGroup0 = getAttrBool("is-group0");
    isElement0 = getAttrBool("is-element0");
    bypassStateId = getAttrInt("bypass-state-id");
    useAllParamGroups = getAttrBool("use-all-param-groups");
    useAllParamElements = getAttrBool("use-all-param-elements");
    useTimeShift = getAttrBool("use-time-shift");
    isWeightedInput = getAttrBool("is-weighted-input");
    // Checked only after all attributes are read. The shift is added to the instance index in
    // createProcess.
    if (stackIndexShift < 0)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessDefBase_init_InvalidStackIndexShift Invalid stack index shift value "
                        "'%1' specified.",
                        CString::fromInt(stackIndexShift));
    return nullptr;
}

CError *CAudioProcessDefBase::initChilds() {
    if (CError *error = CObject::initChilds())
        return withLocation(error, kUnit, __LINE__, getName());
    auto addParam = [this](CAudioParamDef *definition, const CString &suffix) {
        // An entry that cannot be allocated is skipped without an error.
        auto *entry = new CAudioProcessDefParam();
        if (entry == nullptr)
            return;
        entry->definition = definition;
        entry->suffix = suffix;
        params.append(entry);
    };
    // Allocations by their parameter names, the later one of a name winning.
    CTreeMap<CString, CAudioParamAllocDef *> byName;
    for (CObject *child : getChildren()) {
        if (auto *allocation = dynamic_cast<CAudioParamAllocDef *>(child)) {
            // In both maps a later allocation with the same key replaces the earlier one.
            allocations.findOrInsert(allocation->index)->value = allocation;
            byName.findOrInsert(allocation->paramName)->value = allocation;
        } else if (auto *remap = dynamic_cast<CAudioParamRemapDef *>(child)) {
            remaps.append(remap);
        } else if (auto *filter = dynamic_cast<CAudioParamFilterDef *>(child)) {
            filters.append(filter);
        } else if (child->getTag().equals("core:object")) {
            // Only one level below a "core:object" child is searched. For example, an object "eq"
            // holding "gain" gives the suffix ".eq.gain".
            for (CObject *grandChild : child->getChildren())
                if (auto *definition = dynamic_cast<CAudioParamDef *>(grandChild))
                    addParam(definition, CString(".") + child->getName() + CString(".") + definition->getName());
        } else if (auto *definition = dynamic_cast<CAudioParamDef *>(child)) {
            addParam(definition, CString(".") + definition->getName());
        }
    }
    CStringList names;
    // Names without an allocation are ignored. Indexes are appended in list order.
    getAttrString("smooth-update-params").split(names, ',', true);
    for (const CString *name : names)
        if (auto *node = byName.find(*name))
            smoothUpdateIndexes.append(node->value->index);
    // Matching is by the parameter's own name, so a parameter under a "core:object" is matched
    // without its object name.
    for (const CAudioProcessDefParam *entry : params)
        if (auto *node = byName.find(entry->definition->getName()))
            node->value->boundDefinition = entry->definition;
    return nullptr;
}

CError *CAudioProcessDefBase::createProcess(CAudioProcessBase **slot, const CString *name,
                                            const CAudioOwnerContext &owner, double time, int32_t groupIndex,
                                            int32_t instanceIndex, bool isInstance, bool inStack, bool noMultiband) {
    CAudioProcessBase *process = nullptr;
    // Multiband takes precedence over stacked. An instance of a stacked definition is made by
    // newProcess.
    if (isMultiband && !noMultiband)
        process = new CAudioProcessMB();
    else if (isStacked && !isInstance)
        process = new CAudioProcessStack();
    else
        process = newProcess();
    if (process == nullptr)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioProcessDefBase_createProcess_NoProcess No process could be made of the "
                        "definition.");
    CAudioProcessSetup setup;
    setup.name = name;
    setup.definition = this;
    setup.owner = owner;
    setup.time = time;
    setup.groupIndex = groupIndex;
    // For example, instance 2 with a shift of 1 gives element index 3.
    setup.elementIndex = instanceIndex + stackIndexShift;
    setup.isInstance = isInstance;
    setup.inStack = inStack;
    setup.useAllParamGroups = useAllParamGroups != 0;
    setup.useAllParamElements = useAllParamElements != 0;
    setup.useTimeShift = useTimeShift != 0;
    setup.weightedInput = isWeightedInput != 0;
    setup.group0 = isGroup0 != 0;
    setup.element0 = isElement0 != 0;
    process->setUp(setup);

    // Instances of a stacked or multiband process share what their owner already set up.
    if (!isInstance && !noMultiband) {
        for (const CAudioParamRemapDef *remap : remaps)
            for (const CStringPair *pair : remap->remaps)
                process->registerRemap(resolveName(pair->first, *name), resolveName(pair->second, *name));
        if (owner.collector != nullptr)
            registerGlobalParams(*name, owner.collector, time);
        // The filters come after the remaps and the global parameters, which their names may reach.
        for (const CAudioParamFilterDef *filter : filters) {
            if (CError *error = process->addParamFilter(*filter)) {
                // On a filter failure the new process is deleted and the slot keeps its old
                // process.
                delete process;
                return withLocation(error, kUnit, __LINE__, getName());
            }
        }
    }

    process->prepare();
    // The old process is deleted only once the new one is fully set up. An init error after this
    // point leaves the new process in the slot.
    delete *slot;
    *slot = process;
    if (CError *error = process->init())
        return withLocation(error, kUnit, __LINE__, getName());
    return nullptr;
}

// Each global parameter is registered under the process name plus its suffix, at the given time
// and marked immediate. Names that are already remapped are skipped.
void CAudioProcessDefBase::registerGlobalParams(const CString &processName, CAudioParamCollector *collector,
                                                double time) const {
    for (const CAudioProcessDefParam *entry : params) {
        const CAudioParamInfo &description = entry->definition->getInfo();
        if (!description.isGlobal)
            continue;
        const CString fullName = processName + entry->suffix;
        if (collector->isRemapped(fullName))
            continue;
        CAudioParamChangeContext context;
        context.immediate = 1;
        context.time = time;
        collector->acquireParam(fullName)->setInfo(description, nullptr, context);
    }
}

// A leading "/" makes the rest absolute, so "/x.y" gives "x.y". Each leading "^" cuts the base at
// the dot findLast returns, or empties it when there is none. A plain name is appended with a dot,
// so "gain" under "a.b" gives "a.b.gain".
CString CAudioProcessDefBase::resolveName(const CString &name, const CString &processName) {
    if (!name.isEmpty() && name.charAt(0) == '/')
        return name.substring(1);
    CString base(processName);
    int32_t carets = 0;
    while (carets < name.length() && name.charAt(carets) == '^') {
        const int32_t dot = base.findLast(".", 1);
        base = dot < 0 ? CString() : base.substring(0, dot);
        ++carets;
    }
    // A name made only of carets returns the cut base, without a trailing dot.
    if (carets == name.length() && carets > 0)
        return base;
    CString rest = name.substring(carets);
    // A rest that already starts with "." is appended as it is, so the dot is not doubled.
    if (!rest.isEmpty() && rest.charAt(0) == '.')
        return base + rest;
    return base + CString(".") + rest;
}

void CAudioProcessDefBase::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("bypass-state-id", CAttrType::integer);
    record->declareAttr("is-channel-stack", CAttrType::boolean);
    record->declareAttr("is-element0", CAttrType::boolean);
    record->declareAttr("is-group0", CAttrType::boolean);
    record->declareAttr("is-multiband", CAttrType::boolean);
    record->declareAttr("is-outoforder", CAttrType::boolean);
    record->declareAttr("is-prototype", CAttrType::boolean);
    record->declareAttr("is-smooth-update", CAttrType::boolean);
    record->declareAttr("is-stacked", CAttrType::boolean);
    record->declareAttr("is-terminal-whole", CAttrType::boolean);
    record->declareAttr("is-weighted-input", CAttrType::boolean);
    record->declareAttr("multiband-count-param", CAttrType::text);
    record->declareAttr("multiband-freq-param", CAttrType::text);
    // The definitions a multiband process splits and stages with (its instances read them).
    record->declareAttr("multiband-hp", CAttrType::path);
    record->declareAttr("multiband-lp", CAttrType::path);
    record->declareAttr("multiband-pre", CAttrType::path);
    record->declareAttr("smooth-update-params", CAttrType::text);
    record->declareAttr("stack-index-shift", CAttrType::integer);
    record->declareAttr("stack-param", CAttrType::text);
    record->declareAttr("use-all-param-elements", CAttrType::boolean);
    record->declareAttr("use-all-param-groups", CAttrType::boolean);
    record->declareAttr("use-time-shift", CAttrType::boolean);
    // Read by the processes made from the definition.
    record->declareAttr("gen-array", CAttrType::path);
    record->declareAttr("xfade-length", CAttrType::real);
}

} // namespace tarn
