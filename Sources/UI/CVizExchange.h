#pragma once
// "ui:viz-exchange": an editor's end of the visualisation path. A timer child ("timer-tag", ticking at
// "viz-fps") makes it ask the engine for a packet on every tick through its audio client
// ("interface-client"); records whose engine time the packet time has reached go to the consumers of their
// name whose index and filters match, later ones wait for the packet that reaches them. A consumer that gets
// nothing for a quarter of the rate in ticks is told once. The export slot names the engine reports are
// kept, and each new list is announced as "export-slot-names-changed".
#include "Audio/CAudioInterfaceVizProcessor.h"
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CTarget.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CAudioInterfaceClient;
class CAudioVizData;
class CVizConsumer;

// The registry type of the editor's end of the visualisation path.
extern const CRegistryRecord vizExchangeClassTable[];

class CVizExchange : public CObject, public CAudioInterfaceVizProcessor {
public:
    using CObject::operator new;
    using CObject::operator delete;

    struct CSubscription {
        int32_t listenerId = -1;
        int32_t index = 0;
        int32_t groupFilter = -1;
        int32_t channelFilter = -1;
        int32_t tickCount = 0;
        bool timedOut = false;
    };
    struct CPendingRecord {
        CString name;
        CAudioVizData *record = nullptr;
        ~CPendingRecord();
    };
    using SubscriptionMap = CTreeMap<CVizConsumer *, CSubscription>;
    using PendingList = COwningArray<CPendingRecord>;

    CVizExchange();
    ~CVizExchange() override;

    // Binds the client (an error when it does not resolve), the rate and timeout, the timer child.
    CError *init() override;
    // Leaves the client and releases every subscription's listener at the engine.
    void deinit() override;
    // The handler of "on-timer".
    virtual CError *onTimer();

    void startViz() override { m_active = true; }
    void stopViz() override { m_active = false; }
    void clearViz() override;
    CError *readVizData(CInputStream &stream) override;
    CError *readExportSlotNames(CInputStream &stream) override;
    double getVizFps() override { return m_vizFps; }

    // Subscribes a consumer to a name (exportSlot -1: the instance's own records) through a listener at the
    // engine; false when the consumer has that name already or no listener id is left.
    bool subscribe(CVizConsumer *consumer, const CString &name, int32_t exportSlot, int32_t index, int32_t groupFilter,
                   int32_t channelFilter);
    void unsubscribe(CVizConsumer *consumer, const CString &name);
    // Hands a record to the matching subscriptions of its name.
    void deliverRecord(const CString &name, const CAudioVizData &record);

    bool isActive() const { return m_active; }
    int32_t getTimeoutTicks() const { return m_timeoutTicks; }
    const CTreeMap<int32_t, CString> &getExportSlotNames() const { return m_exportSlotNames; }
    int32_t pendingCount() const;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    void releaseDue(double time);

    bool m_active = false;
    CTarget<CAudioInterfaceClient *> m_client;
    double m_vizFps = 0.0;
    CTreeMap<int32_t, CString> m_exportSlotNames;
    CTreeMap<CString, SubscriptionMap> m_subscriptions;
    int32_t m_timeoutTicks = 0;
    COwningTreeMap<double, PendingList> m_pending;
};

} // namespace tarn
