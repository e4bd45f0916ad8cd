/*
 * Connects source parameters to destination parameters through a filter definition. init resolves
 * parameter names through the collector, and initParams checks counts and rejects cycles. update
 * joins all parameters, locks them and attaches the filter to each source. When a source changes,
 * onSourceChange locks every parameter under the source's lock, and apply computes each
 * destination element and writes the results as changes; the destructor detaches from the sources
 * under their locks. LockSet keeps every lock of one run in fixed storage.
 */
#include "Audio/CAudioParamFilter.h"

#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamFilterDef.h"
#include "Audio/CAudioParamFilterGroup.h"
#include "Audio/CAudioParamLock.h"
#include "Core/CError.h"
#include "Core/CStringList.h"

#include <new>
#include <string>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioParamFilter";

// The scoped locks of one run, ended last first; fixed room for every parameter of a filter, so locking
// allocates nothing.
class LockSet {
public:
    // Room for a full set of sources and destinations, each capped at kMaxParams by checkCounts.
    static constexpr int32_t kRoom = 2 * CAudioParamFilter::kMaxParams;

    LockSet() = default;
    LockSet(const LockSet &) = delete;
    LockSet &operator=(const LockSet &) = delete;
    // Locks end in the reverse order of taking them.
    ~LockSet() {
        while (m_count > 0)
            m_locks[--m_count]->~CAudioParamLock();
    }

    CAudioParamLock *add(CAudioParam &param, CAudioParamLock *outer) {
        // Placement new into the fixed slots; callers add no more than kRoom locks.
        CAudioParamLock *lock = new (m_storage[m_count]) CAudioParamLock(param, outer);
        m_locks[m_count++] = lock;
        return lock;
    }

private:
    alignas(CAudioParamLock) unsigned char m_storage[kRoom][sizeof(CAudioParamLock)];
    CAudioParamLock *m_locks[kRoom];
    int32_t m_count = 0;
};

// A parameter whose values a filter can read and write: numeric, one value per element.
bool isFilterable(const CAudioParam &param) { return param.info.elementSize == 1 && param.info.dataType == 0; }

using ValueArray = CArray<double, 16 * sizeof(double)>;

} // namespace

CAudioParamFilter::~CAudioParamFilter() {
    // Only an attached filter is registered with its sources.
    if (!attached)
        return;
    // Every source is locked before any of them drops the filter.
    LockSet locks;
    for (CAudioParam *source : sources)
        locks.add(*source, nullptr);
    for (CAudioParam *source : sources)
        source->removeFilter(this);
}

CError *CAudioParamFilter::checkCounts(int32_t sourceCount, int32_t destinationCount) const {
    // E.g. a definition needing 2 sources but given 1 fails with the not-enough error; a count
    // above kMaxParams fails too.
    if (sourceCount < getSourceCount())
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioParamFilter_init_NotEnoughSrcParams Not enough source parameters %1 defined "
                        "in the param filter (required %2).",
                        CString::fromInt(sourceCount), CString::fromInt(getSourceCount()));
    if (sourceCount > kMaxParams)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioParamFilter_init_TooManySrcParams Too many source parameters %1 defined in "
                        "the param filter.",
                        CString::fromInt(sourceCount));
    if (destinationCount < getDestinationCount())
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioParamFilter_init_NotEnoughDstParams Not enough destination parameters %1 "
                        "defined in the param filter (required %2).",
                        CString::fromInt(destinationCount), CString::fromInt(getDestinationCount()));
    if (destinationCount > kMaxParams)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioParamFilter_init_TooManyDstParams Too many destination parameters %1 "
                        "defined in the param filter.",
                        CString::fromInt(destinationCount));
    return nullptr;
}

CError *CAudioParamFilter::init(const CAudioParamFilterDef *def, CAudioParamCollector *paramCollector,
                                const CStringList &sourceNames, const CStringList &destinationNames) {
    // The definition and collector are stored even when the checks below fail.
    definition = def;
    collector = paramCollector;
    if (CError *error = checkCounts(sourceNames.count(), destinationNames.count()))
        return error;
    if (paramCollector == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CAudioParamFilter_init_NoCollector No parameter collector given to the param "
                        "filter.");
    CArray<CAudioParam *> sourceParams;
    CArray<CAudioParam *> destinationParams;
    // A null name resolves as the empty string.
    for (const CString *name : sourceNames)
        sourceParams.append(paramCollector->acquireRemappedParam(name != nullptr ? *name : emptyString));
    for (const CString *name : destinationNames)
        destinationParams.append(paramCollector->acquireRemappedParam(name != nullptr ? *name : emptyString));
    return initParams(def, paramCollector, sourceParams, destinationParams);
}

CError *CAudioParamFilter::initParams(const CAudioParamFilterDef *def, CAudioParamCollector *paramCollector,
                                      const CArray<CAudioParam *> &sourceParams,
                                      const CArray<CAudioParam *> &destinationParams) {
    definition = def;
    collector = paramCollector;
    if (CError *error = checkCounts(sourceParams.count(), destinationParams.count()))
        return error;
    // The arrays are stored before checkCycle, which reads them, and cleared again when it finds a
    // loop.
    sources = sourceParams;
    destinations = destinationParams;
    if (CError *error = checkCycle()) {
        sources.clear();
        destinations.clear();
        return error;
    }
    return nullptr;
}

CError *CAudioParamFilter::checkCycle() const {
    // Walks everything the destinations feed, through the filters attached to them; reaching a source of
    // this filter closes a loop that would recompute without end.
    CArray<CAudioParam *> pending;
    CArray<CAudioParam *> seen;
    // E.g. an existing filter feeds A from B and this one feeds B from A: B is popped first, the
    // filter on B yields A, and A is a source here, so the loop is reported; seen keeps shared
    // paths from being walked twice.
    for (CAudioParam *destination : destinations)
        pending.append(destination);
    while (!pending.isEmpty()) {
        CAudioParam *param = pending.last();
        pending.remove(pending.count() - 1);
        if (seen.indexOf(param) >= 0)
            continue;
        seen.append(param);
        if (sources.indexOf(param) >= 0)
            return addError(nullptr, kUnit, __LINE__, emptyString,
                            "@tarnstr_CAudioParamFilter_init_Cycle Parameter '%1' would be computed from itself "
                            "through parameter filters.",
                            param->getName());
        // The parameter's lock is held while its filter list is read.
        CAudioParamLock lock(*param, nullptr);
        for (CAudioParamFilter *filter : param->filters)
            for (CAudioParam *next : filter->destinations)
                pending.append(next);
    }
    return nullptr;
}

CError *CAudioParamFilter::update(double time) {
    // Attaching happens once; later calls do nothing.
    if (attached)
        return nullptr;
    // The cycle check runs again because filters attached since init may now close a loop.
    if (CError *error = checkCycle())
        return error;
    CArray<CAudioParam *, 2 * kMaxParams * sizeof(CAudioParam *)> all;
    for (CAudioParam *source : sources)
        all.append(source);
    for (CAudioParam *destination : destinations)
        all.append(destination);
    CAudioParamFilterGroup::join(all.data(), all.count());

    LockSet locks;
    CAudioParamLock *sourceLocks[kMaxParams];
    // Sources are locked first, so the first sources.count() locks are the ones each source's
    // addFilter receives.
    for (int32_t i = 0; i < all.count(); ++i) {
        CAudioParamLock *lock = locks.add(*all[i], nullptr);
        if (i < sources.count())
            sourceLocks[i] = lock;
    }
    for (int32_t i = 0; i < sources.count(); ++i)
        sources[i]->addFilter(this, time, *sourceLocks[i]);
    attached = true;
    return nullptr;
}

void CAudioParamFilter::onSourceChange(CAudioParam &source, const CAudioParamChange &change,
                                       CAudioParamLock &sourceLock, const CAudioParamChangeContext &context) {
    LockSet locks;
    for (CAudioParam *param : sources) {
        // Each lock nests under the changed source's lock. A source or destination that is
        // uninitialised, or not numeric with one value per element, ends the run with nothing
        // written, and LockSet ends the locks already taken.
        locks.add(*param, &sourceLock);
        if (!param->valueSnapshot.isInitialised() || !isFilterable(*param))
            return;
    }
    CAudioParamLock *destinationLocks[kMaxParams];
    for (int32_t d = 0; d < destinations.count(); ++d) {
        destinationLocks[d] = locks.add(*destinations[d], &sourceLock);
        if (!destinations[d]->valueSnapshot.isInitialised() || !isFilterable(*destinations[d]))
            return;
    }
    CAudioParamChangeContext withoutUndo = context;
    // Writes derived from the change carry no undo record.
    withoutUndo.undo = nullptr;
    apply(change, destinationLocks, withoutUndo);
}

void CAudioParamFilter::apply(const CAudioParamChange &change, CAudioParamLock *const *destinationLocks,
                              const CAudioParamChangeContext &context) {
    // A change for all groups computes group 0 but writes with the original all-groups marker; a
    // negative group, start or count stops here.
    const int32_t group = change.group == CAudioParamChange::kAllGroups ? 0 : change.group;
    const int32_t first = change.firstElement;
    int32_t count = change.elementCount;
    if (group < 0 || first < 0 || count < 0)
        return;
    if (change.isReplacing) {
        // The destinations' runs reach as far as the longest source group.
        int32_t longest = 0;
        for (CAudioParam *source : sources) {
            // Sources lacking the group, or with no elements in it, are skipped; e.g. first 2,
            // count 1 and a longest source group of 5 give count 3, covering elements 2 to 4.
            if (source->valueSnapshot.getGroupCount() <= group)
                continue;
            const int32_t n = source->valueSnapshot.getElementCount(group);
            if (n >= 1 && n > longest)
                longest = n;
        }
        if (static_cast<int64_t>(first) + count < longest)
            count = longest - first;
    }

    ValueArray values[kMaxParams];
    double outputs[kMaxParams];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = first + i;
        // computeValue reports how many destinations it filled; the rest keep their current value
        // at that element.
        const int32_t computed = computeValue(group, index, outputs);
        for (int32_t d = 0; d < destinations.count(); ++d)
            values[d].append(d < computed ? outputs[d] : destinations[d]->valueAt(group, index));
    }
    for (int32_t d = 0; d < destinations.count(); ++d) {
        CAudioParam &destination = *destinations[d];
        CAudioParamChange written;
        // describeChange sets the type fields from the destination's description; the run fields
        // then come from the source change.
        destination.info.describeChange(written);
        written.group = change.group;
        written.firstElement = first;
        written.elementCount = count;
        written.isReplacing = change.isReplacing;
        written.originator = change.originator;
        written.values = values[d].data();
        written.dataSet = &destination.valueSnapshot.getItems();
        destination.applyChange(written, destinationLocks[d], context);
    }
}

// The base filter computes nothing, so each destination is rewritten with its own values.
int32_t CAudioParamFilter::computeValue(int32_t, int32_t, double *) const { return 0; }

} // namespace tarn
