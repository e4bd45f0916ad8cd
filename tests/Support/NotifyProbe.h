#pragma once
// Objects and an event bridge for the tests of notifications and object links: probes that record each event
// they run (with the thread it ran on), and a bridge that queues posted copies until the test pumps it on the
// owning thread.
#include "Core/CError.h"
#include "Core/CNotifyServer.h"
#include "Core/CObject.h"
#include "Core/CObjectEventBridge.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarn::test {

std::string narrowText(const CString &text);
// A map as "k=v;k=v;" in key order.
std::string paramText(const CAttrMap &params);
// The entries of an error as texts; deletes the error.
std::vector<std::string> takeEntries(CError *error);

// One event that ran on a probe.
struct ProbeCall {
    std::string probe; // the probe's full name
    std::string event;
    uint32_t thread;
    std::string params; // paramText of the map, for events that take one
};

// Every event run on any probe, in order; guarded, since bridges may be pumped while senders post.
class ProbeJournal {
public:
    void add(ProbeCall call);
    std::vector<ProbeCall> calls() const;
    // The probes' full names, in call order.
    std::vector<std::string> names() const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<ProbeCall> m_calls;
};

ProbeJournal &journal();

// Registry type "test:probe". Events: "hit" (no parameters), "hit-params" (takes parameters), "tick",
// "changed", "moved" and "request-view-area-updates", each recorded in the journal. A probe may carry an action
// that runs inside every event after it is recorded; its error becomes the event's error.
class CProbe : public CObject {
public:
    using Action = std::function<CError *(CProbe *self, const std::string &event, CAttrMap *params)>;

    virtual CError *onHit();
    virtual CError *onHitParams(CAttrMap &params);
    virtual CError *onTick();
    virtual CError *onChanged();
    virtual CError *onMoved();
    virtual CError *onRequestViewAreaUpdates();

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    Action action;

private:
    CError *record(const char *event, CAttrMap *params);
};

// An interface that some objects implement beside CObject.
class IProbeFace {
public:
    virtual ~IProbeFace() = default;
    virtual int faceValue() const = 0;
};

// Registry type "test:face-probe": a probe that also is an IProbeFace.
class CFaceProbe : public CProbe, public IProbeFace {
public:
    int faceValue() const override { return 7; }
    static CObject *create(CObjectClass *record);
};

// Fills the class registry (once per process) and registers the probe types.
void ensureProbeTypes();

// Queues copies of posted maps; pump delivers them on the calling thread the way the user-interface bridge
// does: the listener is found by full name from the bridge's object and runs the named event only while its
// listener id still matches.
class CQueueBridge : public CObjectEventBridge {
public:
    CError *post(const CAttrMap &params) override;

    // Delivers everything queued so far; returns the handlers' errors' first entries.
    std::vector<std::string> pump(CObject *bridgeObject);
    // The queued copies, as texts.
    std::vector<std::string> queued() const;
    size_t queuedCount() const;
    // The next post fails with this error (then posts succeed again).
    void failNextPost();
    // Posts fail from the count-th post on (0: never).
    void failFrom(int count) { m_failFrom = count; }

    ~CQueueBridge() override;

private:
    mutable std::mutex m_lock;
    std::vector<CAttrMap *> m_queue;
    bool m_failNext = false;
    int m_failFrom = 0;
    int m_posts = 0;
};

} // namespace tarn::test
