/*
 * Implements the process-wide visualisation slot manager. The single manager lives in a file-scope
 * holder and is created on the first join under the creation lock. Claiming a slot and counting
 * pending listens take only that slot's own locks, while slot names and their owners take the
 * manager lock. Every call that changes a name raises namesVersion once, so collectors know to
 * read the names again through writeSlotNames. When the library unloads, the holder's destructor
 * calls shutdown, which takes the pointer out under the creation lock and deletes the manager
 * after releasing it.
 */
#include "Audio/CAudioVizSlotManager.h"

#include "Core/CError.h"
#include "Core/COutputStream.h"

namespace tarn {

namespace {

// Unit name that withLocation attaches to errors raised while writing slot names.
const char kUnit[] = "Sources/Audio/CAudioVizSlotManager";

// The process-wide statics: the creation lock, then the holder of the manager pointer. Statics of one unit
// are destroyed in reverse order, so at unload the manager goes first and the creation lock after it.
CCriticalSection creationLock;

// Holds the one manager pointer; join, get and shutdown read and write it only while holding
// creationLock.
struct ManagerHolder {
    CAudioVizSlotManager *manager = nullptr;
    // The member is still valid while this body runs, so shutdown can clear and delete through it
    // during static destruction.
    ~ManagerHolder() { CAudioVizSlotManager::shutdown(); }
};
ManagerHolder holder;

} // namespace

CAudioVizSlotManager::CAudioVizSlotManager() {
    // -1 marks a slot without a name owner; join keys start at 1, so -1 never equals a real owner
    // key in setOwnerSlotNames.
    for (int32_t &owner : nameOwners)
        owner = -1;
}

CAudioVizSlotManager::~CAudioVizSlotManager() = default;

CAudioVizSlotManager *CAudioVizSlotManager::join(int32_t &instanceKey) {
    CCriticalSectionLock guard(creationLock);
    // The test and the creation happen under one lock, so two instances joining at once share one
    // manager.
    if (holder.manager == nullptr)
        holder.manager = new CAudioVizSlotManager();
    if (holder.manager == nullptr)
        return nullptr;
    // The count is raised under the creation lock, so each join gets a distinct key: the third
    // instance to join gets 3.
    instanceKey = ++holder.manager->instanceCount;
    return holder.manager;
}

CAudioVizSlotManager *CAudioVizSlotManager::get() {
    CCriticalSectionLock guard(creationLock);
    return holder.manager;
}

void CAudioVizSlotManager::shutdown() {
    // The pointer is taken and cleared under the lock, and the delete happens after the lock is
    // released, so destruction never holds the creation lock; from here on get returns null and a
    // join builds a new manager.
    CAudioVizSlotManager *manager = nullptr;
    {
        CCriticalSectionLock guard(creationLock);
        manager = holder.manager;
        holder.manager = nullptr;
    }
    delete manager;
}

// A number outside 0 to 47 yields null instead of indexing past the array.
CAudioVizSlot *CAudioVizSlotManager::getSlot(int32_t slot) { return isSlotNumber(slot) ? &slots[slot] : nullptr; }

CAudioVizSlot *CAudioVizSlotManager::claimSlot(int32_t slot, int32_t ownerKey) {
    CAudioVizSlot *record = getSlot(slot);
    if (record == nullptr)
        return nullptr;
    // The slot's queueLock guards isFree and owner, so only one of two racing claims succeeds; the
    // other gets null while isFree stays 0.
    CCriticalSectionLock guard(record->queueLock);
    if (record->isFree == 0)
        return nullptr;
    record->isFree = 0;
    record->owner = ownerKey;
    return record;
}

void CAudioVizSlotManager::addPending(int32_t slot, const CString &name, int32_t delta) {
    CAudioVizSlot *record = getSlot(slot);
    if (record == nullptr)
        return;
    CCriticalSectionLock guard(record->listenLock);
    // The count map is made on the first request for the slot and stays afterwards.
    if (record->pendingListens == nullptr)
        record->pendingListens = new CAudioVizCountMap();
    if (record->pendingListens == nullptr)
        return;
    bool inserted = false;
    auto *node = record->pendingListens->findOrInsert(name, &inserted);
    // Counts add up per name: two listens give 2, and a listen followed by an unlisten brings the
    // count back to 0, which removes the entry.
    node->value += delta;
    if (node->value == 0)
        record->pendingListens->removeNode(node);
}

void CAudioVizSlotManager::addListen(int32_t slot, const CString &name) { addPending(slot, name, 1); }

void CAudioVizSlotManager::addUnlisten(int32_t slot, const CString &name) { addPending(slot, name, -1); }

bool CAudioVizSlotManager::setSlotName(int32_t slot, const CString &name, int32_t ownerKey) {
    if (!isSlotNumber(slot))
        return false;
    CCriticalSectionLock guard(lock);
    nameOwners[slot] = ownerKey;
    // An unchanged name returns false without raising namesVersion, although the owner was already
    // recorded.
    if (slotNames[slot].compare(name) == 0)
        return false;
    slotNames[slot] = name;
    ++namesVersion;
    return true;
}

bool CAudioVizSlotManager::setOwnerSlotNames(const NameMap &names, int32_t ownerKey) {
    CCriticalSectionLock guard(lock);
    int32_t changes = 0;
    // First pass: the owner's slots that the map lacks are unnamed; if owner 2 held slots 3 and 5
    // and the map lists only 5, slot 3 loses its name and its owner goes back to -1.
    for (int32_t j = 0; j < kSlotCount; ++j) {
        if (nameOwners[j] == ownerKey && names.find(j) == nullptr) {
            nameOwners[j] = -1;
            slotNames[j].resize(0, false);
            ++changes;
        }
    }
    for (const auto &entry : names) {
        const int32_t j = entry.key;
        // Map keys outside 0 to 47 are skipped without any error.
        if (!isSlotNumber(j))
            continue;
        // A slot is skipped only when this owner already holds it under the same name; a matching
        // name held by another owner still counts as a change.
        if (nameOwners[j] == ownerKey && slotNames[j].compare(entry.value) == 0)
            continue;
        nameOwners[j] = ownerKey;
        slotNames[j] = entry.value;
        ++changes;
    }
    // namesVersion grows once per call, however many slots changed, and not at all when nothing
    // did.
    if (changes == 0)
        return false;
    ++namesVersion;
    return true;
}

CError *CAudioVizSlotManager::writeSlotNames(COutputStream &stream) {
    CCriticalSectionLock guard(lock);
    uint32_t named = 0;
    // The count has to precede the entries in the stream, so the names are counted first; both
    // passes run under one lock, so the count matches the entries written.
    for (const CString &name : slotNames) {
        if (!name.isEmpty())
            ++named;
    }
    if (CError *error = stream.writeUInt32(named))
        return withLocation(error, kUnit, __LINE__);
    for (int32_t j = 0; j < kSlotCount; ++j) {
        if (slotNames[j].isEmpty())
            continue;
        if (CError *error = stream.writeUInt32(static_cast<uint32_t>(j)))
            return withLocation(error, kUnit, __LINE__);
        if (CError *error = stream.writeString(slotNames[j]))
            return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

} // namespace tarn
