#pragma once
// Registry type "ui:dynlist-presets": the quick preset list. With "is-show-banks" list 0 lists the banks
// ("Session Bank", "Factory ROM", then the stored user banks) and item i opens list i + 1: list 1 the
// session's programs and list 2 the factory presets (both as the engine reports them through the interface
// client), list 3 + k the presets of user bank k. Without it list 0 is the first user bank. The user banks
// are the stored item named by "store-name", read again whenever it is written. A choice ("activate-preset"
// with "list-id" and "index") becomes a request to the engine.
#include "Core/CArray.h"
#include "Core/CTarget.h"
#include "Other/CParamInterfaceListeners.h"
#include "UI/CDynListObject.h"
#include "UI/CDynListPresetsListBridge.h"

namespace tarn {

class CAudioInterfaceClient;
class CAudioPresetBank;
class CApplicationData;

class CDynListPresets : public CDynListObject, public CParamInterfaceRegistryListener {
public:
    using CObject::operator new;
    using CObject::operator delete;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
    ~CDynListPresets() override;

    CError *init() override;
    // Listens to the engine's registry, subscribes to the stored banks and reads them once.
    CError *initChilds() override;
    // Leaves the store and the registry before the object goes.
    void deinit() override;

    virtual CError *onActivatePreset(CAttrMap &params);
    virtual CError *onSharedBanksUpdate();

    // Reads the user banks from the store; reload reads the item from disk again. A missing item changes
    // nothing; a bank record that does not read is dropped with the ones after it.
    CError *loadBanks(bool reload);

    int32_t getActiveItem(int32_t listId) override;
    int32_t getChildListId(int32_t listId, int32_t index) override;
    void fillList(int32_t listId, CStringList &texts) override;

    void onRegistryListen() override {}
    void onRegistryUpdate(bool factory, const CString &registryId, const CStringList &names, int32_t current) override;

    int32_t registryListenerId() const { return m_registryListenerId; }
    int32_t currentProgram() const { return m_currentProgram; }
    const COwningArray<CAudioPresetBank> &userBanks() const { return m_userBanks; }

private:
    CDynListPresets();

    CApplicationData *store() const;
    // The presets of a bank as the list shows them, marking those the routing cannot use.
    void fillBank(int32_t listId, const CAudioPresetBank &bank, CStringList &texts);
    // The visible parts of full preset names.
    static void fillNames(const CStringList &names, CStringList &texts);

    int32_t m_registryListenerId = -1;
    int32_t m_currentProgram = -1;
    CStringList m_factoryPresetNames;
    CTarget<CAudioInterfaceClient *> m_interfaceClientLink;
    bool m_isCheckRoutingCompatibility = false;
    bool m_isGlobalData = false;
    bool m_isMidSide = false;
    bool m_isSidechain = false;
    bool m_isShowBanks = false;
    CStringList m_sessionProgramNames;
    COwningArray<CAudioPresetBank> m_userBanks;
    // The item the bridge is subscribed to: the store keys the subscription by this string's address.
    CString m_storeName;
    CDynListPresetsListBridge m_banksBridge;
};

} // namespace tarn
