#pragma once

#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamEventQueue.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamProcessListener.h"
#include "Audio/CAudioParamStorage.h"
#include "Core/CArray.h"
#include "Core/CMemoryBlock.h"
#include "Core/CString.h"
#include "Platform/CCriticalSection.h"

#include <atomic>
#include <cstdint>

namespace tarn {

class CAudioParamCollectorBase;
class CAudioParamFilter;
class CAudioParamFilterGroup;
class CAudioParamLock;
class CAudioParamRegistry;
class CAudioParamUndoData;
class CError;
class CStringPair;
struct CAudioParamChange;

// The live values of one named parameter of a plug-in instance. The collector owns one per full name and
// creates it on first request, possibly before its description is known; setInfo defines it later.
//
// Every write goes through applyChange, which stores the change (widened to start at the group's end when it
// would leave a gap), records undo, hands it to the audio side and notifies the subscribers, all under the
// parameter's lock. Callers that already hold the lock pass their CAudioParamLock as the outer lock.
//
// Threads: any thread that writes (host, editor, the audio thread for host-derived values) goes through the
// lock; audioSnapshot and handOverSerial belong to the audio side.
class CAudioParam {
public:
    CAudioParam();
    ~CAudioParam();
    CAudioParam(const CAudioParam &) = delete;
    CAudioParam &operator=(const CAudioParam &) = delete;

    // Set once by the collector when it hands the parameter out for the first time; name points at the
    // collector's key.
    void setCollector(CAudioParamCollectorBase *owner, const CString *fullName);
    const CString &getName() const { return *name; }

    // The central setter.
    void applyChange(const CAudioParamChange &change, CAudioParamLock *outer, const CAudioParamChangeContext &context);
    // Adopts a copy of a description unless the parameter is defined already with the same name, element
    // size and data type. A new definition raises the definition version, writes default group 0 to every
    // group and each further default group to its own group, into the values and the defaults alike, without
    // undo.
    void setInfo(const CAudioParamInfo &description, CAudioParamLock *outer, const CAudioParamChangeContext &context);
    // The definition of a parameter that has none yet, through a registry's remap list: the first pair whose
    // run-time prefix begins the full name (an empty prefix begins every name) and whose description prefix
    // plus the rest of the name is the path of a definition in the shared description. True when the
    // parameter is defined (already or now). The caller holds the lock (outer).
    bool ensureDefinition(const COwningArray<CStringPair> &remaps, CAudioParamLock *outer,
                          const CAudioParamChangeContext &context);
    // Writes one element of a defined string parameter; other parameters are left alone.
    void setString(int32_t group, int32_t element, const CString &text, const void *originator,
                   CAudioParamUndoData *undo, CAudioParamEventQueue *queue);
    // The text of one element of a string parameter (the empty text for any other). The caller holds the
    // lock.
    CString getString(int32_t group, int32_t element) const;
    // Sets the preset-name parameters linked to this one to "User" in the group, where they read otherwise.
    void setUserPresetName(int32_t group, CAudioParamUndoData *undo);
    // Links a preset-name parameter (once).
    void addPresetNameParam(CAudioParam *presetName);
    void removePresetNameParam(CAudioParam *presetName);

    // Writes groups back from the default snapshot: every group (negative group), one group (element -1), or
    // one element (from group 0, element 0 when useFirstElement is set).
    void resetValues(int32_t group, int32_t element, CAudioParamLock *outer, const CAudioParamChangeContext &context,
                     bool useFirstElement);
    // Applies a stored parameter block (a stream string naming the parameter, then a storage block): into
    // the default snapshot, over the whole value snapshot (group -1), or into one group or element. A
    // damaged block fails with an error and changes nothing.
    CError *loadValues(const CMemoryBlock &block, CAudioParamLock *outer, bool intoDefaults,
                       const CAudioParamChangeContext &context, int32_t group, int32_t element, bool replacing);
    // Writes default values where a preset holds none.
    void restoreDefaults(int32_t group, int32_t element, bool replacing, CAudioParamLock *outer,
                         const CAudioParamChangeContext &context);
    // Writes the stored parameter block of a group (-1: every group): the description's name without its
    // first prefixLength characters, then the storage block. Failures are logged.
    void saveValues(CMemoryBlock &block, CAudioParamLock *outer, int32_t group, int32_t prefixLength);

    // The parameter lock; guards info, both snapshots and the widening.
    CCriticalSection lock;
    CAudioParamCollectorBase *collector = nullptr;
    CAudioParamInfo info;
    const CString *name;
    CAudioParamStorage valueSnapshot;
    CAudioParamStorage defaultSnapshot;
    // The audio side (see CAudioParamCollector): the values as the audio side has applied them up to the
    // hand-over before the latest one, the events of the latest hand-over (and those queued at once on the
    // audio thread since) not yet applied to it, the hand-over serial at which the parameter was last listed,
    // and the processing nodes that listen.
    CAudioParamStorage audioSnapshot;
    CAudioParamEventQueue handOverEvents;
    int32_t handOverSerial = 0;
    CAudioParamListenerList processListeners;
    // The enumerated registry whose presets this parameter selects by its value: resolved by setInfo from
    // the description's registry path for a numeric parameter of element size 1; null otherwise.
    CAudioParamRegistry *presetRegistry = nullptr;
    // Guards presetNameParams.
    CCriticalSection linkLock;
    CArray<CAudioParam *> presetNameParams;

    // One value of a parameter of element size 1: the group's value at the index, else the common value at
    // the index, else the first common value (0 without any). The caller holds the lock.
    double valueAt(int32_t group, int32_t index) const;

    // Filters: a filter attaches to each of its sources with the source's lock held (lock), and is told the
    // current values at once, for every group (group 9999) and then group by group, as immediate changes at
    // the time given.
    void addFilter(CAudioParamFilter *filter, double time, CAudioParamLock &lock);
    // Removes the filter's first entry; the caller holds the lock.
    void removeFilter(CAudioParamFilter *filter);
    // The filters that read this parameter, in the order they attached (not owned); guarded by lock. Every
    // applied change runs them, last, still under the lock.
    CArray<CAudioParamFilter *> filters;
    // The lock of the parameters that filters connect with this one (see CAudioParamFilterGroup), taken
    // before lock; null for a parameter no filter reads or writes.
    std::atomic<CAudioParamFilterGroup *> filterGroup{nullptr};

private:
    // Hands an applied change on, under paramLock: queued and told to the collector's listeners (and, when
    // selects, to the preset registry the parameter selects in), then run through the filters that read it.
    void announceChange(const CAudioParamChange &change, CAudioParamLock &paramLock,
                        const CAudioParamChangeContext &context, bool selects);
    // One element of the default block of valueSnapshot (element 0 beyond its end); zeros when it has none.
    void commonElement(int32_t element, CArray<double, 16 * sizeof(double)> &out) const;
};

} // namespace tarn
