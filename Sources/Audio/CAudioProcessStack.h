#pragma once
// The stacked process: the run-time class of a definition with "is-stacked". It builds its children itself:
// for every channel group on its input port 0 a group entry, in it one chain (or, with "is-channel-stack", one
// chain per channel index), and every chain a serial line of N instances of its own definition, N being the
// rounded value of the parameter named by "stack-param" (1 without one). The instance at level l works on
// element l + "stack-index-shift" of its parameters and on the entry's channel group. The first level gets
// its chain's input channels through internal links that the stack fills by reference; the last level
// stands for the stack's output.
//
// The structure is rebuilt when the stack parameter changes or the input layout changes; every instance whose
// place survives keeps its state. Audio thread only.
#include "Audio/CAudioProcessBase.h"
#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

class CAudioProcessStack : public CAudioProcessBase {
public:
    // Widths of the fixed tables: channel groups 0 to 7; per group entry 32 chains and 32 port items;
    // channel indexes are taken modulo 32.
    static constexpr int32_t kMaxGroups = 8;
    static constexpr int32_t kMaxChains = 32;
    static constexpr int32_t kMaxPortItems = 32;
    static constexpr int32_t kChannelSlots = 32;

    CAudioProcessStack();
    // Deletes every group entry with its instances, then the base.
    ~CAudioProcessStack() override;

    // Initialisation: binds the stack parameter ("stack-param" resolved against the stack's name), if any.
    CError *init() override;
    // Reset: the base's reset, then every instance in run order.
    void reset() override;
    // Parameter update: rebuilds the structure when the stack parameter changed or the input layout changed.
    void updateParams() override;
    // Processing: per step, hands each input channel's block to its chain by reference and runs the instances.
    void process() override;
    // Disconnection: every instance, then the stack itself.
    void disconnect() override;

    // --- inspection ---

    int32_t groupEntryCount() const { return m_groups.count(); }
    int32_t entryGroup(int32_t entry) const { return m_groups[entry]->group; }
    int32_t chainCount(int32_t entry) const { return m_groups[entry]->chainCount; }
    int32_t levelCount(int32_t entry) const { return m_groups[entry]->levels.count(); }
    // The instance at a level of a chain (null when its creation failed).
    CAudioProcessBase *instance(int32_t entry, int32_t level, int32_t chain) const {
        return m_groups[entry]->levels[level]->slots[chain]->instance;
    }
    // The entry of a channel group, or -1.
    int32_t entryOfGroup(int32_t group) const { return group >= 0 && group < kMaxGroups ? m_groupTable[group] : -1; }
    int32_t runListCount() const { return m_runList.count(); }
    CAudioProcessBase *runListEntry(int32_t index) const { return m_runList[index]; }
    int32_t routeCount() const { return m_routes.count(); }

private:
    // The channels of one input port that belong to a group entry.
    struct PortItem {
        int32_t port;
        uint8_t mark;
        int32_t channels[kChannelSlots];
        int32_t channelCount;
    };
    // One chain at one level; at level 0 also the internal links of the chain head, one per port item.
    struct Slot {
        ~Slot();
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *block) noexcept;

        CArray<CAudioLinkQueue *, 4 * sizeof(void *)> links;
        uint32_t routedMask = 0;
        CAudioProcessBase *instance = nullptr;
    };
    struct Level {
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *block) noexcept;

        COwningArray<Slot, 4 * sizeof(void *)> slots;
    };
    struct GroupEntry {
        GroupEntry();
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *block) noexcept;

        int32_t group = 0;
        CArray<PortItem, 0> items;
        // Per input port of the stack (in its port order): the index of the port's item, or -1.
        CArray<int32_t, 4 * sizeof(int32_t)> portIndex;
        int32_t channelToChain[kChannelSlots];
        int32_t total = 0;
        int32_t references[kChannelSlots];
        int32_t chainToChannel[kMaxChains];
        int32_t chainCount = 0;
        COwningArray<Level, 4 * sizeof(void *)> levels;
    };
    // Each step the stack appends the block behind a channel-table entry of one of its ports to the block
    // set of a chain head's internal link, under the channel index.
    struct Route {
        CAudioLinkBuffer *set;
        CAudioChannelRecord *const *entry;
        int32_t key;
    };

    void rebuild();
    void deleteEntry(GroupEntry &entry);
    void syncPortItem(GroupEntry &entry, CAudioProcessInput &port);
    void addChannel(GroupEntry &entry, int32_t channel);
    void removeChain(GroupEntry &entry, int32_t chain);
    void rebuildLevels(GroupEntry &entry);
    void buildRouting();
    // The number of levels the stack parameter asks for in an entry; false for a value that is no count.
    bool wantedLevels(const GroupEntry &entry, int32_t &levels) const;
    // The index of the entry's item for an input port, or -1.
    static int32_t itemOfPort(const GroupEntry &entry, uint32_t port);
    // A new slot for a chain at a level: its instance, at level 0 the head's internal links, above it the link
    // from the chain's instance one level down (null when the slot cannot be made).
    Slot *addSlot(GroupEntry &entry, int32_t level, int32_t chain);
    // A new instance of the stack's definition for a level of an entry (null when its creation failed).
    CAudioProcessBase *makeInstance(const GroupEntry &entry, int32_t level);
    // A level-0 slot of a new chain: an internal link on the head for every port item with channels.
    void addHeadLinks(const GroupEntry &entry, Slot &slot);
    // The internal link of a chain head for a port item; null when the head does not exist.
    CAudioLinkQueue *addInternalLink(CAudioProcessBase *head, int32_t port);
    // Marks a chain head's internal link dead.
    static void killInternalLink(CAudioProcessBase *head, int32_t port, CAudioLinkQueue *queue);
    // Takes an instance out of the wiring and deletes it.
    void dropInstance(CAudioProcessBase *instance, bool isOutput);

    const CAudioProcessParam *m_stackParam = nullptr;
    int32_t m_stackChanged = 0;
    COwningArray<GroupEntry, 2 * sizeof(void *)> m_groups;
    int32_t m_groupTable[kMaxGroups];
    CArray<CAudioProcessBase *, 4 * sizeof(void *)> m_runList;
    CArray<Route, 2 * sizeof(Route)> m_routes;
};

} // namespace tarn
