#pragma once
// The engine's end of the editor channel, one per plug-in instance and the instance's undo owner: it runs the
// messages of every editor (parameters, undo steps, registries, programs, presets, banks, A/B and the default
// preset) and sends each editor what it listens to.
//
// Ids: an editor's listener and undo-step ids carry its client id in their upper 16 bits; answers go to that
// client. Locks: the base connector's lock and the message lock around each client message; the interface
// lock (the undo owner's) guards the undo history and the three tables; the family locks come inside it.
// Registry notifications never take the interface lock, so a registry's lock may be held around it.
#include "Audio/CAudioParamUndo.h"
#include "Core/CBridge.h"
#include "Core/CMemoryReader.h"
#include "Core/COwnedBridge.h"
#include "Core/CTreeMap.h"

#include <atomic>
#include <cstdint>

namespace tarn {

class CAudioParam;
class CAudioParamInfo;
class CAudioParamRegistry;
class CAudioParamUndoData;
class CInterfaceMessage;
class CParamInterfaceBaseConnector;
struct CAudioParamChange;

class CParamInterfaceBase : public CAudioParamUndo {
public:
    // Forwards one parameter's changes to one listener id.
    class CParamListener : public COwnedBridge<CParamInterfaceBase> {
    public:
        void onNotify(const CBridgeNotification *record) override;
        CAudioParam *param = nullptr;
        int32_t listenerId = 0;
    };
    // Forwards one registry's program list to one listener id while it is live.
    class CRegistryListener : public COwnedBridge<CParamInterfaceBase> {
    public:
        void onNotify(const CBridgeNotification *record) override;
        CAudioParamRegistry *registry = nullptr;
        int32_t listenerId = 0;
        // Cleared before the listener leaves its registry; a notification on another thread reads only this.
        std::atomic<bool> live{false};
    };

    CParamInterfaceBase();
    // Frees the open undo steps and the listeners.
    ~CParamInterfaceBase() override;

    // The undo owner's init, then the connector ("base-connector") and the collector ("param-collector").
    CError *init() override;
    // Ends the host edits of every open undo step, disconnects every listener and leaves the connector.
    void deinit() override;
    // Sends "update-undo-history" to every editor.
    void onHistoryChanged() override;

    // An editor's gesture on one element begins and ends; nothing here.
    virtual void beginParamEdit(CAudioParam *param, int32_t group, int32_t element);
    virtual void endParamEdit(CAudioParam *param, int32_t group, int32_t element);

    // --- message handlers (read from the message reader) ---
    virtual CError *onCreateUndoData();
    virtual CError *onRemoveUndoData();
    virtual CError *onSubmitUndoData();
    virtual CError *onRequestUndoHistory();
    virtual CError *onSetUndoHistoryPos();
    virtual CError *onListenParam();
    virtual CError *onUnlistenParam();
    virtual CError *onChangeParam();
    virtual CError *onResetParam();
    virtual CError *onListenRegistry();
    virtual CError *onUnlistenRegistry();
    virtual CError *onSetCurrentProgram();
    virtual CError *onRenamePreset();
    virtual CError *onActivateFactoryPreset();
    virtual CError *onActivatePreset();
    virtual CError *onRequestPreset();
    virtual CError *onRequestBank();
    virtual CError *onSetDefaultPreset();
    virtual CError *onActivateDefaultPreset();
    virtual CError *onExchangeShadowPreset();
    virtual CError *onUpdateShadowPreset();

    // --- senders ---
    void sendParamInfo(int32_t listenerId, const CAudioParamInfo &info, const CAudioParamChange *change);
    void sendParamValue(int32_t listenerId, const CAudioParamChange &change);
    void sendUndoHistory(int32_t clientId);
    // One "update-registry" for a listener of the table (nothing for another id, or for the factory list of
    // a registry that is not a master).
    void sendUpdateRegistry(int32_t listenerId, bool factory);
    // Hands a finished message to the connector for a client (kAllClients: every client).
    void send(int32_t clientId, CInterfaceMessage &message);

    // The registry of a registry listener id: "No param registry object '%1' found." without one.
    CError *getRegistry(int32_t listenerId, CAudioParamRegistry **registry);
    // endParamEdit for every element an undo step marked as edited.
    void endParamEdits(CAudioParamUndoData &record);

    CParamInterfaceBaseConnector *getConnector() const { return m_connector; }
    // Registers this interface as its connector's base object (null: unregisters).
    void attachToConnector(bool attach);

    // The client an id answers to.
    static int32_t clientOf(int32_t id) { return id >> 16; }

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CCriticalSection messageLock{4000};
    CMemoryReader messageReader;

    // Read under the interface lock.
    int32_t openUndoDataCount() const { return m_undoData.count(); }
    int32_t paramListenerCount() const { return m_paramListeners.count(); }
    int32_t registryListenerCount() const { return m_registryListeners.count(); }

protected:
    // Reads a listener id and finds its registry (the opening of the program and preset handlers).
    CError *openRegistry(int32_t line, CAudioParamRegistry **registry, int32_t *listenerId = nullptr);
    // openRegistry, then one of the registry's operations that take nothing more from the message.
    CError *runOnRegistry(int32_t line, void (CAudioParamRegistry::*action)());
    void sendRegistryNames(CRegistryListener &listener, bool factory);

private:
    CParamInterfaceBaseConnector *m_connector = nullptr;
    COwningTreeMap<int32_t, CAudioParamUndoData> m_undoData;
    CTreeMap<int32_t, CParamListener> m_paramListeners;
    CTreeMap<int32_t, CRegistryListener> m_registryListeners;
};

} // namespace tarn
