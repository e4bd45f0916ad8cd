// The preset manager's commands on banks and presets. A change to the user banks is made here and written to
// the store; the store's notification refreshes every connected window, this one included.
#include "UI/CPresetManager.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioParamRegistry.h"
#include "Core/CApplicationData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/EventParams.h"
#include "Core/PassOn.h"
#include "UI/CTextView.h"

#include <cstdlib>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CPresetManager";

} // namespace

// Without a bank list no bank is added; the new bank is named by "defbankname".
CError *CPresetManager::onBankAdd(CAttrMap &params) {
    if (m_bankList == nullptr)
        return nullptr;
    auto *bank = new CAudioPresetBank(getAttrString("defbankname"));
    if (bank == nullptr)
        std::abort();
    int32_t index = m_userBanks.count();
    if (readParamBool(params, "is-insert")) {
        const int32_t selected = selectedBank();
        // The insert position is the selected user bank, or the first one when the session or
        // factory bank is selected, clamped to the end. Selected paragraph 4 gives index 2;
        // paragraph 0 gives 0.
        index = (selected > kFirstUserBank ? selected : kFirstUserBank) - kFirstUserBank;
        if (index > m_userBanks.count())
            index = m_userBanks.count();
    }
    m_userBanks.insert(index, bank);
    logAndRelease(writeBankStore());
    // The paragraph index is the bank index plus the two fixed entries; the name edit box opens on
    // the refresh after the store write.
    selectAndReveal(m_bankList, index + kFirstUserBank);
    m_editNewBankName = true;
    return nullptr;
}

CError *CPresetManager::onBankCanRename() {
    // Only user bank paragraphs can be renamed.
    if (m_bankList == nullptr || selectedBank() < kFirstUserBank)
        return nullptr;
    return withLocation(m_bankList->requestParagraphEditBox(-1, false), kUnit, __LINE__, getFullName());
}

CError *CPresetManager::onBankRename() {
    if (m_bankList == nullptr)
        return nullptr;
    CAudioPresetBank *bank = selectedUserBank();
    if (bank == nullptr)
        return nullptr;
    // The new name is the edited paragraph's text; the store write spreads it to the other
    // windows.
    bank->name = m_bankList->wrapper()->getParagraph(selectedBank()).text;
    logAndRelease(writeBankStore());
    return nullptr;
}

CError *CPresetManager::onBankDelete() {
    if (m_bankList == nullptr || selectedUserBank() == nullptr)
        return nullptr;
    // Removes the bank at the selected paragraph minus the two fixed entries.
    m_userBanks.remove(selectedBank() - kFirstUserBank);
    logAndRelease(writeBankStore());
    return nullptr;
}

CError *CPresetManager::onPresetActivate() {
    CAudioInterfaceClient *client = listeningClient();
    if (client == nullptr)
        return nullptr;
    const int32_t bank = selectedBank();
    const int32_t preset = selectedPreset();
    // A session preset is the host program of that index, a factory one the factory preset of that
    // index; a user preset is sent whole, with the current parameter group.
    if (bank == kSessionBank) {
        client->setCurrentProgram(m_registryListenerId, preset);
    } else if (bank == kFactoryBank) {
        client->activateFactoryPreset(m_registryListenerId, preset);
    } else if (const CAudioPresetBank *user = selectedUserBank()) {
        // The engine tells whether it took the preset; an incompatible one is its business.
        if (const CAudioPreset *chosen = user->at(preset))
            client->activatePreset(m_registryListenerId, *chosen, groupIndex());
    }
    return nullptr;
}

CError *CPresetManager::onPresetAdd(CAttrMap &params) {
    PresetRequest request;
    // Only "is-insert" is read; without it the answered preset is appended.
    request.isInsert = readParamBool(params, "is-insert");
    return withLocation(requestToUserBank(request), kUnit, __LINE__, getFullName());
}

CError *CPresetManager::onPresetReplace() {
    PresetRequest request;
    request.isReplace = true;
    return withLocation(requestToUserBank(request), kUnit, __LINE__, getFullName());
}

CError *CPresetManager::requestToUserBank(PresetRequest request) {
    CAudioInterfaceClient *client = listeningClient();
    // The session and factory banks take no stored presets, and without a registry id a new preset
    // name cannot be built.
    if (client == nullptr || selectedBank() < kFirstUserBank || m_registryId.isEmpty())
        return nullptr;
    // Without a bank list there may be no bank yet: the answer goes into a new unnamed one.
    if (m_userBanks.isEmpty())
        m_userBanks.appendNew();
    request.isToUserBank = true;
    // The bank is taken when the request is sent; onPresetData looks it up again by index when the
    // answer arrives.
    request.bankIndex = selectedBank() - kFirstUserBank;
    if (userBank(request.bankIndex) == nullptr)
        return nullptr;
    const int32_t id = newRequest(request);
    // The id is the answer's tag. false and -1 ask for the engine's current state, not a factory
    // or indexed preset.
    client->requestPreset(m_registryListenerId, static_cast<uint32_t>(id), false, -1, groupIndex());
    return nullptr;
}

CError *CPresetManager::onPresetCanRename() {
    // Factory presets cannot be renamed; without a bank list the list shows user bank 0, so
    // renaming is allowed.
    if (m_bankList != nullptr && selectedBank() == kFactoryBank)
        return nullptr;
    return withLocation(m_presetList->requestParagraphEditBox(-1, false), kUnit, __LINE__, getFullName());
}

CError *CPresetManager::onPresetRename() {
    const int32_t preset = selectedPreset();
    if (preset < 0)
        return nullptr;
    const CString text = m_presetList->wrapper()->getParagraph(preset).text;
    const int32_t bank = selectedBank();
    // A session program is renamed in the host, through the client, while listening; nothing is
    // stored here.
    if (bank == kSessionBank) {
        if (m_registryListenerId != -1)
            if (CAudioInterfaceClient *client = m_interfaceClient.find())
                client->renamePreset(m_registryListenerId, preset, text);
        return nullptr;
    }
    CAudioPresetBank *user = selectedUserBank();
    CAudioPreset *renamed = user != nullptr ? user->at(preset) : nullptr;
    if (renamed == nullptr)
        return nullptr;
    CString prefix, visible;
    splitPresetName(renamed->name, prefix, visible);
    // The prefix is kept and only the visible part is replaced: prefix "P" and text "Lead" give
    // "P:Lead". With the factory bank selected, user is null and nothing changes.
    renamed->name = prefix + CString(":") + text;
    logAndRelease(writeBankStore());
    return nullptr;
}

CError *CPresetManager::onPresetDelete() {
    CAudioPresetBank *bank = selectedUserBank();
    const int32_t preset = selectedPreset();
    // Both the user bank and a preset at the selected index are checked before anything is
    // removed.
    if (bank == nullptr || bank->at(preset) == nullptr)
        return nullptr;
    bank->presets.remove(preset);
    logAndRelease(writeBankStore());
    return nullptr;
}

CError *CPresetManager::onPresetSetDefault() {
    const int32_t preset = selectedPreset();
    if (preset < 0)
        return nullptr;
    const int32_t bank = selectedBank();
    // For the session and factory banks the engine is asked for the preset; its answer reaches
    // storeDefaultPreset through onPresetData with isDefault.
    if (bank < kFirstUserBank) {
        CAudioInterfaceClient *client = listeningClient();
        if (client == nullptr)
            return nullptr;
        PresetRequest request;
        request.isDefault = true;
        const int32_t id = newRequest(request);
        client->requestPreset(m_registryListenerId, static_cast<uint32_t>(id), bank == kFactoryBank, preset, -1);
        return nullptr;
    }
    const CAudioPresetBank *user = selectedUserBank();
    const CAudioPreset *chosen = user != nullptr ? user->at(preset) : nullptr;
    if (chosen == nullptr)
        return nullptr;
    CMemoryWriteBuffer buffer;
    // A user preset is serialised here directly, without a round trip to the engine.
    TARN_PASS_ON(chosen->save(buffer));
    CMemoryBlock bytes;
    buffer.getContents(bytes, false);
    storeDefaultPreset(bytes);
    return nullptr;
}

// Without a local data object nothing is written, and no error is returned.
void CPresetManager::storeDefaultPreset(const CMemoryBlock &bytes) {
    // The product store, whichever store the banks use: the engine and the plug-in control read it there.
    if (CLocalData *store = CLocalData::get())
        store->write(CString(CAudioParamRegistry::kDefaultPresetItem), bytes, this, CApplicationData::kTypePreset);
}

} // namespace tarn
