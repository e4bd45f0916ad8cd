#pragma once

#include "Audio/CAudioParamRegistryBase.h"
#include "Core/CArray.h"
#include "Core/CBridgeBase.h"
#include "Core/CObject.h"
#include "Core/COwnedBridge.h"
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/CStringPair.h"
#include "Core/CTreeMap.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CAudioParam;
class CAudioParamCollector;
class CAudioParamLock;
class CAudioParamRegistry;
class CAudioParamUndo;
class CAudioParamUndoData;
class CAudioParamUndoHistory;
class CAudioPreset;
class CAudioPresetBank;
class CInputStream;
class COutputStream;
struct CAudioParamChange;
struct CAudioParamChangeContext;

// Follows the registry's preset-name parameter: an editor's change of its group 0 names the current program.
class CAudioParamRegistryNameBridge : public COwnedBridge<CAudioParamRegistry> {
public:
    void onNotify(const CBridgeNotification *record) override;
};

// A parameter registry ("audio:param-registry"): every run-time parameter below one hierarchy of the
// instance tree, as one unit that is captured into presets, restored from them, reset, named and compared.
//
// Kinds: a master registry (is-master) owns the factory bank and the session bank, whose presets are the
// host's programs, each with its own undo history; an enumerated registry (is-enumerated) owns the first bank
// of a stored preset list, from which a selector parameter picks presets by its value; a plain registry only
// serves presets of its parameters on request.
//
// Parameters are claimed by full name as the collector creates them, listed first in the claim list and moved
// into the parameter map (keyed by the name without the hierarchy prefix) before any walk of the map.
//
// Notifications: as a bridge source the registry notifies under key 0, with the originator of the change as
// payload, when a program is named, the current program changes, or a bank is activated.
//
// Locks, outermost first: registryLock (banks, programs, names, shadow), the undo object's lock, mapLock
// (parameter map), each parameter's lock; claimLock is the innermost and also taken under the collector's
// lock. Every lock may be entered again by its holder.
class CAudioParamRegistry : public CObject, public CBridgeBase, public CAudioParamRegistryBase {
public:
    using CObject::operator new;
    using CObject::operator delete;

    struct CClaim {
        CAudioParam *param;
        const CString *name;
    };
    using ParamMap = CTreeMap<CString, CAudioParam *>;

    static constexpr const char *kFactoryBankName = "Factory ROM";
    static constexpr const char *kSessionBankName = "Session Bank";
    // The settings item of the stored default preset ("aprs").
    static constexpr const char *kDefaultPresetItem = "default-preset";

    CAudioParamRegistry();
    ~CAudioParamRegistry() override;

    // --- object ---

    // Initialisation: reads the attributes, finds the collector and the undo object, sets up the banks (master) or
    // the user bank (enumerated).
    CError *init() override;
    // Child initialisation: connects the name bridge and joins the collector.
    CError *initChilds() override;
    // Shutdown: unlinks the preset-name parameter, leaves the collector.
    void deinit() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // --- the collector's face ---

    const CString &getRegistryName() const override { return getFullName(); }
    // Lists a parameter below the hierarchy in the claim list; links the preset-name parameter to it in a plain
    // registry.
    bool claimParam(const CString &name, CAudioParam *param) override;
    // activateFirstProgram.
    void finishAssignment() override;
    // Moves the claim list into the parameter map. The caller holds mapLock.
    void flushPendingParams();

    // --- values (the registry takes mapLock) ---

    // Captures the current values of the storable and persistent parameters (group -1: every group) into
    // the preset; with withName a master names it after the current program.
    void capturePreset(CAudioPreset &preset, bool withName, int32_t group);
    // capturePreset of every group into a program, and the persistent values into every other program.
    void captureProgram(CAudioPreset &program, bool withName);
    // Applies the preset's values: as current values (recording undo and events through the context; every
    // listed-but-missing storable parameter back to its description defaults) or as default values (nothing
    // recorded or queued). A failing entry ends it with the error; the events of the entries applied before it
    // still reach the audio side.
    CError *applyPreset(const CAudioPreset &preset, bool asDefaults, bool withPersistent,
                        const CAudioParamChangeContext &context, int32_t group, int32_t element, bool replacing);
    // Every storable parameter back to its description defaults.
    void resetToDefaults(const CAudioParamChangeContext &context, int32_t group, int32_t element, bool replacing);
    // The full name of a preset of this registry: the id, ":" and the visible name.
    CString fullPresetName(const CString &visibleName) const;
    // An enumerated registry's reaction to its selector parameter's change: the user bank's preset at the
    // value's index, or the defaults.
    void onSelectorChange(const CAudioParamChange &change, const CAudioParamChangeContext &context);

    // --- programs, presets and banks ---

    int32_t getProgramCount();
    int32_t getProgram();
    void setProgram(int32_t index, const void *originator);
    CString getProgramName();
    CString getProgramNameIndexed(int32_t index);
    // The factory presets' or the programs' full names; the current program's index (-1 for the factory).
    int32_t getPresetNames(bool factory, CStringList &names);
    // The caller holds registryLock.
    void setPresetName(const CString &fullName, bool withUndo, bool store, bool setParam, const void *originator,
                       CAudioParamUndoData *undo, int32_t group);
    void renamePreset(int32_t index, const CString &visibleName, const void *originator);
    void activateFactoryPreset(int32_t index);
    // Reads a preset of this registry and applies it as one undo step, naming the program. A stream that
    // does not read or a preset of another registry changes nothing; an entry that fails to apply stops the
    // applying, the changes before it stay named, undoable and queued, and its error is returned.
    CError *activatePreset(CInputStream &stream, bool withPersistent, int32_t group);
    // Reads a bank into the first programs (its first presets must all be this registry's) and applies the
    // current program when the bank replaced it; errors as activatePreset. Needs the programs of a master.
    CError *activateBank(CInputStream &stream, bool withPersistent);
    CError *acquirePreset(bool factory, int32_t index, int32_t group, COutputStream &stream);
    CError *acquireBank(bool factory, COutputStream &stream);
    void activateFirstProgram();

    // --- default preset, A/B and reset ---

    void setDefaultPreset(CInputStream &stream);
    void activateDefaultPreset();
    void updateShadowPreset();
    void exchangeShadowPreset();

    // --- fields ---

    CString definitionPrefix;
    COwningArray<CStringPair> remaps;
    uint8_t isElementEnum = 0;
    uint8_t isMaster = 0;
    CString id;
    CAudioParamCollector *collector = nullptr;
    CString presetNaming;
    CAudioParamUndo *undo = nullptr;
    CAudioPresetBank *factoryBank = nullptr;
    CCriticalSection registryLock;
    CAudioPresetBank *sessionBank = nullptr;
    CAudioPreset *shadowPreset = nullptr;
    CAudioParamUndoHistory *shadowHistory = nullptr;
    int32_t currentProgram = 0;
    CAudioParam *presetNameParam = nullptr;
    CAudioParam *groupNamesParam = nullptr;
    CAudioParamRegistryNameBridge nameBridge;
    CCriticalSection mapLock;
    ParamMap params;
    COwningArray<CAudioParamUndoHistory> programHistories;
    CCriticalSection claimLock;
    CArray<CClaim, 3 * sizeof(CClaim)> claims;
    CAudioPresetBank *userBank = nullptr;

private:
    // Empties the preset (naming it after the current program withName, in a master) and writes the value
    // block of every storable or persistent parameter (of one group, or every group for -1) into it; with
    // spreadPersistent the persistent ones into every other program too (the caller holds registryLock).
    void captureInto(CAudioPreset &preset, bool withName, int32_t group, bool spreadPersistent);
    // Notifies the subscribers under key 0 with the originator.
    void notifyChange(const void *originator);
    // The undo step of an operation, or null without an undo object.
    CAudioParamUndoData *newUndoStep(const CString &label);
    void submit(CAudioParamUndoData *step);
    // applyPreset with errors written to the debug log.
    void applyLogged(const CAudioPreset &preset, bool asDefaults, bool withPersistent, CAudioParamUndoData *step,
                     int32_t group);
    // The label of a preset activation for a group (-1: every group).
    CString activationLabel(int32_t group);
    // Applies a preset as current values and names the program after it, as one undo step of that label
    // (activateAsStep takes registryLock; applyNamed records into the step given, the caller holds
    // registryLock). The error of a failing entry is returned; the changes before it stay named.
    CError *activateAsStep(const CAudioPreset &preset, const CString &label, bool withPersistent, int32_t group);
    CError *applyNamed(const CAudioPreset &preset, bool withPersistent, CAudioParamUndoData *step, int32_t group);
    // restoreDefaults of every defined storable parameter (and persistent one, withPersistent) that is not in
    // skipped (null: none skipped). The caller holds mapLock.
    void restoreDefaultsExcept(const CTreeMap<CAudioParam *> *skipped, bool withPersistent,
                               const CAudioParamChangeContext &context, int32_t group, int32_t element, bool replacing);
    // Writes the preset into the stream; a null preset is the invalid index.
    CError *savePreset(const CAudioPreset *preset, int32_t index, COutputStream &stream);
    // True when the full preset name carries this registry's id as its prefix.
    bool isOwnPreset(const CString &fullName) const;
    // A new error with the message, this unit's location at the line and the registry's full name.
    CError *failure(int32_t line, const char *message, const CString &argument = CString());
};

// The registry records of the preset area.
extern const CRegistryRecord presetClassTable[];

} // namespace tarn
