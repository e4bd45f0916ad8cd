#pragma once
// The multiband process: the run-time class of a definition with "is-multiband". It splits each of its input
// ports into bands with instances of other definitions (the low-pass of "multiband-lp", and optionally the
// high-pass of "multiband-hp" and the pre stage of "multiband-pre"), and runs one instance of its own
// definition per band, the band stage, which works on element band + "stack-index-shift" of its parameters.
// The stages stand for the process's output; each destination sums the bands.
//
// The band count follows the wanted count ("multiband-count-param") and the ascending crossover frequencies
// ("multiband-freq-param") below half the sample rate. Bands are rebuilt when either parameter or the input
// layout changes; a band whose wiring stays keeps its instances. Audio thread only.
#include "Audio/CAudioProcessBase.h"
#include "Core/CArray.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CAudioProcessMB : public CAudioProcessBase {
public:
    CAudioProcessMB();
    // Deletes the bands (last first) with their instances, then the base.
    ~CAudioProcessMB() override;

    // Initialisation: binds the count and frequency parameters and finds the band-split definitions. Fails without
    // either parameter name or without a low-pass definition; a process whose init failed builds no bands
    // (its input passes straight through).
    CError *init() override;
    // Reset: the base's reset, then every instance in run order.
    void reset() override;
    // Parameter update: rebuilds the bands when the count, the frequencies or the input layout changed.
    void updateParams() override;
    // Processing: the container step loop over the run list.
    void process() override;
    // Disconnection: every instance in run order, then the process itself.
    void disconnect() override;

    // --- inspection ---

    int32_t bandCount() const { return m_bands.count(); }
    CAudioProcessBase *stage(int32_t band) const { return m_bands[band]->stage; }
    CAudioProcessBase *lowPass(int32_t band, int32_t port) const { return entry(m_bands[band]->lowPass, port); }
    CAudioProcessBase *highPass(int32_t band, int32_t port) const { return entry(m_bands[band]->highPass, port); }
    CAudioProcessBase *pre(int32_t band, int32_t port) const { return entry(m_bands[band]->pre, port); }
    int32_t runListCount() const { return m_runList.count(); }
    CAudioProcessBase *runListEntry(int32_t index) const { return m_runList[index]; }
    // The band count the parameters ask for at the process's sample rate.
    int32_t usableBandCount() const;

private:
    using Instances = CArray<CAudioProcessBase *, 2 * sizeof(void *)>;
    using Flags = CArray<uint8_t, 8>;

    struct Band {
        ~Band();
        static void *operator new(std::size_t size) noexcept;
        static void operator delete(void *block) noexcept;

        int32_t index = 0;
        Flags portFlags;
        Instances pre;
        Instances lowPass;
        Instances highPass;
        CAudioProcessBase *stage = nullptr;
    };

    static CAudioProcessBase *entry(const Instances &table, int32_t port) {
        return port >= 0 && port < table.count() ? table[port] : nullptr;
    }

    // Which port changes a band sync makes.
    static constexpr uint32_t kConnect = 1;
    static constexpr uint32_t kDisconnect = 2;

    // Wires (kConnect) the ports of the mask that the band lacks, and unwires (kDisconnect) those it has
    // beyond the mask; then trims its tables.
    void syncBandPorts(Band &band, bool isLast, const Flags &mask, uint32_t changes);
    void connectBandPort(Band &band, int32_t port, bool isLast);
    void disconnectBandPort(Band &band, int32_t port, bool isLast);
    void setBandCount(int32_t count);
    void appendBand(bool isLast);
    // Disconnects and deletes the last band; wasLast: it was wired as the last band.
    void removeLastBand(bool wasLast);
    // An instance of a definition for a band, under one of the four names (null when it cannot be made).
    CAudioProcessBase *makeInstance(CAudioProcessDefBase *definition, const CString *name, int32_t band);
    // The instance of a table at a port, growing the table as needed.
    static CAudioProcessBase *&slotOf(Instances &table, int32_t port);
    // Takes an instance out of the wiring and deletes it.
    static void dropInstance(CAudioProcessBase *&instance);
    // Links between instances that may be missing.
    static void link(CAudioProcessBase *from, CAudioProcessBase *to, int32_t port);
    static void unlink(CAudioProcessBase *from, CAudioProcessBase *to, int32_t port);
    void forward(int32_t port, CAudioProcessBase *to, int32_t toPort);
    void unforward(int32_t port, CAudioProcessBase *to, int32_t toPort);
    // The parameter group the process reads: 0 with "is-group0", else its own.
    int32_t readGroup() const;

    CString m_lowPassName;
    CString m_highPassName;
    CString m_preName;
    CString m_stageName;
    const CAudioProcessParam *m_frequencies = nullptr;
    const CAudioProcessParam *m_count = nullptr;
    int32_t m_changed = 0;
    bool m_ready = false;
    CArray<CAudioProcessBase *, 4 * sizeof(void *)> m_runList;
    Flags m_portMask;
    COwningArray<Band, 2 * sizeof(void *)> m_bands;
    CAudioProcessDefBase *m_preDefinition = nullptr;
    CAudioProcessDefBase *m_lowPassDefinition = nullptr;
    CAudioProcessDefBase *m_highPassDefinition = nullptr;
};

} // namespace tarn
