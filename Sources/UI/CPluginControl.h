#pragma once
// Registry type "ui:plugin-control": the editor's handle on the engine registry named by "param-registry"
// (through the interface client named by "interface-client"). "on-ab" swaps the current state with the A/B
// state, "on-copy" copies the current state into it, "on-reset" resets to the registry's default preset.
//
// The registry's default preset follows the product store's item "default-preset": it is read at init and
// again on every write of the item in the process, and pushed to the engine whenever one was read. The item
// lives in the product store whatever store the user banks use. Nothing is sent while not listening.
//
// Editor thread only, except the bridge, which posts from the writing thread.
#include "Audio/CAudioPreset.h"
#include "Core/CObject.h"
#include "Core/CTarget.h"
#include "Other/CParamInterfaceListeners.h"
#include "UI/CPluginControlDefPresetBridge.h"

namespace tarn {

class CAudioInterfaceClient;

class CPluginControl : public CObject, public CParamInterfaceRegistryListener {
public:
    using CObject::operator new;
    using CObject::operator delete;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
    ~CPluginControl() override;

    // Reads the stored default and starts listening to the registry (which pushes it).
    CError *init() override;
    // Subscribes to the stored default.
    CError *initChilds() override;
    // Leaves the store, then the registry.
    void deinit() override;

    virtual CError *onAB();
    virtual CError *onCopy();
    virtual CError *onReset();
    virtual CError *onDefaultPresetUpdate();

    void onRegistryListen() override;

    int32_t registryListenerId() const { return m_registryListenerId; }
    bool hasDefaultPreset() const { return m_hasDefaultPreset; }
    const CAudioPreset &defaultPreset() const { return m_defaultPreset; }

private:
    CPluginControl();

    // Takes the stored item when it parses; a missing or damaged item keeps what is held.
    void readDefaultPreset();
    void pushDefaultPreset();

    CTarget<CAudioInterfaceClient *> m_interfaceClientLink;
    int32_t m_registryListenerId = -1;
    CAudioPreset m_defaultPreset;
    bool m_hasDefaultPreset = false;
    CPluginControlDefPresetBridge m_defaultPresetBridge;
};

} // namespace tarn
