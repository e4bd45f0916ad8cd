#pragma once
// The in-process pair of connectors: the base connector keeps its clients by id, each client connector keeps
// its base connector. Client ids count from 0 and are never reused.
#include "Core/CTreeMap.h"
#include "Other/CParamInterface.h"

namespace tarn {

class CParamInterfaceClientConnectorUni;

// "other:param-interface-base-connector-uni"
class CParamInterfaceBaseConnectorUni : public CParamInterfaceBaseConnector {
public:
    // The client ids that fit the upper 16 bits of a listener id.
    static constexpr int32_t kMaxClientId = 0x7FFF;

    CParamInterfaceBaseConnectorUni();
    // The base connector goes before clients that are still registered: they are told to forget it.
    ~CParamInterfaceBaseConnectorUni() override;

    void sendBaseData(int32_t clientId, CMemoryBlock &block) override;

    // Enters a client and returns its new id; -1 when the ids are used up (the client stays unregistered).
    int32_t registerClient(CParamInterfaceClientConnectorUni *client);
    void unregisterClient(int32_t clientId);
    int32_t clientCount();

    static CObject *create(CObjectClass *record);

private:
    CCriticalSection m_clientMapLock{4000};
    int32_t m_lastClientId = -1;
    CTreeMap<int32_t, CParamInterfaceClientConnectorUni *> m_clients;
};

// "other:param-interface-client-connector-uni"; attribute "base-connector", the base connector's path from
// the engine root that the root's "BaseConnectorRootPtr" leads to (from the connector's own root without it).
class CParamInterfaceClientConnectorUni : public CParamInterfaceClientConnector {
public:
    CParamInterfaceClientConnectorUni();
    // Unregisters a connector that is destroyed without its detach.
    ~CParamInterfaceClientConnectorUni() override;

    // Finds the base connector and registers with it.
    CError *init() override;
    // Unregisters, then leaves the parent.
    void detachFromParent() override;
    bool sendClientData(CMemoryBlock &block) override;

    CParamInterfaceBaseConnectorUni *getBaseConnector() const { return m_baseConnector; }
    // The base connector is going: nothing more is sent to it.
    void forgetBaseConnector() { m_baseConnector = nullptr; }

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

private:
    void unregister();

    CParamInterfaceBaseConnectorUni *m_baseConnector = nullptr;
};

} // namespace tarn
