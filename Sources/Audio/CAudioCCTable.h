#pragma once

#include "Core/CApplicationDataBridge.h"
#include "Core/CMemoryBlock.h"
#include "Core/CObject.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CAudioParam;

// "audio:cctable": the MIDI controller table of a plug-in instance, mapping the 128 continuous-controller
// numbers to runtime parameters. It is filled once, when its children are initialised, from the product
// store's item "ccmap" (type "adat": a u32 count, then per entry a u32 controller number and a stream string
// naming the parameter; a later entry for a controller replaces an earlier one), and stays subscribed to the
// item without reloading. An entry's name is a full parameter name, acquired from the instance's collector
// ("param-collector", by default the sibling "param-collector"). A damaged item is logged and leaves the
// entries read before the damage; controller numbers outside 0..127 are logged and skipped.
class CAudioCCTable : public CObject, public CApplicationDataBridge<CObject> {
public:
    using CObject::operator new;
    using CObject::operator delete;

    static constexpr int32_t kSlotCount = 128;

    CAudioCCTable() = default;
    ~CAudioCCTable() override = default;

    // Child initialisation: the base's step, then the load.
    CError *initChilds() override;
    // Shutdown: leaves the item's notifications, then the base's deinit.
    void deinit() override;
    // Bridge slot 1: a write of the item; the table is not reloaded.
    void onNotify(const CBridgeNotification *record) override;

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    // The item's name in the product store.
    static const CString &itemName();

    // Held while the slots are rebuilt.
    CCriticalSection tableLock;
    // The parameter each controller drives (not owned); null when unassigned.
    CAudioParam *slots[kSlotCount] = {};

private:
    // Reads the entries of the item's data into the slots; the first damage ends the reading.
    CError *readEntries(const CMemoryBlock &data);
};

} // namespace tarn
