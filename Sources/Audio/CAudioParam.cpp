/*
 * Holds one parameter's current values and its defaults as two snapshots, and routes every edit of
 * the values through applyChange. applyChange records undo around the storage update and then
 * announces the change to the collector, a preset registry and the attached filters. The
 * higher-level operations (set string, reset, restore, load) each build a CAudioParamChange and
 * hand it to applyChange. setInfo installs a definition and seeds both snapshots from its default
 * rows. Each method takes a CAudioParamLock and passes the caller's lock on as outer; saveValues
 * writes a name string and then the snapshot, the same order in which loadValues reads them.
 */
#include "Audio/CAudioParam.h"

#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamCollectorBase.h"
#include "Audio/CAudioParamFilter.h"
#include "Audio/CAudioParamFilterGroup.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamNotification.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioParamUndoData.h"
#include "Core/CError.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CStringPair.h"
#include "Core/DebugLog.h"

#include <cstring>
#include <string>

namespace tarn {

namespace {

// Unit name attached, together with the line, to errors that loadValues returns and that
// saveValues logs.
const char kUnit[] = "Sources/Audio/CAudioParam";

using ValueArray = CArray<double, 16 * sizeof(double)>;

// Used only for debug log text; each character is cast to char, so anything wider than one byte is
// cut.
std::string text8(const CString &text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out.push_back(static_cast<char>(text.charAt(i)));
    return out;
}

// A change of the snapshot's shape for group g from element first, replacing.
CAudioParamChange changeOf(const CAudioParamStorage &shape, int32_t g, int32_t first, bool replacing,
                           const void *originator) {
    // Only the shape is copied from the snapshot; callers fill elementCount, values and dataSet
    // afterwards.
    CAudioParamChange change;
    shape.copyShapeTo(change);
    change.group = g;
    change.firstElement = first;
    change.isReplacing = replacing;
    change.originator = originator;
    return change;
}

// Sets the values of a change to the whole of a snapshot's group g (none when it has none).
void takeGroup(CAudioParamChange &change, const CAudioParamStorage &snapshot, int32_t g) {
    change.elementCount = snapshot.getElementCount(g);
    change.values = snapshot.getValues(g);
    change.dataSet = &snapshot.getItems();
}

// Appends element e of values (count elements of size doubles) to out.
void appendElement(ValueArray &out, const double *values, int32_t e, int32_t size) {
    // Element e starts at e*size; the index is widened to ptrdiff_t before multiplying. E.g. e=3
    // and size=2 append values[6] and values[7].
    for (int32_t c = 0; c < size; ++c)
        out.append(values[static_cast<ptrdiff_t>(e) * size + c]);
}

} // namespace

// A new parameter has the shared empty name until setCollector gives it a full name.
CAudioParam::CAudioParam() : name(&emptyString) {}

// The parameter leaves any filter group it belongs to before its members are destroyed.
CAudioParam::~CAudioParam() { CAudioParamFilterGroup::leave(*this); }

void CAudioParam::setCollector(CAudioParamCollectorBase *owner, const CString *fullName) {
    collector = owner;
    // A null full name falls back to the empty string, so name is kept non-null.
    name = fullName != nullptr ? fullName : &emptyString;
}

// Copies one element of the common values into out, using element 0 when the index is out of
// range. With no common values, out is only resized to one element's width. E.g. common count 3,
// size 2 and element 5 copy default values 0 and 1.
void CAudioParam::commonElement(int32_t element, ValueArray &out) const {
    out.clear();
    // An element size below 1 counts as 1, so out always ends with at least one entry.
    const int32_t size = valueSnapshot.getElementSize() > 0 ? valueSnapshot.getElementSize() : 1;
    const int32_t common = valueSnapshot.getDefaultElementCount();
    if (common == 0) {
        out.resize(size);
        return;
    }
    appendElement(out, valueSnapshot.getDefaultValues(), element >= 0 && element < common ? element : 0, size);
}

// Lookup order: the group's own value, then the common value at the same index, then the first
// common value, then 0.0. E.g. a group with 1 element, index 3 and common count 5 gives common
// value 3.
double CAudioParam::valueAt(int32_t group, int32_t index) const {
    const CAudioParamStorage &values = valueSnapshot;
    if (group >= 0 && group < values.getGroupCount() && index >= 0 && index < values.getElementCount(group))
        return values.getValues(group)[index];
    const int32_t common = values.getDefaultElementCount();
    if (index >= 0 && index < common)
        return values.getDefaultValues()[index];
    return common > 0 ? values.getDefaultValues()[0] : 0.0;
}

void CAudioParam::applyChange(const CAudioParamChange &change, CAudioParamLock *outer,
                              const CAudioParamChangeContext &context) {
    CAudioParamLock paramLock(*this, outer);

    // A change that would leave a gap after the group's last element is widened to start there, the gap
    // filled from the common values, so that every consumer sees one contiguous run.
    if (change.group != CAudioParamChange::kAllGroups && change.group >= 0 && change.elementSize > 0) {
        const int32_t n = valueSnapshot.getElementCount(change.group);
        // The widened element count is firstElement - n + elementCount, computed in 64 bits so the
        // size check cannot overflow. E.g. n=2, first=5 and count=3 give 6 elements starting at 2.
        const int64_t widenedCount = static_cast<int64_t>(change.firstElement) - n + change.elementCount;
        // Widening needs a real gap, a non-negative count, a total within the storage limit, and
        // values whenever the count is nonzero; otherwise the change is applied as it stands.
        if (change.firstElement > n && change.elementCount >= 0 &&
            widenedCount * change.elementSize <= CAudioParamStorage::kMaxValues &&
            (change.elementCount == 0 || change.values != nullptr)) {
            const int32_t size = change.elementSize;
            const bool sameSize = valueSnapshot.getElementSize() == size;
            const bool items = change.dataType != CAudioParamInfo::kNumeric;
            CAudioParamData widenedItems;
            if (items && change.dataSet != nullptr)
                widenedItems.assign(*change.dataSet);
            ValueArray values;
            ValueArray element;
            for (int32_t k = n; k < change.firstElement; ++k) {
                // When the change's element size differs from the snapshot's, common elements do
                // not fit, so each gap element is filled with zeros.
                if (!sameSize) {
                    for (int32_t c = 0; c < size; ++c)
                        values.append(0.0);
                    continue;
                }
                commonElement(k, element);
                // For item data (strings or raw) the values are item keys. An existing common item
                // is copied into widenedItems and its new value is used; otherwise an empty string
                // or raw item is added there.
                if (items) {
                    int32_t key;
                    if (CAudioParamData::keyFromValue(element[0], key) &&
                        valueSnapshot.getItems().findItem(key) != nullptr)
                        values.append(widenedItems.copyItem(key, valueSnapshot.getItems()));
                    else
                        values.append(change.dataType == CAudioParamInfo::kRaw ? widenedItems.addRaw()
                                                                               : widenedItems.addString(emptyString));
                } else {
                    for (double v : element)
                        values.append(v);
                }
            }
            // The change's own values follow the gap, so the run reads the gap elements first and
            // then the requested ones.
            for (int32_t i = 0; i < change.elementCount * size; ++i)
                values.append(change.values[i]);
            // The widened copy starts at n, so it has no gap and the recursive call applies it
            // directly; recursion is one level deep and reuses this lock as outer.
            CAudioParamChange widened = change;
            widened.firstElement = n;
            widened.elementCount = static_cast<int32_t>(widenedCount);
            widened.values = values.data();
            // Item data must point at widenedItems, which holds both the original items and those
            // added for the gap.
            widened.dataSet = items ? &widenedItems : change.dataSet;
            applyChange(widened, &paramLock, context);
            return;
        }
    }

    // Undo snapshots are taken around the storage update only when an undo record is given and the
    // parameter does not disable undo.
    if (context.undo != nullptr && !info.isUndoDisabled) {
        context.undo->recordBefore(getName(), change.group, valueSnapshot, false);
        valueSnapshot.applyChange(change);
        context.undo->recordAfter(getName(), change.group, valueSnapshot, false);
    } else {
        valueSnapshot.applyChange(change);
    }

    // Every applied change is announced with selects set, so a preset registry linked to this
    // parameter sees it.
    announceChange(change, paramLock, context, true);
}

void CAudioParam::announceChange(const CAudioParamChange &change, CAudioParamLock &paramLock,
                                 const CAudioParamChangeContext &context, bool selects) {
    // Without a collector nothing is queued or notified, but the filters below are still told.
    if (collector != nullptr) {
        collector->queueParamChange(*this, change, context);
        if (selects && presetRegistry != nullptr)
            presetRegistry->onSelectorChange(change, context);
        CAudioParamNotification notification;
        notification.payload = change.originator;
        // The notification is keyed by this parameter's address and carries the change's
        // originator as its payload.
        notification.key = static_cast<int64_t>(reinterpret_cast<intptr_t>(this));
        notification.param = this;
        notification.change = &change;
        notification.lock = &paramLock;
        collector->notifyParamChange(notification);
    }
    for (int32_t i = 0; i < filters.count(); ++i)
        filters[i]->onSourceChange(*this, change, paramLock, context);
}

// Brings a newly attached filter up to date. It first receives the common values as one replacing
// all-groups change, then one replacing change per group with that group's values. All of these
// use an immediate context at the given time.
void CAudioParam::addFilter(CAudioParamFilter *filter, double time, CAudioParamLock &lock) {
    filters.append(filter);
    CAudioParamChangeContext context;
    context.immediate = 1;
    context.time = time;
    CAudioParamChange change;
    info.describeChange(change);
    change.group = CAudioParamChange::kAllGroups;
    change.firstElement = 0;
    change.elementCount = valueSnapshot.getDefaultElementCount();
    change.isReplacing = 1;
    change.originator = this;
    change.values = valueSnapshot.getDefaultValues();
    change.dataSet = &info.items;
    filter->onSourceChange(*this, change, lock, context);
    for (int32_t i = 0; i < valueSnapshot.getGroupCount(); ++i) {
        change.group = i;
        takeGroup(change, valueSnapshot, i);
        filter->onSourceChange(*this, change, lock, context);
    }
}

// Removing a filter that is not attached does nothing.
void CAudioParam::removeFilter(CAudioParamFilter *filter) {
    const int32_t index = filters.indexOf(filter);
    if (index >= 0)
        filters.remove(index);
}

void CAudioParam::setInfo(const CAudioParamInfo &description, CAudioParamLock *outer,
                          const CAudioParamChangeContext &context) {
    CAudioParamLock paramLock(*this, outer);
    // A repeat definition with the same name, element size and data type is ignored, so values
    // already set are not reseeded.
    if (info.defined && info.name == description.name && info.elementSize == description.elementSize &&
        info.dataType == description.dataType)
        return;
    // The old version is saved before assign, so the new version counts on from the previous one
    // rather than from the description.
    const uint32_t version = info.definitionVersion;
    info.assign(description);
    info.definitionVersion = version + 1;
    info.defined = 1;
    // The registry is looked up again on every redefinition, and only for single-element numeric
    // parameters with a registry path, through the collector when it is a CObject.
    presetRegistry = nullptr;
    if (!info.registryPath.isEmpty() && info.elementSize == 1 && info.dataType == CAudioParamInfo::kNumeric)
        if (auto *owner = dynamic_cast<CObject *>(collector))
            presetRegistry = dynamic_cast<CAudioParamRegistry *>(owner->findObject(info.registryPath));
    // Without a positive element size the default rows cannot be split into elements, so nothing
    // is seeded.
    if (info.elementSize < 1)
        return;

    // The seeding changes use only the caller's queue, immediate flag and time; the caller's undo
    // record is not passed on.
    CAudioParamChangeContext quiet;
    quiet.queue = context.queue;
    quiet.immediate = context.immediate;
    quiet.time = context.time;
    for (int32_t i = 0; i < info.defaultGroups.count(); ++i) {
        const CAudioParamValueArray &row = *info.defaultGroups[i];
        CAudioParamChange change;
        // Row 0 sets the common values (all groups) and row i sets group i. Each row replaces
        // those values, is announced, and is also written into the default snapshot; e.g. 6 values
        // with element size 2 make 3 elements.
        change.group = i == 0 ? CAudioParamChange::kAllGroups : i;
        change.firstElement = 0;
        change.elementCount = row.count() / info.elementSize;
        change.isReplacing = 1;
        change.originator = this;
        info.describeChange(change);
        change.values = row.data();
        change.dataSet = &info.items;
        applyChange(change, &paramLock, quiet);
        defaultSnapshot.applyChange(change);
    }
}

// For an undefined parameter, each remap whose first string prefixes the name has that prefix
// replaced by its second string, under "shared::". The path is looked up through the collector,
// and the first CAudioParamDef found is installed; e.g. remap ("a.", "b.") turns "a.x" into
// "shared::b.x".
bool CAudioParam::ensureDefinition(const COwningArray<CStringPair> &remaps, CAudioParamLock *outer,
                                   const CAudioParamChangeContext &context) {
    if (info.defined)
        return true;
    const auto *finder = dynamic_cast<const CObject *>(collector);
    // Returns false when the collector cannot search objects or when no remap leads to a
    // definition.
    if (finder == nullptr)
        return false;
    for (const CStringPair *pair : remaps) {
        if (!name->startsWith(pair->first))
            continue;
        CString path("shared::");
        path.append(pair->second);
        path.append(name->substring(pair->first.length()));
        if (auto *definition = dynamic_cast<CAudioParamDef *>(finder->findObject(path))) {
            setInfo(definition->getInfo(), outer, context);
            return true;
        }
    }
    return false;
}

void CAudioParam::setString(int32_t group, int32_t element, const CString &text, const void *originator,
                            CAudioParamUndoData *undo, CAudioParamEventQueue *queue) {
    // The text goes into a local item set, and the change carries its key, so the text reaches the
    // snapshot through the change's data set.
    CAudioParamData local;
    const double key = local.addString(text);
    CAudioParamLock paramLock(*this, nullptr);
    // Only defined string parameters take text; anything else returns without a change.
    if (!info.defined || info.dataType != CAudioParamInfo::kString)
        return;
    CAudioParamChange change;
    change.group = group;
    change.firstElement = element;
    change.elementCount = 1;
    change.isReplacing = 0;
    change.originator = originator;
    info.describeChange(change);
    change.values = &key;
    change.dataSet = &local;
    CAudioParamChangeContext context;
    context.undo = undo;
    context.queue = queue;
    applyChange(change, &paramLock, context);
}

// Reads the element's key, using the common values when the group lacks that element, and maps the
// key to text through the snapshot's items. A value that is not a key gives an empty string.
CString CAudioParam::getString(int32_t group, int32_t element) const {
    if (!info.defined || info.dataType != CAudioParamInfo::kString)
        return CString();
    double value = 0.0;
    if (valueSnapshot.isInitialised()) {
        if (element >= 0 && element < valueSnapshot.getElementCount(group)) {
            value = valueSnapshot.getValues(group)[element];
        } else {
            ValueArray common;
            commonElement(element, common);
            value = common[0];
        }
    }
    int32_t key;
    if (!CAudioParamData::keyFromValue(value, key))
        return CString();
    return valueSnapshot.getItems().getString(key);
}

void CAudioParam::addPresetNameParam(CAudioParam *presetName) {
    CCriticalSectionLock guard(linkLock);
    // Duplicate links are ignored; the list is guarded by linkLock here and in every other method
    // that touches it.
    if (presetNameParams.indexOf(presetName) < 0)
        presetNameParams.append(presetName);
}

void CAudioParam::removePresetNameParam(CAudioParam *presetName) {
    CCriticalSectionLock guard(linkLock);
    int32_t index = presetNameParams.indexOf(presetName);
    if (index >= 0)
        presetNameParams.remove(index);
}

// Sets the given group of each linked string preset-name parameter to "User", under that
// parameter's own lock, with this parameter as originator. Parameters already showing "User" are
// skipped, so they get no extra change or undo step.
void CAudioParam::setUserPresetName(int32_t group, CAudioParamUndoData *undo) {
    CCriticalSectionLock guard(linkLock);
    for (CAudioParam *presetName : presetNameParams) {
        CAudioParamLock nameLock(*presetName, nullptr);
        const CAudioParamInfo &nameInfo = presetName->info;
        if (!nameInfo.defined || nameInfo.dataType != CAudioParamInfo::kString)
            continue;
        if (presetName->getString(group, 0).equals("User"))
            continue;
        CAudioParamData local;
        const double key = local.addString("User");
        CAudioParamChange change;
        change.group = group;
        change.firstElement = 0;
        change.elementCount = 1;
        change.originator = this;
        nameInfo.describeChange(change);
        change.values = &key;
        change.dataSet = &local;
        CAudioParamChangeContext context;
        context.undo = undo;
        presetName->applyChange(change, &nameLock, context);
    }
}

void CAudioParam::resetValues(int32_t group, int32_t element, CAudioParamLock *outer,
                              const CAudioParamChangeContext &context, bool useFirstElement) {
    CAudioParamLock paramLock(*this, outer);
    // Undefined parameters and groups beyond the current count are left unchanged; group < 0
    // resets every group, element -1 resets one whole group, and any other negative element does
    // nothing.
    if (!info.defined || group >= valueSnapshot.getGroupCount())
        return;

    auto resetGroup = [&](int32_t g) {
        CAudioParamChange change = changeOf(defaultSnapshot, g, 0, true, this);
        // A group with no default elements is replaced without taking default values, only with
        // the default item set.
        if (defaultSnapshot.isInitialised() && defaultSnapshot.getElementCount(g) > 0)
            takeGroup(change, defaultSnapshot, g);
        else
            change.dataSet = &defaultSnapshot.getItems();
        applyChange(change, &paramLock, context);
    };

    if (group < 0) {
        // The loop covers the larger of the two group counts, so groups present only in the values
        // or only in the defaults are all reset.
        const int32_t count = valueSnapshot.getGroupCount() > defaultSnapshot.getGroupCount()
                                  ? valueSnapshot.getGroupCount()
                                  : defaultSnapshot.getGroupCount();
        for (int32_t i = 0; i < count; ++i)
            resetGroup(i);
        return;
    }
    if (element == -1) {
        resetGroup(group);
        return;
    }
    if (element < 0)
        return;

    const int32_t size = valueSnapshot.getElementSize();
    ValueArray values;
    // Elements between the group's current end and the target are added one at a time from the
    // common values; e.g. count 2 and element 5 fill elements 2, 3 and 4. Each fill starts at the
    // end, so none needs widening.
    for (int32_t k = valueSnapshot.getElementCount(group); k < element; ++k) {
        commonElement(k, values);
        CAudioParamChange fill = changeOf(valueSnapshot, group, k, false, this);
        fill.elementCount = 1;
        fill.values = values.data();
        fill.dataSet = &valueSnapshot.getItems();
        applyChange(fill, &paramLock, context);
    }
    // With useFirstElement the default is taken from group 0, element 0, instead of from the same
    // position.
    const int32_t sourceGroup = useFirstElement ? 0 : group;
    const int32_t sourceElement = useFirstElement ? 0 : element;
    CAudioParamChange change;
    // The default snapshot is used only when it has the same element size and holds that element;
    // otherwise the common value is used.
    if (defaultSnapshot.isInitialised() && defaultSnapshot.getElementSize() == size &&
        defaultSnapshot.getElementCount(sourceGroup) > sourceElement) {
        change = changeOf(defaultSnapshot, group, element, false, this);
        values.clear();
        appendElement(values, defaultSnapshot.getValues(sourceGroup), sourceElement, size);
        change.dataSet = &defaultSnapshot.getItems();
    } else {
        change = changeOf(valueSnapshot, group, element, false, this);
        commonElement(sourceElement, values);
        change.dataSet = &valueSnapshot.getItems();
    }
    change.elementCount = 1;
    change.values = values.data();
    applyChange(change, &paramLock, context);
}

void CAudioParam::restoreDefaults(int32_t group, int32_t element, bool replacing, CAudioParamLock *outer,
                                  const CAudioParamChangeContext &context) {
    CAudioParamLock paramLock(*this, outer);
    const CAudioParamStorage &values = valueSnapshot;
    // An element size below 1 counts as 1. row0Elements is the length of default row 0 in
    // elements; e.g. 6 values of size 2 give 3.
    const int32_t size = values.getElementSize() > 0 ? values.getElementSize() : 1;
    const int32_t common = values.getDefaultElementCount();
    const CAudioParamValueArray *row0 = info.defaultGroups.isEmpty() ? nullptr : info.defaultGroups[0];
    const int32_t row0Elements = row0 != nullptr ? row0->count() / size : 0;

    // Replaces group g as a whole. Only g == 0 with common values receives them; any other group
    // gets no values from here.
    auto commonOrEmpty = [&](int32_t g) {
        CAudioParamChange change = changeOf(values, g, 0, true, this);
        change.dataSet = &values.getItems();
        if (g == 0 && common > 0) {
            change.elementCount = common;
            change.values = values.getDefaultValues();
        }
        applyChange(change, &paramLock, context);
    };

    if (group < 0) {
        // At least one group is handled, even when the snapshot has none.
        const int32_t count = values.getGroupCount() > 1 ? values.getGroupCount() : 1;
        for (int32_t i = 0; i < count; ++i)
            commonOrEmpty(i);
        return;
    }
    const bool all = group == CAudioParamChange::kAllGroups;
    // All groups with element -1: the common values are replaced by the whole of default row 0.
    if (all && element == -1) {
        CAudioParamChange change = changeOf(values, group, 0, true, this);
        change.elementCount = row0Elements;
        change.values = row0Elements > 0 ? row0->data() : nullptr;
        change.dataSet = &info.items;
        applyChange(change, &paramLock, context);
        return;
    }
    if (element == -1) {
        commonOrEmpty(group);
        return;
    }
    // Adds one common element, which must land at the current common count. It takes row 0's
    // element at that index when row 0 is long enough, else row 0's first element, else zeros.
    // E.g. common count 2 and a row 0 of 4 elements append row 0's element 2.
    if (all && element >= 1) {
        if (element != common) {
            debugLog(emptyString, "Unexpected Element %i (expected %i), param '%s'.", element, common,
                     text8(getName()).c_str());
            return;
        }
        ValueArray joined;
        CAudioParamData joinedItems;
        if (values.hasItems())
            joinedItems.assign(values.getItems());
        for (int32_t i = 0; i < common * size; ++i)
            joined.append(values.getDefaultValues()[i]);
        if (row0Elements > 0) {
            const int32_t source = row0Elements > element ? element : 0;
            // Item values are keys, so the appended key is copied into joinedItems, which starts
            // as a copy of the snapshot's items.
            if (values.hasItems()) {
                int32_t key;
                double v = (*row0)[source];
                joined.append(CAudioParamData::keyFromValue(v, key) ? joinedItems.copyItem(key, info.items)
                                                                    : joinedItems.addString(emptyString));
            } else {
                appendElement(joined, row0->data(), source, size);
            }
        } else {
            for (int32_t c = 0; c < size; ++c)
                joined.append(0.0);
        }
        CAudioParamChange change = changeOf(values, group, 0, true, this);
        change.elementCount = common + 1;
        change.values = joined.data();
        change.dataSet = values.hasItems() ? &joinedItems : &values.getItems();
        applyChange(change, &paramLock, context);
        return;
    }
    // Any other all-groups element resets the common values to one element: row 0's first element,
    // or an element resized to the element size when row 0 is empty.
    if (all) {
        ValueArray first;
        if (row0Elements > 0)
            appendElement(first, row0->data(), 0, size);
        else
            first.resize(size);
        CAudioParamChange change = changeOf(values, group, 0, true, this);
        change.elementCount = 1;
        change.values = first.data();
        change.dataSet = &info.items;
        applyChange(change, &paramLock, context);
        return;
    }
    // A single element of one group is set from common element 0, replacing or not as the caller
    // asks.
    if (element < 0)
        return;
    ValueArray first;
    commonElement(0, first);
    CAudioParamChange change = changeOf(values, group, element, replacing, this);
    change.elementCount = 1;
    change.values = first.data();
    change.dataSet = &values.getItems();
    applyChange(change, &paramLock, context);
}

CError *CAudioParam::loadValues(const CMemoryBlock &block, CAudioParamLock *outer, bool intoDefaults,
                                const CAudioParamChangeContext &context, int32_t group, int32_t element,
                                bool replacing) {
    CAudioParamLock paramLock(*this, outer);
    // The name string that starts the block is read past before the snapshot data.
    CMemoryReader reader(block.data(), block.size());
    CString storedName;
    if (CError *error = reader.readString(storedName))
        return withLocation(error, kUnit, __LINE__);

    // Loading into the defaults replaces the default snapshot directly, clamps it to the
    // definition's range and announces nothing.
    if (intoDefaults) {
        if (CError *error = defaultSnapshot.load(reader))
            return withLocation(error, kUnit, __LINE__);
        defaultSnapshot.clampToRange(info);
        return nullptr;
    }

    // The block is read into a snapshot of its own first: a damaged block leaves the values, the undo step
    // and the listeners untouched.
    CAudioParamStorage stored;
    if (group == -1)
        stored.reset(valueSnapshot.getElementSize(), valueSnapshot.getDataType(), valueSnapshot.isSingleGroup(),
                     valueSnapshot.isSingleElement(), valueSnapshot.getDefinitionVersion());
    else
        stored.setShape(info);
    if (CError *error = stored.load(reader))
        return withLocation(error, kUnit, __LINE__);
    stored.clampToRange(info);

    // Whole-snapshot load with k old groups and m new ones. Undo gets a before record per old
    // group, a flagged before record per added group, an after record per present group and a
    // flagged after record per removed group; e.g. k=2 and m=3 record before 0, 1, flagged before
    // 2, then after 0 to 2.
    if (group == -1) {
        const int32_t k = valueSnapshot.getGroupCount();
        if (context.undo != nullptr)
            for (int32_t i = 0; i < k; ++i)
                context.undo->recordBefore(getName(), i, valueSnapshot, false);
        valueSnapshot.copyGroupsFrom(stored);
        const int32_t m = valueSnapshot.getGroupCount();
        if (context.undo != nullptr) {
            for (int32_t i = k; i < m; ++i)
                context.undo->recordBefore(getName(), i, valueSnapshot, true);
            for (int32_t i = 0; i < m; ++i)
                context.undo->recordAfter(getName(), i, valueSnapshot, false);
            for (int32_t i = m; i < k; ++i)
                context.undo->recordAfter(getName(), i, valueSnapshot, true);
        }
        // Every group up to the larger count is announced. Groups that disappeared get a replacing
        // change without values, and with selects false they do not reach the preset registry.
        for (int32_t i = 0; i < (m > k ? m : k); ++i) {
            CAudioParamChange change = changeOf(valueSnapshot, i, 0, true, this);
            if (i < m)
                takeGroup(change, valueSnapshot, i);
            else
                change.dataSet = &valueSnapshot.getItems();
            announceChange(change, paramLock, context, i < m);
        }
        return nullptr;
    }

    // A block holding no element in group 0 restores the defaults for the same group and element,
    // instead of applying an empty change.
    if (!stored.isInitialised() || stored.getGroupCount() < 1 || stored.getElementCount(0) < 1) {
        restoreDefaults(group, element, replacing, &paramLock, context);
        return nullptr;
    }
    const int32_t size = stored.getElementSize();
    CAudioParamChange change = changeOf(stored, group, 0, true, this);
    change.dataSet = &stored.getItems();
    const bool all = group == CAudioParamChange::kAllGroups;
    ValueArray joined;
    CAudioParamData joinedItems;
    // Element -1 replaces the target group with stored group 0; a single group gets stored element
    // 0 at that element. All groups with element 0 or below set one common element; a higher
    // element appends a common element below.
    if (element == -1) {
        takeGroup(change, stored, 0);
    } else if (!all) {
        change.firstElement = element;
        change.elementCount = 1;
        change.isReplacing = replacing;
        change.values = stored.getValues(0);
    } else if (element < 1) {
        change.elementCount = 1;
        change.values = stored.getValues(0);
    } else {
        // The append is accepted only at the current common count and with an equal element size;
        // other requests log a message or return with nothing changed.
        const int32_t common = valueSnapshot.getDefaultElementCount();
        if (element != common) {
            debugLog(emptyString, "Unexpected LoadElement %i (expected %i), param '%s'.", element, common,
                     text8(getName()).c_str());
            return nullptr;
        }
        if (valueSnapshot.getElementSize() != size)
            return nullptr;
        // For items, the existing common keys are copied into joinedItems, which starts from the
        // stored items, so the joined keys and the appended stored key refer to one set.
        if (stored.hasItems()) {
            joinedItems.assign(stored.getItems());
            for (int32_t i = 0; i < common; ++i) {
                int32_t key;
                double v = valueSnapshot.getDefaultValues()[i];
                joined.append(CAudioParamData::keyFromValue(v, key)
                                  ? joinedItems.copyItem(key, valueSnapshot.getItems())
                                  : joinedItems.addString(emptyString));
            }
            change.dataSet = &joinedItems;
        } else {
            for (int32_t i = 0; i < common * size; ++i)
                joined.append(valueSnapshot.getDefaultValues()[i]);
        }
        appendElement(joined, stored.getValues(0), 0, size);
        change.elementCount = common + 1;
        change.values = joined.data();
    }
    applyChange(change, &paramLock, context);
    return nullptr;
}

// Writes the definition's name, with prefixLength characters cut from the front, then the values
// of the group. A prefix as long as the name or longer leaves the stored name as a default
// CString.
void CAudioParam::saveValues(CMemoryBlock &block, CAudioParamLock *outer, int32_t group, int32_t prefixLength) {
    CAudioParamLock paramLock(*this, outer);
    CMemoryWriteBuffer buffer;
    CString stored;
    if (prefixLength <= 0)
        stored = info.name;
    else if (prefixLength < info.name.length())
        stored = info.name.substring(prefixLength);
    CError *error = buffer.writeString(stored);
    if (error == nullptr)
        error = valueSnapshot.save(buffer, group);
    // A write error is logged and released, not returned; the buffer's contents are handed to
    // block either way.
    logAndRelease(withLocation(error, kUnit, __LINE__));
    buffer.getContents(block, true);
}

} // namespace tarn
