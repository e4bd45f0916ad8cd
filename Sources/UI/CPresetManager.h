#pragma once
// Registry type "ui:preset-manager": the draggable preset manager window. Its bank list shows "Session Bank"
// (the host's programs), "Factory ROM" (the registry's factory bank) and the user banks; its preset list the
// presets of the selected bank. The user banks live in the settings item "store-name" (type "alst") and are
// written there on every change; every window and quick preset list of the process connected to the item
// rereads it. Presets of the engine are asked for with "request-preset" and "request-bank" and arrive later
// through the registry-listener face. Preset and bank files are one compressed block each ("aprs", "abnk").
//
// The window never touches a parameter itself: it sends messages through its interface client. A user bank
// store that does not read completely never costs banks: nothing is replaced by a damaged read (start-up
// takes the banks before the damage), and the damaged file is copied aside (item name + ".damaged") before
// the first write replaces it.
//
// Editor thread only, except the bridge, which posts from the writing thread.
#include "Audio/CAudioPresetBank.h"
#include "Core/CArray.h"
#include "Core/CStringList.h"
#include "Core/CTarget.h"
#include "Core/CTreeMap.h"
#include "Other/CParamInterfaceListeners.h"
#include "UI/CPresetManagerListBridge.h"
#include "UI/Controls/CWinDrag.h"

namespace tarn {

class CApplicationData;
class CAudioInterfaceClient;
class CParamGroupSelector;
class CTextView;
class CValueList;

class CPresetManager : public CWinDrag, public CParamInterfaceRegistryListener {
public:
    using CObject::operator new;
    using CObject::operator delete;

    // A request sent to the engine whose answer has not arrived.
    struct PresetRequest {
        int32_t requestId = -1;
        bool isPresetFile = false; // the answered preset goes to the preset file filePath
        bool isBankFile = false;   // the answered bank goes to the bank file filePath
        bool isToUserBank = false; // the answered preset goes into user bank bankIndex
        bool isInsert = false;     // with isToUserBank: before the selected preset
        bool isReplace = false;    // with isToUserBank: over the selected preset, keeping its name
        bool isDefault = false;    // the answered preset becomes the stored default preset
        CString filePath;
        int32_t bankIndex = -1;
    };

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
    ~CPresetManager() override;

    CError *init() override;
    // Finds the lists and buttons, listens to the registry, subscribes to the store and fills the lists.
    CError *initChilds() override;
    // Leaves the store, then the registry.
    void deinit() override;

    // Events, in table order.
    virtual CError *onBankAdd(CAttrMap &params);
    virtual CError *onBankCanRename();
    virtual CError *onBankDelete();
    virtual CError *onBankLoad();
    virtual CError *onBankRename();
    virtual CError *onBankSave();
    virtual CError *onPerformBankLoad(CAttrMap &params);
    virtual CError *onPerformBankSave(CAttrMap &params);
    virtual CError *onPerformPresetLoad(CAttrMap &params);
    virtual CError *onPerformPresetSave(CAttrMap &params);
    virtual CError *onPresetActivate();
    virtual CError *onPresetAdd(CAttrMap &params);
    virtual CError *onPresetCanRename();
    virtual CError *onPresetDelete();
    virtual CError *onPresetLoad();
    virtual CError *onPresetRename();
    virtual CError *onPresetReplace();
    virtual CError *onPresetSave();
    virtual CError *onPresetSetDefault();
    virtual CError *onPresetUpdate();
    virtual CError *onSharedBanksUpdate();

    void onRegistryListen() override {}
    void onRegistryUpdate(bool factory, const CString &registryId, const CStringList &names, int32_t current) override;
    void onPresetData(uint32_t requestTag, const CAudioPreset &preset) override;
    void onBankData(uint32_t requestTag, const CAudioPresetBank &bank) override;

    // Writes the user banks to the store; an empty "store-name" writes nothing.
    CError *writeBankStore();
    // Reads the user banks from the store (force: from disk again). A missing or empty item changes nothing;
    // an item that does not read completely keeps the banks shown (with force: takes the banks before the
    // damage) and is kept aside before the next write.
    CError *readBankStore(bool forceReread);
    // Write the file as one compressed block, through a temporary file beside it; a failure (for a bank, one
    // to serialise it whole as well) runs "error-preset-save" or "error-bank-save" and leaves a former file
    // as it was.
    CError *writePresetFile(const CString &path, const CMemoryBlock &bytes);
    CError *writeBankFile(const CString &path, const CAudioPresetBank &bank);

    // The file name a save dialog proposes for a list text: "filename-prefix" and the text, with the
    // characters no file name may hold (':' and control characters included) as blanks.
    CString proposedFileName(const CString &text) const;

    int32_t registryListenerId() const { return m_registryListenerId; }
    const CString &registryId() const { return m_registryId; }
    const COwningArray<CAudioPresetBank> &userBanks() const { return m_userBanks; }
    int32_t pendingRequestCount() const { return m_pendingRequests.count(); }
    CTextView *bankList() const { return m_bankList; }
    CTextView *presetList() const { return m_presetList; }

private:
    // The bank list's paragraphs: the host's programs, the factory bank, then the user banks.
    static constexpr int32_t kSessionBank = 0;
    static constexpr int32_t kFactoryBank = 1;
    static constexpr int32_t kFirstUserBank = 2;

    CPresetManager();

    CApplicationData *bankStore() const;
    // The text source of a list view, or null.
    static CValueList *valueListOf(CTextView *list);
    // The selected bank paragraph; 2 (user bank 0) without a bank list.
    int32_t selectedBank() const;
    int32_t selectedPreset() const;
    // The user bank of that index, or null.
    CAudioPresetBank *userBank(int32_t index) const;
    // The selected user bank (user bank 0 without a bank list), or null for another selection.
    CAudioPresetBank *selectedUserBank() const;
    // Preset list texts of a user bank, marking those the set-up cannot run.
    void userBankPresetTexts(int32_t index, CStringList &texts) const;
    // The interface client while the window listens to a registry, else null.
    CAudioInterfaceClient *listeningClient();
    int32_t groupIndex();
    int32_t newRequest(const PresetRequest &request);
    // Takes the pending request an answer of the engine carries the tag of; false for an unknown tag.
    bool takeRequest(uint32_t requestTag, PresetRequest &request);
    // Asks the engine for its current state as a preset for the selected user bank ("preset-add" and
    // "preset-replace"); nothing unless listening, a user bank is selected and the registry has reported.
    CError *requestToUserBank(PresetRequest request);
    // Writes the preset's stream as the stored default preset.
    void storeDefaultPreset(const CMemoryBlock &bytes);
    // Selects the paragraph without an event and keeps it in view through the next second.
    void selectAndReveal(CTextView *list, int32_t paragraph);
    // Runs the view commands of an error event of the window.
    CError *showError(const char *eventName);
    CError *startDialog(int32_t mode, const char *extension, const char *description, const CString &fileName,
                        const char *eventName, const char *folderItem);
    // Copies a damaged user file of the store aside, unless it has been mended since.
    void keepDamagedStore(CApplicationData *store);

    CTreeMap<int32_t, PresetRequest> m_pendingRequests;
    CTextView *m_bankList = nullptr;
    CView *m_bankAddButton = nullptr;
    CView *m_bankDeleteButton = nullptr;
    CView *m_bankLoadButton = nullptr;
    CView *m_bankSaveButton = nullptr;
    CView *m_presetAddButton = nullptr;
    CView *m_presetDeleteButton = nullptr;
    CView *m_presetReplaceButton = nullptr;
    CView *m_presetLoadButton = nullptr;
    CView *m_presetSaveButton = nullptr;
    CView *m_presetActivateButton = nullptr;
    CView *m_presetSetDefaultButton = nullptr;
    int32_t m_registryListenerId = -1;
    int32_t m_currentProgram = -1;
    CStringList m_factoryPresetNames;
    CTarget<CAudioInterfaceClient *> m_interfaceClient;
    bool m_isCheckRoutingCompatibility = false;
    bool m_isGlobalData = false;
    bool m_isMidSide = false;
    bool m_isSidechain = false;
    int32_t m_lastRequestId = -1;
    bool m_editNewBankName = false;
    bool m_editNewPresetName = false;
    CParamGroupSelector *m_groupSelector = nullptr;
    CString m_registryId;
    CTextView *m_presetList = nullptr;
    COwningArray<CAudioPresetBank> m_userBanks;
    // The item the bridge is subscribed to: the store keys the subscription by this string's address.
    CString m_storeName;
    // Set when a read found the store damaged: the next write keeps the damaged file first.
    bool m_isStoreDamaged = false;
    CPresetManagerListBridge m_listBridge;
    CStringList m_sessionProgramNames;
};

} // namespace tarn
