#pragma once
// An editor's end of the channel to the engine of its plug-in instance: it hands out the ids of its
// listeners and undo steps (its client id in the upper 16 bits, 1 + a running count of the kind below),
// sends the editor's requests and runs the engine's answers on the editor's thread.
//
// Ids of one kind count 1 to 0xFFFF within the client's range and then start again at 1, skipping the ids
// still held; a client whose ids of one kind are all held gets -1 and sends nothing.
#include "Core/CMemoryReader.h"
#include "Core/CObject.h"
#include "Core/CStringList.h"
#include "Core/CTreeMap.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CAudioPreset;
class CInterfaceMessage;
class CParamInterfaceClientConnector;
class CParamInterfaceParamListener;
class CParamInterfaceRegistryListener;
struct CAudioParamChange;

class CParamInterfaceClient : public CObject {
public:
    struct CParamEntry {
        CString name;
        CParamInterfaceParamListener *listener = nullptr;
    };
    struct CRegistryEntry {
        CString name;
        CParamInterfaceRegistryListener *listener = nullptr;
    };
    // The highest running part of an id.
    static constexpr int32_t kIdsPerClient = 0xFFFF;

    CParamInterfaceClient();

    // Attaches to the connector ("client-connector") and asks for the undo history.
    CError *init() override;
    // Unlistens every parameter and registry, submits the undo steps it left open (which ends their host
    // edits) and detaches from the connector.
    void deinit() override;

    // --- handlers of the engine's messages ---
    virtual CError *onUpdateUndoHistory();
    virtual CError *onUpdateParamInfo();
    virtual CError *onUpdateParam();
    virtual CError *onUpdateRegistry();
    virtual CError *onRegistryData();

    // --- parameters ---
    int32_t listenParam(const CString &name, CParamInterfaceParamListener *listener);
    void unlistenParam(int32_t listenerId);
    void changeParam(int32_t listenerId, const CAudioParamChange &change, int32_t undoId);
    void resetParam(int32_t listenerId, int32_t group, int32_t element, int32_t undoId, bool firstDefault);

    // --- undo ---
    int32_t createUndoData(const CString &label, bool mergeable, uint32_t mergeKey);
    void removeUndoData(int32_t undoId);
    void submitUndoData(int32_t undoId, const CString &label);
    void setUndoHistoryPos(int32_t position);
    const CStringList &getUndoHistoryNames() const { return m_historyNames; }
    int32_t getUndoHistoryPos() const { return m_historyPos; }

    // --- registries, programs and presets ---
    void listenRegistry(const CString &name, CParamInterfaceRegistryListener *listener, int32_t *listenerId);
    void unlistenRegistry(int32_t listenerId);
    void sendUnlistenRegistry(int32_t listenerId);
    void setCurrentProgram(int32_t listenerId, int32_t index);
    void renamePreset(int32_t listenerId, int32_t index, const CString &name);
    void activateFactoryPreset(int32_t listenerId, int32_t index);
    // The only sender that reports: true when the engine took the preset.
    bool activatePreset(int32_t listenerId, const CAudioPreset &preset, int32_t group);
    void requestPreset(int32_t listenerId, uint32_t requestTag, bool factory, int32_t index, int32_t group);
    void requestBank(int32_t listenerId, uint32_t requestTag, bool factory);
    void setDefaultPreset(int32_t listenerId, const CAudioPreset &preset);
    void activateDefaultPreset(int32_t listenerId);
    void exchangeShadowPreset(int32_t listenerId);
    void updateShadowPreset(int32_t listenerId);

    int32_t getClientId() const { return m_clientId; }
    CParamInterfaceClientConnector *getConnector() const { return m_connector; }
    int32_t paramListenerCount() const { return m_paramListeners.count(); }
    int32_t registryListenerCount() const { return m_registryListeners.count(); }
    int32_t openUndoDataCount() const { return m_openUndoData.count(); }

    // Hands a finished message to the connector; false without a connector or when the engine failed it.
    bool send(CInterfaceMessage &message);
    // A message whose only field is one 32-bit value; as send.
    bool sendInt(const char *name, int32_t value);

    static void buildAttrTable(CObjectClass *record);

    CCriticalSection clientLock{4000};
    CMemoryReader messageReader;

protected:
    // A list written by CInterfaceMessage::writeStrings, appended to names; a count the bytes left cannot hold
    // fails before anything is added.
    CError *readNames(CStringList &names);
    // The next id of a kind: the client's range, 1 + count, wrapping within it past the ids in use.
    template <class Map>
    int32_t allocateId(int32_t &count, const Map &inUse) const;
    // Forgets the connector (its client object cleared) at deinit.
    void detachFromConnector();

private:
    int32_t m_clientId = 0;
    CParamInterfaceClientConnector *m_connector = nullptr;
    CStringList m_historyNames;
    int32_t m_historyPos = 0;
    int32_t m_undoDataCount = 0;
    int32_t m_paramListenerCount = 0;
    CTreeMap<int32_t, CParamEntry> m_paramListeners;
    int32_t m_registryListenerCount = 0;
    CTreeMap<int32_t, CRegistryEntry> m_registryListeners;
    // The undo steps this editor opened and has neither submitted nor removed.
    CTreeMap<int32_t> m_openUndoData;
};

template <class Map>
int32_t CParamInterfaceClient::allocateId(int32_t &count, const Map &inUse) const {
    for (int32_t tries = 0; tries < kIdsPerClient; ++tries) {
        const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(m_clientId) << 16) + 1 + count;
        count = count + 1 >= kIdsPerClient ? 0 : count + 1;
        if (inUse.find(id) == nullptr)
            return id;
    }
    return -1;
}

} // namespace tarn
