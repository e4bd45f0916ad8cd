#pragma once

#include "Audio/CAudioParamChangeContext.h"
#include "Core/CArray.h"
#include "Core/CCheckedObject.h"

#include <cstdint>

namespace tarn {

class CAudioParam;
class CAudioParamCollector;
class CAudioParamFilterDef;
class CAudioParamLock;
class CError;
class CStringList;
struct CAudioParamChange;

// A run-time parameter filter: keeps its destination parameters computed from its source parameters.
// Whenever a source changes, the filter recomputes the destinations at the changed positions and writes them
// through the ordinary setter, so the derived values reach the audio side, the editors and the host like
// edited ones. Made by a process from a filter definition (CAudioParamFilterDef::createFilter), initialised
// with its parameters, attached (update), and destroyed with the process, which detaches it.
//
// Filters work on numeric parameters of element size 1: positions are value indices. A run holds the locks of
// all its parameters; they share one filter group (CAudioParamFilterGroup), so concurrent writers of
// different sources meet at the group's lock first. A filter whose destinations lead back to its own sources
// is refused.
//
// Subclasses give the required numbers of sources and destinations and compute the values.
class CAudioParamFilter : public CCheckedObject {
public:
    // Most sources, and most destinations, of one filter.
    static constexpr int32_t kMaxParams = 9;

    CAudioParamFilter() = default;
    // An attached filter leaves its sources' filter lists.
    ~CAudioParamFilter() override;
    CAudioParamFilter(const CAudioParamFilter &) = delete;
    CAudioParamFilter &operator=(const CAudioParamFilter &) = delete;

    // Initialisation: checks the numbers of names, then acquires each source and each destination through the
    // collector's remapping (parameters not seen yet are created), in order, and goes on as initParams. The
    // names are full names.
    virtual CError *init(const CAudioParamFilterDef *def, CAudioParamCollector *paramCollector,
                         const CStringList &sourceNames, const CStringList &destinationNames);
    // Keeps the definition, the collector and the parameters, in order. Refuses too few or too many of either
    // and a destination that leads back to a source through the filters attached so far.
    virtual CError *initParams(const CAudioParamFilterDef *def, CAudioParamCollector *paramCollector,
                               const CArray<CAudioParam *> &sourceParams,
                               const CArray<CAudioParam *> &destinationParams);
    // Slots 2 and 3: the numbers of sources and destinations the filter reads and writes.
    virtual int32_t getSourceCount() const = 0;
    virtual int32_t getDestinationCount() const = 0;
    // Applying a change: computes the destinations at the positions of a source's change and writes them, each under
    // its lock in destinationLocks (every parameter of the filter is locked).
    virtual void apply(const CAudioParamChange &change, CAudioParamLock *const *destinationLocks,
                       const CAudioParamChangeContext &context);
    // Value computation: the values of the destinations at (group, index) into outputs; returns how many it computed
    // (the destinations after them keep their values). The base computes none.
    virtual int32_t computeValue(int32_t group, int32_t index, double *outputs) const;

    // Attaches the filter to its sources and computes every destination once, with changes at the time given
    // (engine seconds). Joins the filter's parameters into one filter group first. Refuses a cycle formed
    // since init.
    CError *update(double time);
    // Called by a source after it applied a change, with the source's lock: locks the other parameters, stops
    // while one of them has no values yet, and otherwise applies the change with the context less its undo
    // record (undoing the source's change recomputes the destinations).
    void onSourceChange(CAudioParam &source, const CAudioParamChange &change, CAudioParamLock &sourceLock,
                        const CAudioParamChangeContext &context);

    bool attached = false;
    const CAudioParamFilterDef *definition = nullptr;
    CAudioParamCollector *collector = nullptr;
    CArray<CAudioParam *> sources;
    CArray<CAudioParam *> destinations;

private:
    // An error for too few or too many sources or destinations.
    CError *checkCounts(int32_t sourceCount, int32_t destinationCount) const;
    // An error when a destination reaches one of the sources through attached filters.
    CError *checkCycle() const;
};

} // namespace tarn
