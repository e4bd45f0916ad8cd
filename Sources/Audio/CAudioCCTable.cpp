/*
 * Loads the MIDI controller table from the local store's "ccmap" item while children are
 * initialised. initChilds subscribes to the item, clears all 128 slots under the table lock and,
 * when the item holds data, passes it to readEntries. readEntries resolves each entry's name
 * through the parameter collector into its slot. Reading errors are logged and released rather
 * than returned, so a damaged item never fails initialisation. onNotify ignores later writes of
 * the item.
 */
#include "Audio/CAudioCCTable.h"

#include "Audio/CAudioParamCollector.h"
#include "Core/CApplicationData.h"
#include "Core/CError.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/DebugLog.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/Audio/CAudioCCTable";
}

CObject *CAudioCCTable::create(CObjectClass *record) {
    auto *object = new CAudioCCTable();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

const CString &CAudioCCTable::itemName() {
    static const CString name("ccmap");
    return name;
}

CError *CAudioCCTable::initChilds() {
    if (CError *error = CObject::initChilds())
        return withLocation(error, kUnit, __LINE__, getName());
    CLocalData *store = CLocalData::get();
    if (store != nullptr)
        connect(store, &itemName());

    // The slots are cleared before the store check, so without a store the table ends up empty
    // rather than keeping old pointers.
    CCriticalSectionLock hold(tableLock);
    for (CAudioParam *&slot : slots)
        slot = nullptr;
    if (store == nullptr)
        return nullptr;
    CMemoryBlock data;
    store->read(itemName(), data, CApplicationData::kTypeData, false);
    if (data.isEmpty())
        return nullptr;
    // A damaged item is the user's file, not a failure of the instance: log it, keep what was read.
    logAndRelease(readEntries(data));
    return nullptr;
}

CError *CAudioCCTable::readEntries(const CMemoryBlock &data) {
    CMemoryReader reader(data.data(), data.size());
    uint32_t count = 0;
    if (CError *error = reader.readUInt32(count))
        return withLocation(error, kUnit, __LINE__, getName());
    // The count is reinterpreted as signed. A count of 2^31 or more therefore reads as negative
    // and, like 0, loads nothing.
    const int32_t entries = static_cast<int32_t>(count);
    if (entries <= 0)
        return nullptr;

    CAudioParamCollector *collector = nullptr;
    const CString &collectorPath = getAttrString("param-collector");
    // The collector is looked up once per load. Without one, or for an empty name, the entry's
    // slot becomes null instead of failing the load.
    collector = dynamic_cast<CAudioParamCollector *>(
        findObject(collectorPath.isEmpty() ? CString("^param-collector") : collectorPath));

    for (int32_t i = 0; i < entries; ++i) {
        uint32_t controller = 0;
        if (CError *error = reader.readUInt32(controller))
            return withLocation(error, kUnit, __LINE__, getName());
        CString name;
        if (CError *error = reader.readString(name))
            return withLocation(error, kUnit, __LINE__, getName());
        // Both fields are read before the range check, so a skipped entry still moves the reader
        // on. For example, controller 200 is logged and the next entry is read.
        if (controller >= static_cast<uint32_t>(kSlotCount)) {
            debugLog(getName(), "ccmap entry %d: controller number %u is outside 0..127; skipped", i, controller);
            continue;
        }
        // A later entry for the same controller overwrites this slot.
        slots[controller] = collector != nullptr && !name.isEmpty() ? collector->acquireParam(name) : nullptr;
    }
    return nullptr;
}

void CAudioCCTable::deinit() {
    disconnect();
    CObject::deinit();
}

void CAudioCCTable::onNotify(const CBridgeNotification *) {}

void CAudioCCTable::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("param-collector", CAttrType::path);
}

} // namespace tarn
