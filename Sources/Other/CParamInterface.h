#pragma once
// The two ends of the channel between the engine side of a plug-in instance and its editors. The base
// connector lives in the engine tree beside the engine-side interface; each editor tree has a client
// connector beside its editor-side interface. Messages from an editor run on the engine side at once, on the
// sending thread; messages from the engine are queued at each addressed client connector and run on the
// editor's thread through its event "process-base-data".
//
// Locks, outer first: the base connector's lock and the base's message lock around one client message; the
// base's interface lock and the family locks inside the handlers; a base connector's client-map lock around
// one delivery; a client connector's queue lock only around an append or the taking of the queue. On the
// editor side a client connector's main lock, then the client's lock, while queued messages run.
#include "Core/CArray.h"
#include "Core/CMemoryBlock.h"
#include "Core/CObject.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CParamInterfaceBase;
class CParamInterfaceClient;

// Engine side.
class CParamInterfaceBaseConnector : public CObject {
public:
    // The client id that addresses every connected editor.
    static constexpr int32_t kAllClients = -1;

    CParamInterfaceBaseConnector();

    // The engine-side interface that runs client messages (null to clear).
    void setBaseObject(CParamInterfaceBase *base);
    CParamInterfaceBase *getBaseObject();

    // Delivers one message to one client, or to every client for kAllClients; the block may be left empty.
    virtual void sendBaseData(int32_t clientId, CMemoryBlock &block) = 0;
    // Runs one client message on the base object, under the connector lock and the base's message lock.
    virtual CError *processClientData(const CMemoryBlock &block);

    CCriticalSection connectorLock{4000};

private:
    CParamInterfaceBase *m_baseObject = nullptr;
};

// Editor side.
class CParamInterfaceClientConnector : public CObject {
public:
    CParamInterfaceClientConnector();
    // Frees the queue with every message that has not run.
    ~CParamInterfaceClientConnector() override;

    // Subscribes the connector to its own "process-base-data-proxy" with the handler "process-base-data".
    CError *init() override;

    // Runs one message on the engine side at once; true when it ran without error.
    virtual bool sendClientData(CMemoryBlock &block) = 0;
    // The handler of "process-base-data": runs every queued message on the client object.
    virtual CError *onProcessBaseData();

    // Takes the block's bytes into the queue and announces them (the block is left empty).
    void queueBaseData(CMemoryBlock &block);

    // Under the main lock: the editor-side interface that receives engine messages (null to clear).
    void setClientObject(CParamInterfaceClient *client);
    CParamInterfaceClient *getClientObject();
    int32_t getClientId() const { return m_clientId; }
    // Messages queued and not yet run.
    int32_t queuedCount();

    static void buildAttrTable(CObjectClass *record);

    CCriticalSection mainLock{4000};

protected:
    int32_t m_clientId = 0;

private:
    using Queue = COwningArray<CMemoryBlock, 4 * sizeof(void *)>;

    CParamInterfaceClient *m_clientObject = nullptr;
    CCriticalSection m_queueLock{4000};
    Queue *m_queue = nullptr;
};

} // namespace tarn
