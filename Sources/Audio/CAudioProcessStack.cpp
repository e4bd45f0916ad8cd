/*
 * Builds and runs the stacked process's children. rebuild() matches group entries to the groups on
 * port 0, syncs each entry's port items with every input port (adding or dropping chains as
 * channel references come and go), resizes the levels to the stack count, then refills the run
 * list and the routes. process() uses the routes each step to hand each input channel's block to
 * its chain head's internal link, then runs the instances. Level-0 slot links are indexed like the
 * entry's items, so both are always added and removed at the same index. Faults of the fixed
 * tables are reported through one bit per kind.
 */
#include "Audio/CAudioProcessStack.h"

#include "Audio/CAudioLinkBuffer.h"
#include "Audio/CAudioProcessDefBase.h"
#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/PoolAlloc.h"

#include <algorithm>
#include <climits>

namespace tarn {

namespace {

// Faults of the stack's fixed tables, each reported once (see reportGraphFaultOnce).
constexpr uint32_t kFaultGroup = 1u << 20;
constexpr uint32_t kFaultPortItems = 1u << 21;
constexpr uint32_t kFaultChains = 1u << 22;
constexpr uint32_t kFaultCount = 1u << 23;

} // namespace

// --- records ---

CAudioProcessStack::Slot::~Slot() { delete instance; }

// Pool allocation returns null on exhaustion instead of throwing, which is why every new of a
// record below is checked against nullptr.
void *CAudioProcessStack::Slot::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessStack::Slot::operator delete(void *block) noexcept { poolFree(block); }

void *CAudioProcessStack::Level::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessStack::Level::operator delete(void *block) noexcept { poolFree(block); }

// A zero in channelToChain sends any channel that never got a chain of its own to chain 0. Without
// "is-channel-stack" that is the entry's single chain.
CAudioProcessStack::GroupEntry::GroupEntry() {
    std::fill(std::begin(channelToChain), std::end(channelToChain), 0);
    std::fill(std::begin(references), std::end(references), 0);
    std::fill(std::begin(chainToChannel), std::end(chainToChannel), 0);
}

void *CAudioProcessStack::GroupEntry::operator new(std::size_t size) noexcept { return poolAlloc(size); }

void CAudioProcessStack::GroupEntry::operator delete(void *block) noexcept { poolFree(block); }

// --- the stack ---

CAudioProcessStack::CAudioProcessStack() {
    m_producesOutput = false;
    // -1 marks a group with no entry; entryOfGroup returns it unchanged.
    std::fill(std::begin(m_groupTable), std::end(m_groupTable), -1);
}

// Routes and the run list only point into the entries, so they are emptied before the entries and
// their instances are deleted from the end.
CAudioProcessStack::~CAudioProcessStack() {
    m_routes.clear();
    m_runList.clear();
    while (!m_groups.isEmpty())
        m_groups.remove(m_groups.count() - 1);
}

// Without a definition or a "stack-param" name, no parameter is bound and wantedLevels() asks for
// one level. Init never reports an error.
CError *CAudioProcessStack::init() {
    if (m_definition != nullptr && !m_definition->stackParam.isEmpty())
        m_stackParam = bindParam(
            CAudioProcessDefBase::resolveName(m_definition->stackParam, m_name != nullptr ? *m_name : emptyString),
            &m_stackChanged, false, false);
    return nullptr;
}

void CAudioProcessStack::reset() {
    CAudioProcessBase::reset();
    for (CAudioProcessBase *instance : m_runList)
        instance->reset();
}

void CAudioProcessStack::disconnect() {
    for (GroupEntry *entry : m_groups)
        for (Level *level : entry->levels)
            for (Slot *slot : level->slots)
                if (slot->instance != nullptr)
                    slot->instance->disconnect();
    CAudioProcessBase::disconnect();
}

// m_stackChanged is the changed mask bound in init(). Any set bit, or a new input layout, triggers
// a full rebuild.
void CAudioProcessStack::updateParams() {
    if (m_stackChanged == 0 && !isLayoutChanged())
        return;
    rebuild();
}

// Each pass is one step. Routes whose channel record is missing or holds handle -1 are skipped for
// that step. The loop ends once consumeInputs() returns true or no further step can be prepared.
void CAudioProcessStack::process() {
    if (!prepareStep())
        return;
    for (;;) {
        for (const Route &route : m_routes) {
            const CAudioChannelRecord *record = *route.entry;
            if (record != nullptr && record->handle != -1)
                route.set->append(route.key, record->handle, step());
        }
        for (CAudioProcessBase *instance : m_runList)
            instance->process();
        advanceClock();
        if (consumeInputs() || !prepareStep())
            return;
    }
}

// --- the rebuild ---

void CAudioProcessStack::rebuild() {
    // Both lists are rebuilt from scratch at the end of the rebuild.
    m_runList.clear();
    m_routes.clear();

    // The groups present on port 0.
    bool wanted[kMaxGroups] = {};
    if (const CAudioProcessInput *port = mainInput()) {
        for (int32_t c = 0; c < port->channelCount; ++c) {
            const int32_t group = port->channels[c].group;
            if (group >= 0 && group < kMaxGroups)
                wanted[group] = true;
            else
                reportGraphFaultOnce(kFaultGroup, "Audio graph: a stacked process met a channel group outside 0 "
                                                  "to 7; its channels were left out.");
        }
    }
    // Surviving entries clear their flag, so only groups without an entry remain to be created.
    // For example, entries for groups 0 and 2 with port groups 0 and 1: entry 2 is deleted and an
    // entry for 1 is appended after entry 0.
    for (int32_t i = 0; i < m_groups.count();) {
        GroupEntry *entry = m_groups[i];
        if (wanted[entry->group]) {
            wanted[entry->group] = false;
            ++i;
            continue;
        }
        deleteEntry(*entry);
        m_groups.remove(i);
    }
    for (int32_t group = 0; group < kMaxGroups; ++group) {
        if (!wanted[group])
            continue;
        // A failed pool allocation leaves that group without an entry, so its channels are not
        // routed.
        auto *entry = new GroupEntry();
        if (entry == nullptr)
            continue;
        entry->group = group;
        m_groups.append(entry);
    }
    // Removals shift entry indexes, so the group table is filled again from the current order.
    std::fill(std::begin(m_groupTable), std::end(m_groupTable), -1);
    for (int32_t i = 0; i < m_groups.count(); ++i)
        m_groupTable[m_groups[i]->group] = i;

    for (GroupEntry *entry : m_groups) {
        // syncPortItem() sets the mark on each item whose port still exists. Unmarked items are
        // then removed from the back so that earlier indexes, and the matching head links, stay
        // valid.
        for (PortItem &item : entry->items)
            item.mark = 0;
        for (int32_t p = 0; p < inputCount(); ++p)
            syncPortItem(*entry, *input(p));
        for (int32_t i = entry->items.count() - 1; i >= 0; --i) {
            const PortItem &item = entry->items[i];
            if (item.mark)
                continue;
            // The head link at the same index is killed and removed with the item, keeping links
            // aligned with items.
            if (!entry->levels.isEmpty())
                for (Slot *slot : entry->levels[0]->slots) {
                    if (i < slot->links.count() && slot->links[i] != nullptr)
                        killInternalLink(slot->instance, item.port, slot->links[i]);
                    if (i < slot->links.count())
                        slot->links.remove(i);
                }
            entry->items.remove(i);
        }
        rebuildLevels(*entry);
        // Cleared so that buildRouting() starts a fresh block set exactly once per head link.
        if (!entry->levels.isEmpty())
            for (Slot *slot : entry->levels[0]->slots)
                slot->routedMask = 0;
        // Per entry the run list goes level by level, so every instance at level l runs before any
        // at level l + 1 in the same step.
        for (Level *level : entry->levels)
            for (Slot *slot : level->slots)
                if (slot->instance != nullptr)
                    m_runList.append(slot->instance);
        // Maps each input port, by its position, to the item of its port number (or -1) for
        // buildRouting().
        entry->portIndex.clear();
        for (int32_t p = 0; p < inputCount(); ++p)
            entry->portIndex.append(itemOfPort(*entry, input(p)->number));
    }
    buildRouting();
}

// Only last-level instances carry output forwards, so only they have them removed. The slots stay,
// with null instances, until the entry itself is deleted.
void CAudioProcessStack::deleteEntry(GroupEntry &entry) {
    const int32_t last = entry.levels.count() - 1;
    for (int32_t l = 0; l <= last; ++l)
        for (Slot *slot : entry.levels[l]->slots) {
            dropInstance(slot->instance, l == last);
            slot->instance = nullptr;
        }
}

// The output forward goes before disconnect and delete, so the stack never forwards to a deleted
// instance.
void CAudioProcessStack::dropInstance(CAudioProcessBase *instance, bool isOutput) {
    if (instance == nullptr)
        return;
    if (isOutput)
        removeOutputForward(instance);
    instance->disconnect();
    delete instance;
}

int32_t CAudioProcessStack::itemOfPort(const GroupEntry &entry, uint32_t port) {
    for (int32_t i = entry.items.count() - 1; i >= 0; --i)
        if (entry.items[i].port == static_cast<int32_t>(port))
            return i;
    return -1;
}

// A new item gets a null link in every level-0 slot so indexes stay aligned. When 32 items already
// exist the port is reported and left unmarked, so the caller removes nothing of it and it is
// simply not routed.
void CAudioProcessStack::syncPortItem(GroupEntry &entry, CAudioProcessInput &port) {
    int32_t index = itemOfPort(entry, port.number);
    if (index < 0) {
        if (entry.items.count() >= kMaxPortItems) {
            reportGraphFaultOnce(kFaultPortItems, "Audio graph: a stacked process had 32 input ports in one "
                                                  "group; a further port was left out.");
            return;
        }
        PortItem item{};
        item.port = static_cast<int32_t>(port.number);
        entry.items.append(item);
        index = entry.items.count() - 1;
        if (!entry.levels.isEmpty())
            for (Slot *slot : entry.levels[0]->slots)
                slot->links.append(nullptr);
    }
    PortItem *item = &entry.items[index];
    item->mark = 1;

    // Channel keys are folded modulo 32, so keys 3 and 35 count as the same channel.
    bool present[kChannelSlots] = {};
    for (int32_t c = 0; c < port.channelCount; ++c)
        if (port.channels[c].group == entry.group)
            present[static_cast<uint32_t>(port.channels[c].key) % kChannelSlots] = true;
    // Channels the port no longer carries are removed, and their entry-wide counts drop. With
    // "is-channel-stack" a channel's chain goes with its last reference; otherwise the single
    // chain goes only when the entry has no channels left. For example, with channels 1 and 4,
    // dropping 4 leaves total 1 and the chain stays.
    for (int32_t i = 0; i < item->channelCount;) {
        const int32_t channel = item->channels[i];
        if (present[channel]) {
            present[channel] = false;
            ++i;
            continue;
        }
        std::copy(item->channels + i + 1, item->channels + item->channelCount, item->channels + i);
        --item->channelCount;
        --entry.total;
        --entry.references[channel];
        if (entry.references[channel] == 0 && (m_definition->isChannelStack || entry.total == 0))
            removeChain(entry, entry.channelToChain[channel]);
        item = &entry.items[index];
    }
    // Channels still flagged here are new to this item.
    for (int32_t channel = 0; channel < kChannelSlots; ++channel) {
        if (!present[channel])
            continue;
        item->channels[item->channelCount++] = channel;
        addChannel(entry, channel);
        item = &entry.items[index];
    }
    if (entry.levels.isEmpty())
        return;
    // A head link exists exactly while the item has channels: it is killed when the item empties
    // and made when it gains channels.
    for (Slot *slot : entry.levels[0]->slots) {
        if (index >= slot->links.count())
            continue;
        if (item->channelCount == 0 && slot->links[index] != nullptr) {
            killInternalLink(slot->instance, item->port, slot->links[index]);
            slot->links[index] = nullptr;
        } else if (item->channelCount > 0 && slot->links[index] == nullptr) {
            slot->links[index] = addInternalLink(slot->instance, item->port);
        }
    }
}

// total counts channel memberships over all items; references counts them per channel over all
// ports. For example, with "is-channel-stack", ports carrying channels {0, 1} and {1} give
// references[1] = 2 and two chains. Only a first reference can create a chain, and without
// "is-channel-stack" only the entry's first channel can.
void CAudioProcessStack::addChannel(GroupEntry &entry, int32_t channel) {
    ++entry.total;
    if (entry.references[channel]++ > 0)
        return;
    if (!m_definition->isChannelStack && entry.total > 1)
        return;
    // Past 32 chains the channel stays counted but gets no chain.
    if (entry.chainCount >= kMaxChains) {
        reportGraphFaultOnce(kFaultChains, "Audio graph: a stacked process had 32 chains in one group; a further "
                                           "chain was left out.");
        return;
    }
    const int32_t chain = entry.chainCount++;
    entry.channelToChain[channel] = chain;
    entry.chainToChannel[chain] = channel;
    const int32_t levels = entry.levels.count();
    // The chain gets one slot per existing level, and its last-level instance becomes an output.
    for (int32_t l = 0; l < levels; ++l) {
        Slot *slot = addSlot(entry, l, chain);
        if (l == levels - 1 && slot != nullptr && slot->instance != nullptr)
            logAndRelease(addOutputForward(slot->instance));
    }
}

// The slot is appended even when its instance could not be made, so slot positions keep matching
// chain numbers. This relies on the new chain being the next index. Above level 0 the instance is
// fed from port 0 of the same chain's instance one level down.
CAudioProcessStack::Slot *CAudioProcessStack::addSlot(GroupEntry &entry, int32_t level, int32_t chain) {
    auto *slot = new Slot();
    if (slot == nullptr)
        return nullptr;
    slot->instance = makeInstance(entry, level);
    entry.levels[level]->slots.append(slot);
    if (level == 0) {
        addHeadLinks(entry, *slot);
        return slot;
    }
    const Level &before = *entry.levels[level - 1];
    CAudioProcessBase *previous = chain < before.slots.count() ? before.slots[chain]->instance : nullptr;
    if (previous != nullptr && slot->instance != nullptr)
        logAndRelease(previous->addLink(slot->instance, 0, 0));
    return slot;
}

// Later chains move down by one. For example, chains for channels 5, 7 and 9: removing chain 1
// maps channel 9 to chain 1 and leaves chainToChannel as 5, 9. The chain's slot is then removed on
// every level, and the last level's instance loses its output forward.
void CAudioProcessStack::removeChain(GroupEntry &entry, int32_t chain) {
    if (chain < 0 || chain >= entry.chainCount)
        return;
    for (int32_t j = chain + 1; j < entry.chainCount; ++j)
        --entry.channelToChain[entry.chainToChannel[j]];
    std::copy(entry.chainToChannel + chain + 1, entry.chainToChannel + entry.chainCount, entry.chainToChannel + chain);
    --entry.chainCount;
    const int32_t last = entry.levels.count() - 1;
    for (int32_t l = 0; l <= last; ++l) {
        Level *level = entry.levels[l];
        if (chain >= level->slots.count())
            continue;
        Slot *slot = level->slots[chain];
        dropInstance(slot->instance, l == last);
        slot->instance = nullptr;
        level->slots.remove(chain);
    }
}

// Group-0 definitions read group 0 for every entry. With no values the count defaults to 1. A NaN
// fails both comparisons and so counts as no count; zero is accepted and leaves the entry with no
// levels.
bool CAudioProcessStack::wantedLevels(const GroupEntry &entry, int32_t &levels) const {
    if (m_stackParam == nullptr) {
        levels = 1;
        return true;
    }
    const int32_t group = m_definition->isGroup0 ? 0 : entry.group;
    const double rounded = roundHalfAway(m_stackParam->hasValues() ? m_stackParam->value(group, 0) : 1.0);
    // A negative count, or one that is no count at all, leaves the levels as they are.
    if (!(rounded >= 0.0 && rounded <= INT32_MAX))
        return false;
    levels = static_cast<int32_t>(rounded);
    return true;
}

// Any change moves or removes the last level, so its output forwards are removed first and those
// of the final last level are added at the end. Shrinking first unlinks the new last level from
// the first level removed. Growing appends each level before its slots so that addSlot() finds it;
// a failed allocation stops the growth early.
void CAudioProcessStack::rebuildLevels(GroupEntry &entry) {
    int32_t wanted = 0;
    if (!wantedLevels(entry, wanted)) {
        reportGraphFaultOnce(kFaultCount, "Audio graph: a stack count below 0 was refused; the levels stay.");
        return;
    }
    const int32_t current = entry.levels.count();
    if (wanted == current)
        return;
    if (current > 0)
        for (Slot *slot : entry.levels[current - 1]->slots)
            if (slot->instance != nullptr)
                removeOutputForward(slot->instance);
    if (wanted < current) {
        if (wanted >= 1)
            for (int32_t k = 0; k < entry.chainCount; ++k) {
                CAudioProcessBase *from = entry.levels[wanted - 1]->slots[k]->instance;
                CAudioProcessBase *to = entry.levels[wanted]->slots[k]->instance;
                if (from != nullptr && to != nullptr)
                    from->removeLink(to, 0, 0);
            }
        // Lower levels first: an instance's disconnect reaches the level after it, which must still exist.
        for (int32_t l = wanted; l < current; ++l)
            for (Slot *slot : entry.levels[l]->slots) {
                dropInstance(slot->instance, false);
                slot->instance = nullptr;
            }
        for (int32_t l = current - 1; l >= wanted; --l)
            entry.levels.remove(l);
    } else {
        for (int32_t l = current; l < wanted; ++l) {
            auto *level = new Level();
            if (level == nullptr)
                break;
            entry.levels.append(level);
            for (int32_t k = 0; k < entry.chainCount; ++k)
                addSlot(entry, l, k);
        }
    }
    if (!entry.levels.isEmpty())
        for (Slot *slot : entry.levels.last()->slots)
            if (slot->instance != nullptr)
                logAndRelease(addOutputForward(slot->instance));
}

// Creation errors are logged and released; the instance then stays null. Group and level pick the
// parameter group and the element the instance works on.
CAudioProcessBase *CAudioProcessStack::makeInstance(const GroupEntry &entry, int32_t level) {
    CAudioProcessBase *instance = nullptr;
    logAndRelease(
        m_definition->createProcess(&instance, m_name, owner(), time(), entry.group, level, true, true, false));
    return instance;
}

// Links are sized to the item count to keep indexes aligned, and only items that carry channels
// get a link.
void CAudioProcessStack::addHeadLinks(const GroupEntry &entry, Slot &slot) {
    slot.links.resize(entry.items.count());
    for (int32_t i = 0; i < entry.items.count(); ++i)
        if (entry.items[i].channelCount > 0)
            slot.links[i] = addInternalLink(slot.instance, entry.items[i].port);
}

// A missing head yields no link, which buildRouting() and the item sync treat as absent.
CAudioLinkQueue *CAudioProcessStack::addInternalLink(CAudioProcessBase *head, int32_t port) {
    return head != nullptr ? head->addInputPort(port, 0, time()) : nullptr;
}

// The link is only marked not alive, found by port and queue. When either is not found, nothing
// happens.
void CAudioProcessStack::killInternalLink(CAudioProcessBase *head, int32_t port, CAudioLinkQueue *queue) {
    if (head == nullptr)
        return;
    if (CAudioProcessInput *input = head->findInput(static_cast<uint32_t>(port)))
        if (CAudioLinkInput *link = input->linkOfQueue(queue))
            link->alive = false;
}

// Each input channel with an entry, an item, a chain and a live head link gets one route. A head
// link's block set is started once per rebuild, tracked per item index in routedMask; at most 32
// items fit its 32 bits. The route keeps the address of the channel-table entry, so each step
// reads that entry's current record.
void CAudioProcessStack::buildRouting() {
    for (int32_t p = 0; p < inputCount(); ++p) {
        CAudioProcessInput *port = input(p);
        for (int32_t c = 0; c < port->channelCount; ++c) {
            const int32_t group = port->channels[c].group;
            const int32_t entryIndex = entryOfGroup(group);
            if (entryIndex < 0)
                continue;
            GroupEntry &entry = *m_groups[entryIndex];
            if (entry.levels.isEmpty() || p >= entry.portIndex.count())
                continue;
            const int32_t itemIndex = entry.portIndex[p];
            const int32_t channel = static_cast<int32_t>(static_cast<uint32_t>(port->channels[c].key) % kChannelSlots);
            const int32_t chain = entry.channelToChain[channel];
            if (itemIndex < 0 || chain >= entry.levels[0]->slots.count())
                continue;
            Slot &slot = *entry.levels[0]->slots[chain];
            if (itemIndex >= slot.links.count() || slot.links[itemIndex] == nullptr)
                continue;
            CAudioLinkQueue *queue = slot.links[itemIndex];
            const uint32_t bit = 1u << static_cast<uint32_t>(itemIndex);
            if ((slot.routedMask & bit) == 0) {
                queue->startBlockSet(sampleRate());
                slot.routedMask |= bit;
            }
            CAudioLinkBuffer *set = queue->writeSet();
            if (set == nullptr)
                continue;
            set->addChannel(channel, group, inputLatency());
            m_routes.append(Route{set, &port->channelTable[c], channel});
        }
    }
}

} // namespace tarn
