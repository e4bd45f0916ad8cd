/*
 * Keeps the runtime parameters a registry covers and moves their values in and out of presets,
 * programs and banks. The collector's claims wait in a list under claimLock, and
 * flushPendingParams moves them into the name map; every map walk calls it first, under mapLock.
 * Applying a preset locks each parameter, makes sure it has a definition, loads the stored values
 * and restores defaults for what the preset left out. Events are collected in a private queue that
 * goes to the collector at the end. A master also holds the factory and session banks, the current
 * program and one undo history per program, under registryLock, which the methods holding both
 * locks take before mapLock.
 */
#include "Audio/CAudioParamRegistry.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamEventQueue.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamNotification.h"
#include "Audio/CAudioParamUndo.h"
#include "Audio/CAudioParamUndoData.h"
#include "Audio/CAudioParamUndoHistory.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Audio/CAudioPresetStore.h"
#include "Core/CApplicationData.h"
#include "Core/CError.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/DebugLog.h"
#include "Core/PassOn.h"

#include <cstdlib>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioParamRegistry";

// The index a selector value stands for: the value rounded half away from zero; -1 for what is no index.
int32_t selectorIndex(double value) {
    // Examples: 2.5 gives 3; -0.4 rounds to -0, which passes the test and gives 0; -0.6 gives -1;
    // values from 2147483647 up also give -1.
    const double rounded = roundHalfAway(value);
    return rounded >= 0.0 && rounded < 2147483647.0 ? static_cast<int32_t>(rounded) : -1;
}

// A private event queue for one operation, unless the caller's context brings a queue or asks for immediate
// events; handed to the collector in one piece at the end.
class COwnQueue {
public:
    COwnQueue(CAudioParamCollector *collector, CAudioParamChangeContext &context) : m_collector(collector) {
        // A queue is made only when there is a collector to receive it and the caller brought
        // neither a queue nor immediate delivery. The context then points at it, so every change
        // of the operation lands there.
        if (context.queue == nullptr && context.immediate == 0 && collector != nullptr) {
            m_queue = new CAudioParamEventQueue();
            if (m_queue == nullptr)
                std::abort();
            context.queue = m_queue;
        }
    }
    // Runs when the operation's scope ends, also after a failing entry, so the collector gets the
    // events of every change made so far. The queue is deleted right after queueEvents returns.
    ~COwnQueue() {
        if (m_queue != nullptr) {
            m_collector->queueEvents(m_queue);
            delete m_queue;
        }
    }
    COwnQueue(const COwnQueue &) = delete;
    COwnQueue &operator=(const COwnQueue &) = delete;

private:
    CAudioParamCollector *m_collector;
    CAudioParamEventQueue *m_queue = nullptr;
};

} // namespace

// --- the name bridge ---

void CAudioParamRegistryNameBridge::onNotify(const CBridgeNotification *record) {
    CAudioParamRegistry *registry = getOwner();
    const auto *notification = static_cast<const CAudioParamNotification *>(record);
    // The payload is the change's originator. Changes made by the registry itself, such as
    // setPresetName writing the name parameter, are ignored so they do not feed back. Only group 0
    // carries the name.
    if (registry == nullptr || notification == nullptr || notification->payload == registry ||
        notification->change == nullptr || notification->change->group != 0 || notification->param == nullptr)
        return;
    CAudioParam &param = *notification->param;
    CString name;
    {
        // Joins the setter's lock when the notification carries one for this parameter, so the
        // section is not entered a second time.
        CAudioParamLock hold(param, notification->lock);
        if (!param.info.defined)
            return;
        // Example: id 'synth' and the text 'Pad' give the full name 'synth:Pad'.
        name = registry->fullPresetName(param.getString(0, 0));
    }
    CCriticalSectionLock hold(registry->registryLock);
    // Only the current session program is renamed and listeners told (store true, setParam false),
    // because the parameter already holds the text.
    registry->setPresetName(name, false, true, false, registry, nullptr, 0);
}

// --- object ---

CAudioParamRegistry::CAudioParamRegistry() = default;

CAudioParamRegistry::~CAudioParamRegistry() {
    // The bridge is cut first so that no name notification reaches a registry being torn down.
    nameBridge.disconnect();
    delete userBank;
    delete shadowHistory;
    delete shadowPreset;
    delete sessionBank;
    delete factoryBank;
}

CObject *CAudioParamRegistry::create(CObjectClass *record) {
    auto *object = new CAudioParamRegistry();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioParamRegistry::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("def-name-prefix", CAttrType::text);
    record->declareAttr("def-name-remap", CAttrType::text);
    record->declareAttr("file", CAttrType::text);
    record->declareAttr("group-names-param", CAttrType::text);
    record->declareAttr("hierarchy", CAttrType::text);
    record->declareAttr("id", CAttrType::text);
    record->declareAttr("is-element-enum", CAttrType::boolean);
    record->declareAttr("is-enumerated", CAttrType::boolean);
    record->declareAttr("is-master", CAttrType::boolean);
    record->declareAttr("param-collector", CAttrType::path);
    record->declareAttr("param-undo", CAttrType::text);
    record->declareAttr("preset-name-param", CAttrType::text);
    record->declareAttr("preset-naming", CAttrType::text);
    record->declareAttr("store-name", CAttrType::text);
}

CError *CAudioParamRegistry::failure(int32_t line, const char *message, const CString &argument) {
    return addError(nullptr, kUnit, line, getFullName(), CString(message), argument);
}

CError *CAudioParamRegistry::init() {
    TARN_PASS_ON(CObject::init());

    // The trailing '.' is part of the prefix, and flushPendingParams cuts off its whole length
    // from each claimed name.
    hierarchyPrefix = getAttrString("hierarchy");
    hierarchyPrefix.append(".");
    definitionPrefix = getAttrString("def-name-prefix");
    // A def-name-prefix becomes a remap from the empty name to the prefix, ahead of the
    // def-name-remap pairs. The prefix then gets its '.' because its length is passed to
    // saveValues.
    if (!definitionPrefix.isEmpty()) {
        auto *pair = new CStringPair(CString(), definitionPrefix);
        if (pair == nullptr)
            return failure(__LINE__, "@tarnstr_CAudioParamRegistry_init_NoMemory Out of memory for a name remapping.");
        remaps.append(pair);
        definitionPrefix.append(".");
    }
    const CString &remapText = getAttrString("def-name-remap");
    if (!remapText.isEmpty()) {
        CStringList pieces;
        CStringList parts;
        // def-name-remap holds blank-separated 'from=to' pairs; 'a=b c=d' gives two remaps. A
        // piece with no '=' or more than one fails init.
        remapText.split(pieces, ' ', true);
        for (const CString *piece : pieces) {
            piece->split(parts, '=', true);
            if (parts.count() != 2)
                return failure(__LINE__,
                               "@tarnstr_CAudioParamRegistry_init_InvalidRemap Invalid remapping string '%1' defined.",
                               remapText);
            auto *pair = new CStringPair(*parts[0], *parts[1]);
            if (pair == nullptr)
                return failure(__LINE__,
                               "@tarnstr_CAudioParamRegistry_init_NoMemory Out of memory for a name remapping.");
            remaps.append(pair);
        }
    }
    isMaster = getAttrBool("is-master");
    isEnumerated = getAttrBool("is-enumerated");
    isElementEnum = getAttrBool("is-element-enum");
    id = getAttrString("id");
    TARN_PASS_ON(findObjectByAttr(&collector, "param-collector", true));
    presetNaming = getAttrString("preset-naming");

    // From here registryLock guards the program state and the lookups of the undo object and the
    // name and group-names parameters.
    CCriticalSectionLock hold(registryLock);
    currentProgram = 0;
    const CString &undoPath = getAttrString("param-undo");
    // A path that names no CAudioParamUndo leaves undo null; newUndoStep then returns null and no
    // undo steps are made.
    undo = undoPath.isEmpty() ? nullptr : dynamic_cast<CAudioParamUndo *>(findObject(undoPath));
    const CString &nameParam = getAttrString("preset-name-param");
    if (!nameParam.isEmpty())
        presetNameParam = collector->acquireParam(nameParam);
    const CString &groupNames = getAttrString("group-names-param");
    if (!groupNames.isEmpty())
        groupNamesParam = collector->acquireParam(groupNames);

    if (isMaster) {
        factoryBank = new CAudioPresetBank();
        sessionBank = new CAudioPresetBank();
        if (factoryBank == nullptr || sessionBank == nullptr)
            std::abort();
        const CString &file = getAttrString("file");
        if (!file.isEmpty()) {
            // When loading fails, the factory bank takes the still empty session bank's contents.
            // When loading succeeds, the session bank starts as a copy of the factory programs.
            if (CError *error = factoryBank->loadResource(file)) {
                // The registry runs on with one default program.
                logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
                factoryBank->copyFrom(*sessionBank);
            } else {
                sessionBank->copyFrom(*factoryBank);
            }
        }
        factoryBank->name = CString(kFactoryBankName);
        sessionBank->name = CString(kSessionBankName);
        // Makes sure there is at least one program, so a master's currentProgram 0 and
        // sessionBank->at(0) are valid from here on.
        if (sessionBank->count() == 0)
            sessionBank->append(fullPresetName(CString("Default")));
        // One history slot per program, null until setProgram parks a history there.
        programHistories.resize(sessionBank->count());

        // A default preset kept in local data replaces program 0's values; a damaged one is logged
        // and skipped.
        CMemoryBlock stored;
        if (CLocalData *store = CLocalData::get())
            store->read(CString(kDefaultPresetItem), stored, CApplicationData::kTypePreset, false);
        if (!stored.isEmpty()) {
            CAudioPreset preset;
            CMemoryReader reader(stored.data(), stored.size());
            if (CError *error = preset.load(reader))
                logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
            else
                sessionBank->at(0)->copyFrom(preset);
        }
    } else if (isEnumerated) {
        // An enumerated registry takes its user bank from the store's first bank. Without a bank,
        // onSelectorChange does nothing.
        const CString &storeName = getAttrString("store-name");
        if (!storeName.isEmpty()) {
            auto *bank = new CAudioPresetBank();
            if (bank == nullptr)
                std::abort();
            if (CAudioPresetStore::readFirstBank(storeName, *bank))
                userBank = bank;
            else
                delete bank;
        }
    }
    return nullptr;
}

CError *CAudioParamRegistry::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    // The name bridge is connected only when init found a preset name parameter, and the registry
    // registers with the collector after its children are initialised.
    if (presetNameParam != nullptr) {
        nameBridge.setOwner(this);
        nameBridge.connect(collector, presetNameParam);
    }
    if (collector != nullptr)
        collector->addRegistry(this);
    return nullptr;
}

void CAudioParamRegistry::deinit() {
    if (presetNameParam != nullptr) {
        // Only a plain registry, neither enumerated nor master, added its name parameter to its
        // other parameters in claimParam, so only it takes the parameter off again. It flushes
        // first so that no pending claim is missed.
        if (!isEnumerated && !isMaster) {
            CCriticalSectionLock hold(mapLock);
            flushPendingParams();
            for (const auto &node : params)
                if (node.value != presetNameParam)
                    node.value->removePresetNameParam(presetNameParam);
        }
        nameBridge.disconnect();
    }
    if (collector != nullptr)
        collector->removeRegistry(this);
    CObject::deinit();
}

// --- the collector's face ---

bool CAudioParamRegistry::claimParam(const CString &name, CAudioParam *param) {
    // Only names under this registry's coverage are claimed. The claim is queued under claimLock
    // alone. The name is kept by address, so it must stay alive until the next flush.
    if (param == nullptr || !coversName(name))
        return false;
    {
        CCriticalSectionLock hold(claimLock);
        claims.append(CClaim{param, &name});
    }
    // A plain registry registers its name parameter with every other claimed parameter.
    if (presetNameParam != nullptr && !isEnumerated && !isMaster && param != presetNameParam)
        param->addPresetNameParam(presetNameParam);
    return true;
}

void CAudioParamRegistry::finishAssignment() { activateFirstProgram(); }

void CAudioParamRegistry::flushPendingParams() {
    CArray<CClaim, 3 * sizeof(CClaim)> taken;
    {
        CCriticalSectionLock hold(claimLock);
        // Copies and clears under claimLock only, so claims made while the map is updated wait for
        // the next flush.
        taken = claims;
        claims.clear();
    }
    // The map key is the claimed name without the hierarchy prefix: with prefix 'synth.' (length
    // 6), 'synth.osc.freq' becomes 'osc.freq'.
    const int32_t cut = hierarchyPrefix.length();
    // Walking newest first means that for a duplicate name the oldest claim is written last and
    // stays.
    for (int32_t i = taken.count() - 1; i >= 0; --i)
        params.findOrInsert(taken[i].name->substring(cut))->value = taken[i].param;
}

// --- values ---

void CAudioParamRegistry::captureInto(CAudioPreset &preset, bool withName, int32_t group, bool spreadPersistent) {
    preset.clear();
    // Only a master's capture carries the current program's name.
    if (withName && isMaster) {
        CCriticalSectionLock hold(registryLock);
        preset.name = sessionBank->at(currentProgram)->name;
    }
    CCriticalSectionLock hold(mapLock);
    flushPendingParams();
    for (const auto &node : params) {
        CAudioParam &param = *node.value;
        CAudioParamLock paramLock(param, nullptr);
        const CAudioParamInfo &info = param.info;
        // Undefined parameters, and those that are neither storable nor persistent, never enter a
        // preset.
        if (!info.defined || !(info.isStorable || info.isPersistent))
            continue;
        const CAudioParamStorage &values = param.valueSnapshot;
        // With a group given, a parameter is captured only when its snapshot has that group with
        // at least one element; group 2 needs a group count of 3 or more.
        if (group != -1 &&
            !(values.isInitialised() && values.getGroupCount() > group && values.getElementCount(group) >= 1))
            continue;
        CMemoryBlock &block = preset.acquireEntry(node.key);
        param.saveValues(block, &paramLock, group, definitionPrefix.length());
        // Only captureProgram asks for this. Each persistent value is copied into every other
        // session program, so switching programs keeps it.
        if (spreadPersistent && info.isPersistent && sessionBank != nullptr)
            for (CAudioPreset *program : sessionBank->presets)
                if (program != &preset)
                    program->acquireEntry(node.key) = block;
    }
}

void CAudioParamRegistry::capturePreset(CAudioPreset &preset, bool withName, int32_t group) {
    captureInto(preset, withName, group, false);
}

void CAudioParamRegistry::captureProgram(CAudioPreset &program, bool withName) {
    if (!isMaster)
        return;
    // The spreading writes into the other programs.
    CCriticalSectionLock hold(registryLock);
    captureInto(program, withName, -1, true);
}

CError *CAudioParamRegistry::applyPreset(const CAudioPreset &preset, bool asDefaults, bool withPersistent,
                                         const CAudioParamChangeContext &context, int32_t group, int32_t element,
                                         bool replacing) {
    CCriticalSectionLock hold(mapLock);
    flushPendingParams();
    CAudioParamChangeContext changeContext = context;
    CError *failure = nullptr;
    {
        // Whatever was changed before a failing entry still reaches the audio side with its events.
        COwnQueue queue(collector, changeContext);
        CTreeMap<CAudioParam *> visited;
        for (const auto &entry : preset.entries) {
            ParamMap::Node *node = params.find(entry.key);
            // An entry whose parameter is not in the map yet is requested from the collector under
            // its full name. The claims are then flushed so that the second lookup can find it.
            if (node == nullptr && collector != nullptr) {
                CString name = hierarchyPrefix;
                name.append(entry.key);
                collector->acquireParam(name);
                flushPendingParams();
                node = params.find(entry.key);
            }
            if (node == nullptr)
                continue;
            CAudioParam &param = *node->value;
            // Visited parameters are skipped when defaults are restored afterwards. An apply as
            // defaults restores nothing, so it records nothing.
            if (!asDefaults)
                visited.findOrInsert(&param);
            CAudioParamLock paramLock(param, nullptr);
            // A parameter whose definition cannot be established is skipped without failing the
            // preset.
            if (!param.ensureDefinition(remaps, &paramLock, changeContext))
                continue;
            // Persistent values are loaded only when withPersistent asks for them.
            if (!param.info.isStorable && !(withPersistent && param.info.isPersistent))
                continue;
            if (CError *error =
                    param.loadValues(entry.value, &paramLock, asDefaults, changeContext, group, element, replacing)) {
                failure = withLocation(error, kUnit, __LINE__, getFullName());
                break;
            }
        }
        // After a complete apply of values, every parameter the preset did not name returns to its
        // defaults, so the result follows the preset alone. A failure leaves the other parameters
        // as they were.
        if (failure == nullptr && !asDefaults)
            restoreDefaultsExcept(&visited, withPersistent, changeContext, group, element, replacing);
    }
    // Claims made during the apply enter the map before mapLock is left.
    flushPendingParams();
    return failure;
}

void CAudioParamRegistry::resetToDefaults(const CAudioParamChangeContext &context, int32_t group, int32_t element,
                                          bool replacing) {
    CCriticalSectionLock hold(mapLock);
    flushPendingParams();
    CAudioParamChangeContext changeContext = context;
    {
        COwnQueue queue(collector, changeContext);
        restoreDefaultsExcept(nullptr, false, changeContext, group, element, replacing);
    }
    flushPendingParams();
}

void CAudioParamRegistry::restoreDefaultsExcept(const CTreeMap<CAudioParam *> *skipped, bool withPersistent,
                                                const CAudioParamChangeContext &context, int32_t group, int32_t element,
                                                bool replacing) {
    // Callers hold mapLock and have flushed. Each parameter gets its own outermost lock, so its
    // host notifications go out before the next parameter is locked.
    for (const auto &node : params) {
        CAudioParam &param = *node.value;
        if (skipped != nullptr && skipped->find(&param) != nullptr)
            continue;
        CAudioParamLock paramLock(param, nullptr);
        if (!param.ensureDefinition(remaps, &paramLock, context))
            continue;
        if (param.info.isStorable || (withPersistent && param.info.isPersistent))
            param.restoreDefaults(group, element, replacing, &paramLock, context);
    }
}

void CAudioParamRegistry::onSelectorChange(const CAudioParamChange &change, const CAudioParamChangeContext &context) {
    // Only a registry with a user bank reacts to its selector parameter.
    if (userBank == nullptr)
        return;
    // The fresh context keeps the caller's queue, delivery mode and time but not its undo step or
    // other fields.
    CAudioParamChangeContext selection;
    selection.queue = context.queue;
    selection.immediate = context.immediate;
    selection.time = context.time;
    // Maps element i of the change to a user preset through the element's first component; with
    // element size 2 it reads values[2*i]. The result is null when there are no values or i lies
    // beyond the written run, and otherwise whatever userBank->at returns for the rounded index.
    auto presetAt = [&](int32_t i) -> const CAudioPreset * {
        if (change.values == nullptr || i >= change.elementCount)
            return nullptr;
        const int32_t size = change.elementSize > 0 ? change.elementSize : 1;
        return userBank->at(selectorIndex(change.values[static_cast<ptrdiff_t>(i) * size]));
    };

    // Without element enumeration, the selector's element 0 picks a preset for the whole group,
    // and changes that start later are ignored. A selection that finds no preset resets the group.
    if (!isElementEnum) {
        if (change.firstElement > 0)
            return;
        if (const CAudioPreset *preset = presetAt(0))
            logAndRelease(applyPreset(*preset, false, false, selection, change.group, -1, false));
        else
            resetToDefaults(selection, change.group, -1, false);
        return;
    }
    // A replacing change with no elements empties the selector, so the group returns to its
    // defaults.
    if (change.isReplacing != 0 && change.firstElement == 0 && change.elementCount == 0) {
        resetToDefaults(selection, change.group, -1, false);
        return;
    }
    for (int32_t i = 0; i < change.elementCount; ++i) {
        const int32_t element = change.firstElement + i;
        // Only the last element of a replacing run passes replacing on, matching a change that
        // ends the group after its run.
        const bool replacing = i == change.elementCount - 1 && change.isReplacing != 0;
        if (const CAudioPreset *preset = presetAt(i))
            logAndRelease(applyPreset(*preset, false, false, selection, change.group, element, replacing));
        else
            resetToDefaults(selection, change.group, element, replacing);
    }
}

// --- programs, presets and banks ---

void CAudioParamRegistry::notifyChange(const void *originator) {
    // The originator travels as payload, so a subscriber such as the name bridge can recognise its
    // own changes.
    CBridgeNotification record{originator, 0};
    CBridgeBase::notify(&record);
}

CAudioParamUndoData *CAudioParamRegistry::newUndoStep(const CString &label) {
    // Null without an undo object. submit then ignores it, so callers pass the step along without
    // checking.
    if (undo == nullptr)
        return nullptr;
    auto *step = new CAudioParamUndoData(label);
    if (step == nullptr)
        std::abort();
    return step;
}

void CAudioParamRegistry::submit(CAudioParamUndoData *step) {
    if (step != nullptr)
        undo->submitUndoData(step, false);
}

void CAudioParamRegistry::applyLogged(const CAudioPreset &preset, bool asDefaults, bool withPersistent,
                                      CAudioParamUndoData *step, int32_t group) {
    CAudioParamChangeContext context;
    context.undo = step;
    logAndRelease(applyPreset(preset, asDefaults, withPersistent, context, group, -1, false));
}

CString CAudioParamRegistry::activationLabel(int32_t group) {
    // Example: presetNaming 'Patch' with group 1 and no group-names parameter gives 'Patch
    // activate (2)'; group -1 gives 'Patch activate'.
    CString label = presetNaming;
    label.append(" activate");
    if (group == -1)
        return label;
    CString groupName;
    if (groupNamesParam != nullptr) {
        CAudioParamLock hold(*groupNamesParam, nullptr);
        groupName = groupNamesParam->getString(0, group);
    } else {
        groupName = CString::fromInt(group + 1);
    }
    label.append(" (");
    label.append(groupName);
    label.append(")");
    return label;
}

int32_t CAudioParamRegistry::getProgramCount() {
    if (!isMaster)
        return 0;
    // Counts the factory bank and reports at least 1, matching the default program init adds to an
    // empty session bank.
    return factoryBank->count() > 0 ? factoryBank->count() : 1;
}

int32_t CAudioParamRegistry::getProgram() {
    CCriticalSectionLock hold(registryLock);
    return currentProgram;
}

CString CAudioParamRegistry::getProgramName() {
    if (!isMaster)
        return CString();
    CCriticalSectionLock hold(registryLock);
    return sessionBank->at(currentProgram)->name;
}

CString CAudioParamRegistry::getProgramNameIndexed(int32_t index) {
    if (!isMaster)
        return CString();
    CCriticalSectionLock hold(registryLock);
    const CAudioPreset *program = sessionBank->at(index);
    return program != nullptr ? program->name : CString();
}

// Returns the current program index for the session list, and -1 for the factory list or a
// non-master registry.
int32_t CAudioParamRegistry::getPresetNames(bool factory, CStringList &names) {
    names.clear();
    if (!isMaster)
        return -1;
    if (factory) {
        // The factory bank does not change after init.
        for (const CAudioPreset *preset : factoryBank->presets)
            names.add(preset->name);
        return -1;
    }
    CCriticalSectionLock hold(registryLock);
    for (const CAudioPreset *program : sessionBank->presets)
        names.add(program->name);
    return currentProgram;
}

void CAudioParamRegistry::setPresetName(const CString &fullName, bool withUndo, bool store, bool setParam,
                                        const void *originator, CAudioParamUndoData *step, int32_t group) {
    // store renames the current session program and tells listeners; setParam writes the visible
    // part of the name into the name parameter.
    if (store && isMaster) {
        sessionBank->at(currentProgram)->name = fullName;
        notifyChange(originator);
    }
    if (!setParam || presetNameParam == nullptr)
        return;
    CString prefix;
    CString visible;
    splitPresetName(fullName, prefix, visible);
    // When undo is asked for and no step is given, the write gets its own 'Program name change'
    // step.
    if (withUndo && step == nullptr) {
        CAudioParamUndoData *own = newUndoStep(CString("Program name change"));
        presetNameParam->setString(group, 0, visible, this, own, nullptr);
        submit(own);
    } else {
        presetNameParam->setString(group, 0, visible, this, step, nullptr);
    }
}

void CAudioParamRegistry::setProgram(int32_t index, const void *originator) {
    if (!isMaster)
        return;
    CCriticalSectionLock hold(registryLock);
    // Negative, current or out-of-range indices change nothing.
    if (index < 0 || index == currentProgram || index >= sessionBank->count())
        return;
    // The program being left first keeps the live values, so returning to it later restores them.
    capturePreset(*sessionBank->at(currentProgram), false, -1);
    if (undo != nullptr) {
        // Undo histories travel with programs. The target's parked history becomes current, and
        // the current one is parked in the leaving program's slot. The target slot is cleared
        // because the undo object now holds that history.
        CAudioParamUndoHistory *parked = undo->exchangeHistory(programHistories[index], true);
        programHistories[index] = nullptr;
        delete programHistories[currentProgram];
        programHistories[currentProgram] = parked;
    }
    currentProgram = index;
    CAudioPreset program;
    program.copyFrom(*sessionBank->at(index));
    applyLogged(program, false, false, nullptr, -1);
    // The program keeps its stored name; only the name parameter follows it.
    setPresetName(program.name, false, false, true, this, nullptr, 0);
    notifyChange(originator);
}

void CAudioParamRegistry::renamePreset(int32_t index, const CString &visibleName, const void *originator) {
    // For the current program the name parameter follows too, in its own undo step; another
    // program only gets the stored name.
    if (!isMaster)
        return;
    const CString fullName = fullPresetName(visibleName);
    CCriticalSectionLock hold(registryLock);
    if (index == currentProgram) {
        setPresetName(fullName, true, true, true, originator, nullptr, 0);
    } else if (CAudioPreset *program = sessionBank->at(index)) {
        program->name = fullName;
        notifyChange(originator);
    }
}

void CAudioParamRegistry::activateFactoryPreset(int32_t index) {
    if (!isMaster)
        return;
    // The factory bank does not change after init.
    if (const CAudioPreset *preset = factoryBank->at(index))
        logAndRelease(activateAsStep(*preset, CString("ROM preset activate"), false, -1));
}

CError *CAudioParamRegistry::activatePreset(CInputStream &stream, bool withPersistent, int32_t group) {
    CAudioPreset preset;
    TARN_PASS_ON(preset.load(stream));
    // A preset whose prefix is not this registry's id is refused; 'other:Pad' fails in registry
    // 'synth'.
    if (!isOwnPreset(preset.name))
        return failure(__LINE__, "@tarnstr_CAudioParamRegistry_activatePreset_IncompatiblePreset Incompatible preset.");
    return activateAsStep(preset, activationLabel(group), withPersistent, group);
}

CError *CAudioParamRegistry::activateAsStep(const CAudioPreset &preset, const CString &label, bool withPersistent,
                                            int32_t group) {
    // The step is submitted after registryLock is left, also when the apply failed, so the changes
    // already made remain undoable.
    CAudioParamUndoData *step = newUndoStep(label);
    CError *failure;
    {
        CCriticalSectionLock hold(registryLock);
        failure = applyNamed(preset, withPersistent, step, group);
    }
    submit(step);
    return failure;
}

CError *CAudioParamRegistry::applyNamed(const CAudioPreset &preset, bool withPersistent, CAudioParamUndoData *step,
                                        int32_t group) {
    CAudioParamChangeContext context;
    context.undo = step;
    // A damaged entry stops the applying; what it changed before is named, undoable and heard like any
    // activation, and the caller learns of the damage.
    CError *failure = applyPreset(preset, false, withPersistent, context, group, -1, false);
    // The name goes to the group applied, or to group 0 when all groups were applied.
    setPresetName(preset.name, false, true, true, this, step, group == -1 ? 0 : group);
    return failure;
}

bool CAudioParamRegistry::isOwnPreset(const CString &fullName) const {
    CString prefix;
    CString visible;
    splitPresetName(fullName, prefix, visible);
    return prefix == id;
}

CString CAudioParamRegistry::fullPresetName(const CString &visibleName) const {
    CString name = id;
    name.append(":");
    name.append(visibleName);
    return name;
}

CError *CAudioParamRegistry::activateBank(CInputStream &stream, bool withPersistent) {
    if (sessionBank == nullptr)
        return failure(__LINE__,
                       "@tarnstr_CAudioParamRegistry_activateBank_NoSessionBank Activating a bank in a registry "
                       "without programs is an error.");
    CAudioPresetBank bank;
    TARN_PASS_ON(bank.load(stream));
    CCriticalSectionLock hold(registryLock);
    // Only the first min(bank, session) programs are replaced; a 5-program bank on 8 programs
    // leaves programs 5 to 7 as they were.
    const int32_t n = bank.count() < sessionBank->count() ? bank.count() : sessionBank->count();
    for (int32_t i = 0; i < n; ++i) {
        // Every name is checked before anything is copied, so an incompatible bank changes
        // nothing.
        if (!isOwnPreset(bank.at(i)->name))
            return failure(__LINE__, "@tarnstr_CAudioParamRegistry_activateBank_IncompatibleBank Incompatible bank.");
    }
    for (int32_t i = 0; i < n; ++i) {
        sessionBank->at(i)->copyFrom(*bank.at(i));
        // Replaced programs lose their parked undo histories.
        delete programHistories[i];
        programHistories[i] = nullptr;
    }
    // When the current program was replaced, its undo history is discarded and its new values are
    // applied without an undo step. Otherwise only listeners are told.
    if (currentProgram < n) {
        if (undo != nullptr)
            delete undo->exchangeHistory(nullptr, true);
        CAudioPreset program;
        program.copyFrom(*sessionBank->at(currentProgram));
        return applyNamed(program, withPersistent, nullptr, -1);
    }
    notifyChange(this);
    return nullptr;
}

CError *CAudioParamRegistry::acquirePreset(bool factory, int32_t index, int32_t group, COutputStream &stream) {
    // The factory bank is fixed after init, so it is read without registryLock.
    if (isMaster && factory)
        return savePreset(factoryBank->at(index), index, stream);
    CCriticalSectionLock hold(registryLock);
    if (isMaster) {
        // Index -1 means the current program. The current program is captured first so the stream
        // holds live values; other programs are saved as stored.
        const int32_t program = index == -1 ? currentProgram : index;
        CAudioPreset *stored = sessionBank->at(program);
        if (stored != nullptr && program == currentProgram)
            capturePreset(*stored, true, -1);
        return savePreset(stored, index, stream);
    }
    // A non-master registry saves a nameless capture of the live values for the given group. The
    // index is used only in the error text.
    CAudioPreset preset;
    capturePreset(preset, false, group);
    return savePreset(&preset, index, stream);
}

CError *CAudioParamRegistry::savePreset(const CAudioPreset *preset, int32_t index, COutputStream &stream) {
    // A null preset means the index named no program.
    if (preset == nullptr)
        return failure(__LINE__,
                       "@tarnstr_CAudioParamRegistry_acquirePreset_PresetIndexError Invalid preset index %1 "
                       "specified.",
                       CString::fromInt(index));
    TARN_PASS_ON(preset->save(stream));
    return nullptr;
}

CError *CAudioParamRegistry::acquireBank(bool factory, COutputStream &stream) {
    if (!isMaster)
        return failure(__LINE__,
                       "@tarnstr_CAudioParamRegistry_acquirePreset_NonMasterRegistry Acquiring bank in a non-master "
                       "registry is an error.");
    if (factory) {
        TARN_PASS_ON(factoryBank->save(stream));
        return nullptr;
    }
    CCriticalSectionLock hold(registryLock);
    // The current program is captured with persistent spreading before the bank is written, so the
    // saved bank holds live values.
    captureProgram(*sessionBank->at(currentProgram), true);
    TARN_PASS_ON(sessionBank->save(stream));
    return nullptr;
}

void CAudioParamRegistry::activateFirstProgram() {
    if (!isMaster)
        return;
    CCriticalSectionLock hold(registryLock);
    const CAudioPreset &first = *sessionBank->at(0);
    // The first program is applied twice: first as values, persistent ones included, then as the
    // defaults that later resets return to.
    applyLogged(first, false, true, nullptr, -1);
    applyLogged(first, true, false, nullptr, -1);
}

// --- default preset, A/B and reset ---

void CAudioParamRegistry::setDefaultPreset(CInputStream &stream) {
    if (!isMaster)
        return;
    CAudioPreset preset;
    if (CError *error = preset.load(stream)) {
        logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
        return;
    }
    CCriticalSectionLock hold(registryLock);
    // Applied only as defaults; no other parameter is reset.
    applyLogged(preset, true, false, nullptr, -1);
}

void CAudioParamRegistry::activateDefaultPreset() {
    if (!isMaster)
        return;
    // Every defined storable parameter, then the name parameter, is reset in one 'Master reset'
    // step, which is submitted after mapLock is left.
    CAudioParamUndoData *step = newUndoStep(CString("Master reset"));
    {
        CCriticalSectionLock hold(mapLock);
        CAudioParamChangeContext context;
        context.undo = step;
        COwnQueue queue(collector, context);
        for (const auto &node : params) {
            CAudioParam &param = *node.value;
            CAudioParamLock paramLock(param, nullptr);
            if (param.info.defined && param.info.isStorable)
                param.resetValues(-1, -1, &paramLock, context, false);
        }
        // The name parameter is reset whether or not it is storable.
        if (presetNameParam != nullptr) {
            CAudioParamLock paramLock(*presetNameParam, nullptr);
            presetNameParam->resetValues(-1, -1, &paramLock, context, false);
        }
    }
    submit(step);
}

void CAudioParamRegistry::updateShadowPreset() {
    CCriticalSectionLock hold(registryLock);
    if (shadowPreset == nullptr) {
        shadowPreset = new CAudioPreset();
        if (shadowPreset == nullptr)
            std::abort();
    }
    // The A/B shadow is a named capture of the current values together with a copy of the undo
    // history.
    capturePreset(*shadowPreset, true, -1);
    if (undo != nullptr) {
        CAudioParamUndoHistory *copy = undo->copyHistory();
        delete shadowHistory;
        shadowHistory = copy;
    }
}

void CAudioParamRegistry::exchangeShadowPreset() {
    CCriticalSectionLock hold(registryLock);
    // Before any shadow exists, the first exchange captures the current state and so swaps with an
    // identical state.
    if (shadowPreset == nullptr)
        updateShadowPreset();
    auto *current = new CAudioPreset();
    if (current == nullptr)
        std::abort();
    // The current state is captured before the shadow is applied and then becomes the new shadow,
    // so a second exchange returns to it.
    capturePreset(*current, true, -1);
    applyLogged(*shadowPreset, false, false, nullptr, -1);
    // Only a master's presets carry a name; another registry keeps its name parameter as the values left it.
    if (isMaster)
        setPresetName(shadowPreset->name, false, true, true, this, nullptr, 0);
    if (undo != nullptr)
        shadowHistory = undo->exchangeHistory(shadowHistory, true);
    delete shadowPreset;
    shadowPreset = current;
}

// Registers the class 'audio:param-registry' with its factory and attribute table; the empty entry
// ends the table.
const CRegistryRecord presetClassTable[] = {
    {"audio:param-registry", CAudioParamRegistry::create, CAudioParamRegistry::buildAttrTable},
    {"", nullptr, nullptr},
};

} // namespace tarn
