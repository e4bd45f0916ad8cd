// The preset manager's preset and bank files. A command opens the file dialog and returns; the dialog's
// result comes back as a notification of this window ("on-bank-load" ...) that runs the perform event. A
// picked file is outside input: it is read through the bounded block reader and the checked streams, so a
// damaged or hostile file is refused with the load message before anything large is allocated.
#include "UI/CPresetManager.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/CApplicationData.h"
#include "Core/CFileWriter.h"
#include "Core/CMemoryWriteBuffer.h"
#include "UI/CFileDialog.h"
#include "UI/CTextView.h"

namespace tarn {

namespace {

// Unit name that each withLocation call in this file attaches, together with the line and the
// window's full name, to errors it logs or returns.
const char *const kUnit = "Sources/UI/CPresetManager";

// "path" followed by "filename" of a dialog result.
CString chosenPath(CAttrMap &params) {
    // The two texts are joined as given, with no separator added between the folder and the file
    // name.
    return params.findOrInsert("path")->value.getText() + params.findOrInsert("filename")->value.getText();
}

// Every perform handler below returns nullptr at once when this is false, so a dialog result
// without a file name changes nothing and shows no message.
bool hasFileName(CAttrMap &params) { return !params.findOrInsert("filename")->value.getText().isEmpty(); }

} // namespace

CString CPresetManager::proposedFileName(const CString &text) const {
    CString name = getAttrString("filename-prefix") + text;
    // A ':' would name a stream or a drive-relative path; control characters no file name holds.
    for (int32_t i = 0; i < name.length(); ++i) {
        // Each such character is replaced by a space rather than removed, so the length and the
        // loop's index stay fixed; prefix "A-" with text "B:1" gives "A-B 1".
        const uint32_t c = name.charAt(i);
        if (c == ':' || c < 0x20 || c == 0x7F)
            name.setCharAt(i, ' ');
    }
    return name;
}

// Only starts the dialog and returns; the file work happens later in the onPerform handler whose
// notification is named by eventName. The request carries one filter, keyed by extension, and
// folderItem is passed through as its folder item name.
CError *CPresetManager::startDialog(int32_t mode, const char *extension, const char *description,
                                    const CString &fileName, const char *eventName, const char *folderItem) {
    CFileDialog::CRequest request;
    request.mode = mode;
    request.fileName = fileName;
    request.filters.findOrInsert(CString(extension))->value = CString(description);
    request.eventName = eventName;
    request.folderItemName = folderItem;
    // A dialog that cannot be created comes back to the command's caller as this error, tagged
    // with this unit and the window's name.
    return withLocation(fileDialog.createDialog(this, request), kUnit, __LINE__, getFullName());
}

CError *CPresetManager::onBankLoad() {
    // Open dialogs propose no file name; save dialogs propose the selected entry's list text after
    // the prefix.
    return startDialog(CFileDialog::kModeOpen, "cbf", "Compressed bank files", CString(), "on-bank-load",
                       "defpath-bank");
}

CError *CPresetManager::onBankSave() {
    // Without a bank list the proposal is the filename prefix alone.
    const CString text = m_bankList != nullptr ? m_bankList->wrapper()->getParagraph(selectedBank()).text : CString();
    return startDialog(CFileDialog::kModeSave, "cbf", "Compressed bank files", proposedFileName(text), "on-bank-save",
                       "defpath-bank");
}

CError *CPresetManager::onPresetLoad() {
    return startDialog(CFileDialog::kModeOpen, "cpf", "Compressed preset files", CString(), "on-preset-load",
                       "defpath-preset");
}

CError *CPresetManager::onPresetSave() {
    const CString text = m_presetList->wrapper()->getParagraph(selectedPreset()).text;
    return startDialog(CFileDialog::kModeSave, "cpf", "Compressed preset files", proposedFileName(text),
                       "on-preset-save", "defpath-preset");
}

CError *CPresetManager::onPerformBankLoad(CAttrMap &params) {
    // below is the user-bank index after which the loaded bank goes. A factory or other non-user
    // row gives -1, so the bank is inserted first; an index past the end is clamped to the last
    // bank. Without a bank list, below starts at 0, but with no user banks the clamp turns it into
    // -1, and the bank lands at index 0.
    int32_t below = m_bankList != nullptr ? selectedBank() - kFirstUserBank : 0;
    if (below < 0)
        below = -1;
    if (below >= m_userBanks.count())
        below = m_userBanks.count() - 1;
    if (!hasFileName(params))
        return nullptr;
    CAudioPresetBank loaded;
    // A file that fails to load is logged with its location, and the user sees "error-bank-load";
    // showError's result is what the handler returns.
    if (CError *error = loaded.loadResource(chosenPath(params))) {
        logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
        return showError("error-bank-load");
    }
    // A bank of another registry is refused whole, even for one foreign preset.
    for (const CAudioPreset *preset : loaded.presets) {
        CString prefix, visible;
        splitPresetName(preset->name, prefix, visible);
        // The first mismatch returns before anything is inserted, so m_userBanks and the stored
        // item stay as they were.
        if (!(prefix == m_registryId))
            return showError("error-bank-load");
    }
    // loaded is a local that dies at return, so its content is copied into a bank allocated here,
    // which m_userBanks then holds.
    auto *bank = new CAudioPresetBank();
    if (bank == nullptr)
        std::abort();
    bank->copyFrom(loaded);
    m_userBanks.insert(below + 1, bank);
    // A failed store write is only logged: the bank stays in the list.
    logAndRelease(writeBankStore());
    if (m_bankList != nullptr)
        selectAndReveal(m_bankList, below + 1 + kFirstUserBank);
    return nullptr;
}

CError *CPresetManager::onPerformBankSave(CAttrMap &params) {
    if (!hasFileName(params))
        return nullptr;
    const int32_t selected = selectedBank();
    // Rows below kFirstUserBank are not in m_userBanks, so no file is written here. The request
    // records the path and the bank-file flag, and its id goes to the client with the bank
    // request. With no listening client, nothing happens and no message is shown.
    if (selected >= 0 && selected < kFirstUserBank) {
        CAudioInterfaceClient *client = listeningClient();
        if (client == nullptr)
            return nullptr;
        PresetRequest request;
        request.isBankFile = true;
        request.filePath = chosenPath(params);
        const int32_t id = newRequest(request);
        client->requestBank(m_registryListenerId, static_cast<uint32_t>(id), selected == kFactoryBank);
        return nullptr;
    }
    // With no user bank selected, nothing is written. writeBankFile shows its own message, so its
    // error is only logged here.
    if (const CAudioPresetBank *bank = selectedUserBank())
        logAndRelease(writeBankFile(chosenPath(params), *bank));
    return nullptr;
}

CError *CPresetManager::onPerformPresetLoad(CAttrMap &params) {
    if (!hasFileName(params))
        return nullptr;
    CAudioPreset loaded;
    if (CError *error = loaded.loadFile(chosenPath(params))) {
        logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
        return showError("error-preset-load");
    }
    CString prefix, visible;
    splitPresetName(loaded.name, prefix, visible);
    if (!(prefix == m_registryId))
        return showError("error-preset-load");

    // Relative to the user banks. Row 0 gives -kFirstUserBank; without a bank list the first user
    // bank is used.
    const int32_t bank = m_bankList != nullptr ? selectedBank() - kFirstUserBank : 0;
    CTextWrapper *presets = m_presetList->wrapper();
    presets->updateLayout();
    int32_t below = selectedPreset();
    // When the list shows its no-items title or has no paragraphs, the selection names no preset,
    // and the new preset goes to position 0.
    if (below < -1 || m_presetList->isNoItemsTitleShown() || presets->paragraphCount() == 0)
        below = -1;
    // Only bank row 0 takes this path. The preset is handed to the client to activate with -1 and
    // is not stored; a false return shows "error-preset-type".
    if (bank == -kFirstUserBank) {
        CAudioInterfaceClient *client = listeningClient();
        if (client == nullptr)
            return nullptr;
        if (!client->activatePreset(m_registryListenerId, loaded, -1))
            return showError("error-preset-type");
        return nullptr;
    }
    CAudioPresetBank *target = userBank(bank);
    // below + 1 must be a valid insert position: in a bank of 3, below 2 appends at 3, while below
    // 3 is refused without a message.
    if (target == nullptr || below >= target->count())
        return nullptr;
    auto *preset = new CAudioPreset();
    if (preset == nullptr)
        std::abort();
    preset->copyFrom(loaded);
    target->presets.insert(below + 1, preset);
    logAndRelease(writeBankStore());
    // below + 1 is the row of the preset just inserted.
    selectAndReveal(m_presetList, below + 1);
    return nullptr;
}

CError *CPresetManager::onPerformPresetSave(CAttrMap &params) {
    if (!hasFileName(params))
        return nullptr;
    const int32_t preset = selectedPreset();
    if (preset < 0)
        return nullptr;
    const int32_t selected = selectedBank();
    // Any bank row below kFirstUserBank, a negative one included, is asked of the client as in the
    // bank save, with the preset index and -1.
    if (selected < kFirstUserBank) {
        CAudioInterfaceClient *client = listeningClient();
        if (client == nullptr)
            return nullptr;
        PresetRequest request;
        request.isPresetFile = true;
        request.filePath = chosenPath(params);
        const int32_t id = newRequest(request);
        client->requestPreset(m_registryListenerId, static_cast<uint32_t>(id), selected == kFactoryBank, preset, -1);
        return nullptr;
    }
    const CAudioPresetBank *bank = selectedUserBank();
    const CAudioPreset *chosen = bank != nullptr ? bank->at(preset) : nullptr;
    if (chosen == nullptr)
        return nullptr;
    CMemoryWriteBuffer buffer;
    // The preset is serialised to memory first, so a failed save writes no file. Since the message
    // is already shown here, its result is logged and nullptr returned.
    if (CError *error = chosen->save(buffer)) {
        logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
        logAndRelease(showError("error-preset-save"));
        return nullptr;
    }
    CMemoryBlock bytes;
    buffer.getContents(bytes, false);
    logAndRelease(writePresetFile(chosenPath(params), bytes));
    return nullptr;
}

CError *CPresetManager::writePresetFile(const CString &path, const CMemoryBlock &bytes) {
    // Preset files are tagged kTypePreset; writeBankFile tags bank files with
    // CAudioPresetBank::kBlockId.
    CError *error = CFileWriter::replaceWithCompressedData(path, bytes, CApplicationData::kTypePreset);
    if (error == nullptr)
        return nullptr;
    logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
    // The message's result goes back to the caller, which logs it.
    return showError("error-preset-save");
}

CError *CPresetManager::writeBankFile(const CString &path, const CAudioPresetBank &bank) {
    CMemoryWriteBuffer buffer;
    // A bank that does not serialise whole is not written in part.
    CError *error = bank.save(buffer);
    if (error == nullptr) {
        CMemoryBlock bytes;
        buffer.getContents(bytes, false);
        // Reached only when the bank serialised; one error variable carries either failure to the
        // shared report below.
        error = CFileWriter::replaceWithCompressedData(path, bytes, CAudioPresetBank::kBlockId);
    }
    if (error == nullptr)
        return nullptr;
    logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
    return showError("error-bank-save");
}

} // namespace tarn
