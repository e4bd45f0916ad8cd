/*
 * Counts listeners per visualisation name and flips each name's "-enable" parameter as the count
 * leaves or returns to zero, keeps records for the instance's own editors, and, with a slot
 * manager, claims export slots and exchanges records through them. Editor threads and parameter
 * listeners only queue work: listenViz and unlistenViz fill pendingListens, listenSlotViz and
 * unlistenSlotViz fill pendingSlotListens, and the export-slot listener sets reResolve. update on
 * the audio thread drains the own queue and the held slots' pending listens into applyDelta, which
 * calls setEnable. writeVizData drains the records and merges the slot listens before reading the
 * slot queues.
 */
#include "Audio/CAudioVizCollector.h"

#include "Audio/CAudioEnv.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamChangeContext.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamDef.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioVizData.h"
#include "Audio/CAudioVizSlot.h"
#include "Audio/CAudioVizSlotManager.h"
#include "Core/CError.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/COutputStream.h"
#include "Core/DebugLog.h"
#include "Core/PassOn.h"

#include <cmath>
#include <utility>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioVizCollector";

// Appended to a visualisation name to make the name of its enable parameter in setEnable.
const char kEnableSuffix[] = "-enable";
// publishExportSlotNames reads this parameter and the next one to build the slot names.
const char kGroupNamesParam[] = "plugin.modMain.io-params.group-names";
const char kInstanceNameParam[] = "plugin.modMain.instance-name";

// Element 0 of group g as the parameter holds it: the group's own first value, else the first default; 0
// for a parameter without a definition. The caller holds the parameter's lock.
double groupValue(const CAudioParam &param, int32_t g) {
    // An undefined parameter or an uninitialised snapshot reads as 0.
    if (!param.info.defined || !param.valueSnapshot.isInitialised())
        return 0.0;
    const CAudioParamStorage &values = param.valueSnapshot;
    // Example: group 3 with at least one element yields its first value; a group index past the
    // group count, or an empty group, falls back to the first default.
    if (g >= 0 && g < values.getGroupCount() && values.getElementCount(g) > 0)
        return values.getValues(g)[0];
    if (values.getDefaultCount() > 0)
        return values.getDefaultValues()[0];
    return 0.0;
}

// The manager slot a value asks for: n from 1 to 48 (halves rounded away from zero) asks for slot n - 1;
// anything else, a number or not, asks for none.
int32_t wishFromValue(double value) {
    // Example: 2.6 rounds to 3 and asks for slot 2; 0.4 rounds to 0 and asks for none; NaN fails
    // both comparisons inside the negation, so it asks for none too.
    const double rounded = std::round(value);
    if (!(rounded >= 1.0 && rounded <= CAudioVizSlotManager::kSlotCount))
        return -1;
    return static_cast<int32_t>(rounded) - 1;
}

} // namespace

// The table ends with a record that has an empty name and null functions.
const CRegistryRecord vizClassTable[] = {
    {"audio:viz-collector", CAudioVizCollector::create, CAudioVizCollector::buildAttrTable},
    {"", nullptr, nullptr},
};

// --- listeners ---

void CAudioVizCollector::CExportSlotParamListener::onNotify(const CBridgeNotification *) {
    {
        // Only the flag is set here; the resolution itself waits for the next update on the audio
        // thread, while the names are published at once from this thread.
        CCriticalSectionLock guard(collector->exportStateLock);
        collector->reResolve = 1;
    }
    collector->publishExportSlotNames();
}

// A name change needs no re-resolve, only the slot names built again.
void CAudioVizCollector::CNameParamListener::onNotify(const CBridgeNotification *) {
    collector->publishExportSlotNames();
}

// --- life cycle ---

CAudioVizCollector::CAudioVizCollector() {
    // With every export slot at -1, the first resolveExportSlots skips wishes of -1 and claims
    // every other wish.
    for (int32_t &index : exportSlotIndices)
        index = -1;
}

CAudioVizCollector::~CAudioVizCollector() {
    // delete on a null pointer does nothing, so members that were never created need no check.
    delete exportSlotListener;
    delete groupNamesListener;
    delete instanceNameListener;
    delete pendingSlotListens;
    delete records;
}

CObject *CAudioVizCollector::create(CObjectClass *record) {
    auto *object = new CAudioVizCollector();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioVizCollector::buildAttrTable(CObjectClass *record) {
    // The base class's attributes are declared before this class's own.
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("env", CAttrType::path);
    record->declareAttr("export-slot-param", CAttrType::text);
    record->declareAttr("param-collector", CAttrType::path);
}

CError *CAudioVizCollector::init() {
    TARN_PASS_ON(CObject::init());
    CObject *shared = getSharedRoot();
    if (shared == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CObject_findObjectChecked_FindError Unable to find object '%1' ('%2')",
                        "audio.param-enable-viz", "audio.param-enable-viz");
    TARN_PASS_ON(shared->findObjectChecked(&enableDef, "audio.param-enable-viz"));
    TARN_PASS_ON(findObjectByAttr(&env, "env", true));
    TARN_PASS_ON(findObjectByAttr(&paramCollector, "param-collector", true));

    // An empty attribute leaves slotManager null: init succeeds, and every export path checks
    // slotManager and does nothing.
    const CString &exportParamName = getAttrString("export-slot-param");
    if (exportParamName.isEmpty()) {
        slotManager = nullptr;
        return nullptr;
    }
    slotManager = CAudioVizSlotManager::join(instanceKey);
    if (slotManager == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAudioVizCollector_init_NoManager Unable to create the visualisation slot "
                        "manager.");
    // Reset so that writeVizData compares the manager's names version against -1 first.
    seenNamesVersion = -1;

    exportSlotParam = paramCollector->acquireParam(exportParamName);
    // Deleting before creating lets init run again without keeping an earlier listener.
    delete exportSlotListener;
    exportSlotListener = new CExportSlotParamListener(this);
    groupNamesParam = paramCollector->acquireParam(kGroupNamesParam);
    delete groupNamesListener;
    groupNamesListener = new CNameParamListener(this);
    instanceNameParam = paramCollector->acquireParam(kInstanceNameParam);
    delete instanceNameListener;
    instanceNameListener = new CNameParamListener(this);
    // All three listeners must exist before any is connected; those already made on failure are
    // deleted by the destructor.
    if (exportSlotListener == nullptr || groupNamesListener == nullptr || instanceNameListener == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAudioVizCollector_init_NoMemory Unable to create the parameter listeners.");
    exportSlotListener->connect(paramCollector, exportSlotParam);
    groupNamesListener->connect(paramCollector, groupNamesParam);
    instanceNameListener->connect(paramCollector, instanceNameParam);

    // The initial slots are claimed here, on this thread, rather than at the first update.
    resolveExportSlots();
    return nullptr;
}

void CAudioVizCollector::deinit() {
    // The listeners are disconnected first, so no notification re-resolves or renames while the
    // slots are released below.
    for (CBridge *listener : {static_cast<CBridge *>(exportSlotListener), static_cast<CBridge *>(groupNamesListener),
                              static_cast<CBridge *>(instanceNameListener)}) {
        if (listener != nullptr)
            listener->disconnect();
    }
    if (heldSlotCount > 0) {
        for (int32_t e = 0; e < kExportSlots; ++e) {
            if (heldSlots[e] == nullptr)
                continue;
            // The slot is unnamed in the manager before it is released.
            slotManager->setSlotName(exportSlotIndices[e], CString(), -1);
            heldSlots[e]->release();
            // The slot may have a new holder from here on: a late update must not expire or drain it.
            heldSlots[e] = nullptr;
        }
        heldSlotCount = 0;
    }
    CObject::deinit();
}

// --- per block ---

void CAudioVizCollector::update() {
    CDebugLogDeferral deferral; // the host's audio thread, once per block
    if (slotManager != nullptr) {
        uint8_t resolve;
        {
            CCriticalSectionLock guard(exportStateLock);
            // The flag is taken and cleared under the lock, so a parameter change that arrives
            // during the resolve sets it again for the next block.
            resolve = reResolve;
            reResolve = 0;
        }
        if (resolve != 0)
            resolveExportSlots();

        if (heldSlotCount > 0) {
            // One engine time per block expires the items of every held slot.
            const double now = env->engineTime;
            for (int32_t e = 0; e < kExportSlots; ++e) {
                CAudioVizSlot *slot = heldSlots[e];
                if (slot == nullptr)
                    continue;
                slot->expire(now);
                CAudioVizCountMap *taken;
                {
                    CCriticalSectionLock guard(slot->listenLock);
                    // The slot's pending listens are swapped out under the short lock, so editors
                    // adding requests wait only for the swap, not for the merge below.
                    taken = slot->pendingListens;
                    slot->pendingListens = nullptr;
                }
                if (taken == nullptr)
                    continue;
                // The listens map is made on demand; if it cannot be made, the deltas below still
                // reach this collector's entries.
                if (slot->listens == nullptr)
                    slot->listens = new CAudioVizCountMap();
                for (const auto &request : *taken) {
                    if (slot->listens != nullptr) {
                        // Example: a name counted 1 on the slot with a request of -1 reaches 0 and
                        // its node is removed, so listens holds only nonzero counts.
                        auto *counted = slot->listens->findOrInsert(request.key);
                        counted->value += request.value;
                        if (counted->value == 0)
                            slot->listens->removeNode(counted);
                    }
                    // Each request also changes this collector's entry for the name, tallied under
                    // export slot e.
                    applyDelta(acquireVizName(request.key), request.value, e);
                }
                delete taken;
            }
        }
    }

    // The acquire load lets update skip the lock when nothing is queued; the queue itself is moved
    // out only under the lock.
    CArray<OwnDelta> taken;
    if (hasPendingListens.load(std::memory_order_acquire) != 0) {
        CCriticalSectionLock guard(pendingListenLock);
        taken = std::move(pendingListens);
        // Cleared while the lock is still held, so any queueListen that follows sets it again.
        hasPendingListens.store(0, std::memory_order_relaxed);
    }
    for (const OwnDelta &request : taken)
        applyDelta(request.entry, request.delta, -1);
}

void CAudioVizCollector::applyDelta(CVizNameEntry *entry, int32_t delta, int32_t exportSlot) {
    if (entry == nullptr)
        return;
    // Example: count 0 with delta +2 switches to 1; count 3 with delta -3 switches to 0; count 2
    // with delta +1 switches nothing.
    const int32_t count = entry->listenerCount;
    int switchTo = -1;
    if (count == 0 && delta >= 1)
        switchTo = 1;
    else if (delta != 0 && count + delta == 0)
        switchTo = 0;
    // Only deltas that came through an export slot change the per-slot tallies; own deltas pass
    // -1.
    if (exportSlot >= 0) {
        entry->slotListenerTotal += delta;
        entry->slotListenerCounts[exportSlot] += delta;
    }
    // The stored count never drops below 0.
    entry->listenerCount = count + delta < 0 ? 0 : count + delta;
    if (switchTo >= 0)
        setEnable(entry, switchTo);
}

void CAudioVizCollector::setEnable(const CVizNameEntry *entry, double value) {
    // A copy, because the suffix is appended to it.
    CString name = *entry->name;
    name.append(kEnableSuffix);
    CAudioParam *param = paramCollector->acquireParam(name);
    // Definition, type check and change all happen under this one lock.
    CAudioParamLock lock(*param, nullptr);
    CAudioParamChangeContext context;
    if (!param->info.defined)
        param->setInfo(enableDef->getInfo(), &lock, context);
    // A switch is a number: a parameter of that name defined otherwise is left alone.
    if (!param->info.defined || param->info.dataType != CAudioParamInfo::kNumeric || param->info.elementSize < 1)
        return;
    CArray<double, 4 * sizeof(double)> values;
    // values holds elementSize copies of the switch value: the data for the one element the change
    // covers.
    values.resize(param->info.elementSize);
    for (double &v : values)
        v = value;
    CAudioParamChange change;
    change.group = 0;
    change.firstElement = 0;
    change.elementCount = 1;
    change.originator = this;
    param->info.describeChange(change);
    change.values = values.data();
    param->applyChange(change, &lock, context);
}

void CAudioVizCollector::discardQueuedData() {
    // The records lock is held while each slot's queue lock is taken, in the order the class
    // keeps.
    CCriticalSectionLock guard(recordsLock);
    delete records;
    records = nullptr;
    if (heldSlotCount > 0) {
        for (CAudioVizSlot *slot : heldSlots) {
            if (slot == nullptr)
                continue;
            CCriticalSectionLock queueGuard(slot->queueLock);
            delete slot->queues;
            slot->queues = nullptr;
        }
    }
}

// --- export slots ---

int32_t CAudioVizCollector::getWishedSlot(int32_t exportSlot) {
    // An out-of-range export slot reads as no wish, like a missing parameter.
    if (exportSlotParam == nullptr || exportSlot < 0 || exportSlot >= kExportSlots)
        return -1;
    CAudioParamLock lock(*exportSlotParam, nullptr);
    return wishFromValue(groupValue(*exportSlotParam, exportSlot));
}

void CAudioVizCollector::readWishes(int32_t wishes[kExportSlots]) {
    for (int32_t e = 0; e < kExportSlots; ++e)
        wishes[e] = -1;
    if (exportSlotParam == nullptr)
        return;
    CAudioParamLock lock(*exportSlotParam, nullptr);
    // All eight wishes are read under one lock, so they come from one state of the parameter.
    for (int32_t e = 0; e < kExportSlots; ++e)
        wishes[e] = wishFromValue(groupValue(*exportSlotParam, e));
}

void CAudioVizCollector::resolveExportSlots() {
    if (slotManager == nullptr)
        return;
    int32_t wishes[kExportSlots];
    readWishes(wishes);
    for (int32_t e = 0; e < kExportSlots; ++e) {
        // An unchanged wish leaves the holding exactly as it is.
        if (wishes[e] == exportSlotIndices[e])
            continue;
        if (CAudioVizSlot *held = heldSlots[e]) {
            // Every listener counted through the slot being let go is withdrawn with its count
            // negated, which can switch enable parameters to 0.
            --heldSlotCount;
            if (held->listens != nullptr) {
                for (const auto &counted : *held->listens)
                    applyDelta(acquireVizName(counted.key), -counted.value, e);
            }
            held->release();
            heldSlots[e] = nullptr;
        }
        // The wish is recorded even when the claim below fails.
        exportSlotIndices[e] = wishes[e];
        if (wishes[e] == -1)
            continue;
        // A slot held already (by another instance, or by another export slot of this one) stays with its
        // holder; this export slot holds nothing until its wish changes again.
        CAudioVizSlot *claimed = slotManager->claimSlot(wishes[e], instanceKey);
        if (claimed == nullptr)
            continue;
        heldSlots[e] = claimed;
        ++heldSlotCount;
        // A newly claimed slot brings its listeners. Example: slot listens {"spectrum": 2} adds 2
        // to this collector's "spectrum" entry under export slot e.
        if (claimed->listens != nullptr) {
            for (const auto &counted : *claimed->listens)
                applyDelta(acquireVizName(counted.key), counted.value, e);
        }
    }
}

void CAudioVizCollector::publishExportSlotNames() {
    if (slotManager == nullptr)
        return;
    int32_t wishes[kExportSlots];
    readWishes(wishes);
    // The instance name stays empty when there is no instance-name parameter.
    CString instanceName;
    if (instanceNameParam != nullptr) {
        CAudioParamLock lock(*instanceNameParam, nullptr);
        instanceName = instanceNameParam->getString(0, 0);
    }
    CAudioVizSlotManager::NameMap names;
    {
        CAudioParamLock lock(*groupNamesParam, nullptr);
        for (int32_t e = 0; e < kExportSlots; ++e) {
            if (wishes[e] == -1)
                continue;
            // When two export slots wish one slot, the later one names it.
            CString &text = names.findOrInsert(wishes[e])->value;
            // Example: wish 4, so slot 4, is named "5: <instance name> (<name for export slot
            // e>)".
            text = CString::fromInt(wishes[e] + 1);
            text.append(": ");
            text.append(instanceName);
            text.append(" (");
            text.append(groupNamesParam->getString(0, e));
            text.append(")");
        }
    }
    // Bridge listeners are told only when the manager reports that its names changed.
    if (slotManager->setOwnerSlotNames(names, instanceKey))
        CBridgeBase::notify(nullptr);
}

// --- listeners of names ---

CAudioVizCollector::CVizNameEntry *CAudioVizCollector::acquireVizName(const CString &name) {
    // The lock guards insertion against concurrent callers; a tree node, and so its entry, keeps
    // its address.
    CCriticalSectionLock guard(nameMapLock);
    auto *node = nameMap.findOrInsert(name);
    CVizNameEntry &entry = node->value;
    // The first acquisition fills in the owner and points name at the map's own key.
    if (entry.owner == nullptr) {
        entry.owner = this;
        entry.name = &node->key;
    }
    return &entry;
}

void CAudioVizCollector::queueListen(CVizNameEntry *entry, int32_t delta) {
    if (entry == nullptr)
        return;
    CCriticalSectionLock guard(pendingListenLock);
    hasPendingListens.store(1, std::memory_order_release);
    // Deltas for one entry are merged. Example: a listen and an unlisten before update leave delta
    // 0, which applyDelta ignores.
    for (OwnDelta &pending : pendingListens) {
        if (pending.entry == entry) {
            pending.delta += delta;
            return;
        }
    }
    pendingListens.append({entry, delta});
}

void CAudioVizCollector::listenViz(CVizNameEntry *entry) { queueListen(entry, 1); }

void CAudioVizCollector::unlistenViz(CVizNameEntry *entry) { queueListen(entry, -1); }

void CAudioVizCollector::queueSlotListen(int32_t slot, const CString &name, int32_t delta) {
    CCriticalSectionLock guard(slotListenLock);
    // The map comes from the pool allocator, whose noexcept operator new may return null; the
    // request is then dropped.
    if (pendingSlotListens == nullptr)
        pendingSlotListens = new SlotListenMap();
    if (pendingSlotListens == nullptr)
        return;
    // Deltas are merged per name and slot, like the own queue.
    SlotDeltaList &list = pendingSlotListens->findOrInsert(name)->value;
    for (SlotDelta &pending : list) {
        if (pending.slot == slot) {
            pending.delta += delta;
            return;
        }
    }
    list.append({slot, delta});
}

void CAudioVizCollector::listenSlotViz(int32_t slot, const CString &name) {
    // A number from a message that names no slot touches neither the manager nor the collector.
    if (!CAudioVizSlotManager::isSlotNumber(slot))
        return;
    // The manager learns of the listen at once; this collector's own copy waits for writeVizData
    // to merge it.
    if (slotManager != nullptr)
        slotManager->addListen(slot, name);
    queueSlotListen(slot, name, 1);
}

void CAudioVizCollector::unlistenSlotViz(int32_t slot, const CString &name) {
    if (!CAudioVizSlotManager::isSlotNumber(slot))
        return;
    if (slotManager != nullptr)
        slotManager->addUnlisten(slot, name);
    queueSlotListen(slot, name, -1);
}

// Example: an applied delta of 1 on slot 3 plus -1 reaches 0 and is removed; a new pair with a
// negative delta is not added; a name left with no pairs is removed.
void CAudioVizCollector::mergeSlotListens(SlotListenMap &taken) {
    for (const auto &request : taken) {
        auto *node = slotListens.findOrInsert(request.key);
        SlotDeltaList &list = node->value;
        for (const SlotDelta &pair : request.value) {
            if (pair.delta == 0)
                continue;
            int32_t found = -1;
            for (int32_t i = 0; i < list.count(); ++i) {
                if (list[i].slot == pair.slot) {
                    found = i;
                    break;
                }
            }
            if (found >= 0) {
                list[found].delta += pair.delta;
                if (list[found].delta <= 0)
                    list.remove(found);
            } else if (pair.delta >= 1) {
                list.append(pair);
            }
        }
        if (list.isEmpty())
            slotListens.removeNode(node);
    }
}

// --- producers ---

bool CAudioVizCollector::addRecord(const CString &name, CAudioVizData *record) {
    if (record == nullptr)
        return false;
    CCriticalSectionLock guard(recordsLock);
    // The map is made on first use; if the pool gives nothing, the record is deleted and false
    // returned.
    if (records == nullptr)
        records = new RecordMap();
    if (records == nullptr) {
        delete record;
        return false;
    }
    // The records of one name keep their arrival order.
    records->findOrInsert(name)->value.append(record);
    return true;
}

bool CAudioVizCollector::exportRecord(int32_t exportSlot, const CString &name, CAudioVizData *record,
                                      int32_t requiredDeliveries) {
    // An out-of-range export slot counts as holding no slot.
    CAudioVizSlot *slot = exportSlot >= 0 && exportSlot < kExportSlots ? heldSlots[exportSlot] : nullptr;
    if (slot == nullptr) {
        delete record;
        return false;
    }
    // The record passes to the slot's queue along with the current engine time.
    return slot->queueRecord(name, env->engineTime, record, requiredDeliveries);
}

// --- writers ---

CError *CAudioVizCollector::writeEntry(COutputStream &stream, const CString &name, CAudioVizData *const *list,
                                       int32_t count) {
    // Entry layout: u32 count, name string, then per record u32 type, u32 size, payload bytes.
    TARN_PASS_ON(stream.writeUInt32(static_cast<uint32_t>(count)));
    TARN_PASS_ON(stream.writeString(name));
    // Each payload goes through a scratch buffer so that its size can precede it.
    CMemoryWriteBuffer scratch(CMemoryWriteBuffer::defaultChunkSize);
    for (int32_t i = 0; i < count; ++i) {
        const CAudioVizData *record = list[i];
        // The payload goes into the scratch buffer first; the buffer is cleared after each record
        // so the next size counts only its own bytes.
        TARN_PASS_ON(record->write(scratch));
        TARN_PASS_ON(stream.writeUInt32(record->type));
        TARN_PASS_ON(stream.writeUInt32(static_cast<uint32_t>(scratch.size())));
        TARN_PASS_ON(scratch.writeToStream(stream));
        scratch.clear();
    }
    return nullptr;
}

CError *CAudioVizCollector::writeSlotRecords(COutputStream &stream) {
    for (const auto &listened : slotListens) {
        for (const SlotDelta &pair : listened.value) {
            // A listened slot the manager does not have is skipped.
            CAudioVizSlot *slot = slotManager->getSlot(pair.slot);
            if (slot == nullptr)
                continue;
            CCriticalSectionLock guard(slot->queueLock);
            if (slot->queues == nullptr)
                continue;
            auto *node = slot->queues->find(listened.key);
            if (node == nullptr)
                continue;
            CAudioVizQueue &queue = node->value;
            // Newest first, up to the first item this instance has had already: older ones it has had too.
            CAudioVizQueueItem *item = queue.tail;
            // The walk runs from the tail, through previous, towards older items.
            while (item != nullptr && !item->wasDeliveredTo(instanceKey)) {
                CAudioVizQueueItem *older = item->previous;
                TARN_PASS_ON(writeEntry(stream, listened.key, &item->record, 1));
                // Example: requiredDeliveries 3 with two keys already delivered completes here, so
                // the item is unlinked and deleted; with one key delivered, this instance's key is
                // added.
                if (item->delivered.count() + 1 >= item->requiredDeliveries) {
                    queue.unlink(item);
                    delete item;
                } else {
                    item->delivered.append(instanceKey);
                }
                item = older;
            }
        }
    }
    return nullptr;
}

CError *CAudioVizCollector::writeVizData(COutputStream &stream) {
    RecordMap *taken;
    {
        CCriticalSectionLock guard(recordsLock);
        // The records are taken under the lock; producers then start a fresh map.
        taken = records;
        records = nullptr;
    }
    CError *result = nullptr;
    // When the engine time cannot be written, nothing else is written, but the taken records are
    // still deleted below.
    if (CError *error = stream.writeDouble(env->engineTime))
        result = withLocation(error, kUnit, __LINE__, getFullName());
    if (result == nullptr && taken != nullptr) {
        for (const auto &entry : *taken) {
            // An empty list would read as the terminator.
            if (entry.value.isEmpty())
                continue;
            if (CError *error = writeEntry(stream, entry.key, entry.value.data(), entry.value.count())) {
                result = withLocation(error, kUnit, __LINE__, getFullName());
                break;
            }
        }
    }
    if (result == nullptr && slotManager != nullptr) {
        {
            CCriticalSectionLock guard(slotManager->lock);
            // The version is compared under the manager's lock; any change notifies bridge
            // listeners once.
            if (slotManager->namesVersion != seenNamesVersion) {
                seenNamesVersion = slotManager->namesVersion;
                CBridgeBase::notify(nullptr);
            }
        }
        SlotListenMap *pending;
        {
            CCriticalSectionLock guard(slotListenLock);
            // Pending slot listens are swapped out and merged here, which keeps slotListens
            // touched only by this method.
            pending = pendingSlotListens;
            pendingSlotListens = nullptr;
        }
        if (pending != nullptr) {
            mergeSlotListens(*pending);
            delete pending;
        }
        if (CError *error = writeSlotRecords(stream))
            result = withLocation(error, kUnit, __LINE__, getFullName());
    }
    if (result == nullptr) {
        // The terminating u32 0 is written only when everything before it succeeded.
        if (CError *error = stream.writeUInt32(0))
            result = withLocation(error, kUnit, __LINE__, getFullName());
    }
    // The taken records are deleted on every path, whether written or not.
    delete taken;
    return result;
}

CError *CAudioVizCollector::writeExportSlotNames(COutputStream &stream) {
    // A collector that does not export writes a count of 0.
    if (slotManager == nullptr) {
        TARN_PASS_ON(stream.writeUInt32(0));
        return nullptr;
    }
    TARN_PASS_ON(slotManager->writeSlotNames(stream));
    return nullptr;
}

} // namespace tarn
