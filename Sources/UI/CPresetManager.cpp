/*
 * Implements the preset manager window: setting up, refreshing the lists, keeping the user banks
 * in the store and taking in the engine's answers. init reads the flags and binds the interface
 * client and group selector. initChilds finds the lists and buttons, routes list events to
 * "preset-update", "preset-rename", "bank-rename" and "preset-activate", listens to the registry,
 * connects the store bridge, then reads the store and fills the lists. onPresetUpdate rebuilds
 * both lists from m_userBanks, the factory names or the session program names, and sets which
 * buttons are enabled. Requests to the engine are kept in m_pendingRequests under an increasing id
 * that travels as the answer's tag; onPresetData and onBankData take them back and send the answer
 * into a user bank, a file or the default preset.
 */
#include "UI/CPresetManager.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/CApplicationData.h"
#include "Core/CFileReader.h"
#include "Core/CFileWriter.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CParamGroupSelector.h"
#include "UI/CTextView.h"
#include "UI/CValueList.h"
#include "UI/CViewArea.h"
#include "UI/CViewAreaSolver.h"
#include "UI/RenderClock.h"

#include <utility>

namespace tarn {

namespace {

// Unit name attached, with __LINE__ and the window's full name, to every error this file reports.
const char *const kUnit = "Sources/UI/CPresetManager";

// The visible parts of full preset names.
void visibleNames(const CStringList &names, CStringList &texts) {
    // Keeps the order of names, so paragraph i of the list is entry i of the source list; only the
    // visible part of each split name is added, and duplicates stay.
    for (const CString *name : names) {
        CString prefix, visible;
        splitPresetName(*name, prefix, visible);
        texts.add(visible);
    }
}

} // namespace

// Factory the class record calls; the record is attached only when the allocation gave an object.
CObject *CPresetManager::create(CObjectClass *record) {
    auto *manager = new CPresetManager();
    if (manager != nullptr)
        manager->setClassRecord(record);
    return manager;
}

// The parent's table comes first. Events wrapped with TARN_PARAM_EVENT_WRAPPER get the event's
// parameter map; the others take no parameters.
void CPresetManager::buildAttrTable(CObjectClass *record) {
    CFrame::buildAttrTable(record);
    record->addEvent("bank-add", TARN_PARAM_EVENT_WRAPPER(CPresetManager, onBankAdd, kUnit));
    record->addEvent("bank-can-rename", TARN_EVENT_WRAPPER(CPresetManager, onBankCanRename, kUnit));
    record->addEvent("bank-delete", TARN_EVENT_WRAPPER(CPresetManager, onBankDelete, kUnit));
    record->addEvent("bank-load", TARN_EVENT_WRAPPER(CPresetManager, onBankLoad, kUnit));
    record->addEvent("bank-rename", TARN_EVENT_WRAPPER(CPresetManager, onBankRename, kUnit));
    record->addEvent("bank-save", TARN_EVENT_WRAPPER(CPresetManager, onBankSave, kUnit));
    record->addEvent("perform-bank-load", TARN_PARAM_EVENT_WRAPPER(CPresetManager, onPerformBankLoad, kUnit));
    record->addEvent("perform-bank-save", TARN_PARAM_EVENT_WRAPPER(CPresetManager, onPerformBankSave, kUnit));
    record->addEvent("perform-preset-load", TARN_PARAM_EVENT_WRAPPER(CPresetManager, onPerformPresetLoad, kUnit));
    record->addEvent("perform-preset-save", TARN_PARAM_EVENT_WRAPPER(CPresetManager, onPerformPresetSave, kUnit));
    record->addEvent("preset-activate", TARN_EVENT_WRAPPER(CPresetManager, onPresetActivate, kUnit));
    record->addEvent("preset-add", TARN_PARAM_EVENT_WRAPPER(CPresetManager, onPresetAdd, kUnit));
    record->addEvent("preset-can-rename", TARN_EVENT_WRAPPER(CPresetManager, onPresetCanRename, kUnit));
    record->addEvent("preset-delete", TARN_EVENT_WRAPPER(CPresetManager, onPresetDelete, kUnit));
    record->addEvent("preset-load", TARN_EVENT_WRAPPER(CPresetManager, onPresetLoad, kUnit));
    record->addEvent("preset-rename", TARN_EVENT_WRAPPER(CPresetManager, onPresetRename, kUnit));
    record->addEvent("preset-replace", TARN_EVENT_WRAPPER(CPresetManager, onPresetReplace, kUnit));
    record->addEvent("preset-save", TARN_EVENT_WRAPPER(CPresetManager, onPresetSave, kUnit));
    record->addEvent("preset-set-default", TARN_EVENT_WRAPPER(CPresetManager, onPresetSetDefault, kUnit));
    record->addEvent("preset-update", TARN_EVENT_WRAPPER(CPresetManager, onPresetUpdate, kUnit));
    record->addEvent("shared-banks-update", TARN_EVENT_WRAPPER(CPresetManager, onSharedBanksUpdate, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("bank-buttons-path", CAttrType::text);
    record->declareAttr("bank-list-path", CAttrType::text);
    record->declareAttr("defbankname", CAttrType::text);
    record->declareAttr("defpresetname", CAttrType::text);
    record->declareAttr("filename-prefix", CAttrType::text);
    record->declareAttr("group-selector", CAttrType::path);
    record->declareAttr("is-check-routing-compatibility", CAttrType::boolean);
    record->declareAttr("is-global-data", CAttrType::boolean);
    record->declareAttr("is-mid-side", CAttrType::boolean);
    record->declareAttr("is-sidechain", CAttrType::boolean);
    record->declareAttr("param-registry", CAttrType::text);
    record->declareAttr("preset-buttons-path", CAttrType::text);
    record->declareAttr("preset-list-path", CAttrType::text);
    record->declareAttr("store-name", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("interface-client", CAttrType::path);
}

CPresetManager::CPresetManager() = default;

// Disconnects the bridge even when deinit has not run, then clears the bridge's owner pointer to
// this window.
CPresetManager::~CPresetManager() {
    m_listBridge.disconnect();
    m_listBridge.setOwner(nullptr);
}

// The three routing flags are read once here and used by every later compatibility mark. The
// interface client is bound by the "interface-client" path attribute, and a missing client is
// reported.
CError *CPresetManager::init() {
    TARN_PASS_ON(CWinDrag::init());
    m_isCheckRoutingCompatibility = getAttrBool("is-check-routing-compatibility");
    m_isMidSide = getAttrBool("is-mid-side");
    m_isSidechain = getAttrBool("is-sidechain");
    m_interfaceClient.bind(this, emptyString, emptyString, this, "interface-client");
    m_interfaceClient.setReportMissing(true);
    CParamGroupSelector *selector = nullptr;
    // The group selector is optional: if none is found, m_groupSelector stays null and groupIndex
    // gives -1.
    TARN_PASS_ON(findObjectByAttr(&selector, "group-selector", false));
    m_groupSelector = selector;
    m_isGlobalData = getAttrBool("is-global-data");
    // The file dialogs report through notifications of this window.
    const CString self = getFullName();
    listenObject(self, "on-bank-load", "perform-bank-load");
    listenObject(self, "on-bank-save", "perform-bank-save");
    listenObject(self, "on-preset-load", "perform-preset-load");
    listenObject(self, "on-preset-save", "perform-preset-save");
    return nullptr;
}

CError *CPresetManager::initChilds() {
    TARN_PASS_ON(CWinDrag::initChilds());
    // Paths are relative to this window, hence the leading ".". A missing bank list is allowed;
    // every bank operation then checks for null.
    m_bankList = dynamic_cast<CTextView *>(findObject(CString(".") + getAttrString("bank-list-path")));
    m_presetList = dynamic_cast<CTextView *>(findObject(CString(".") + getAttrString("preset-list-path")));
    // The preset list is the one child whose absence fails initialisation; the methods below use
    // m_presetList without a null check.
    if (m_presetList == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CPresetManager_initChilds_NoPresetList No preset list view found.");
    if (m_bankList != nullptr) {
        listenObject(m_bankList->getFullName(), "selected-paragraph-changed", "preset-update");
        listenObject(m_bankList->getFullName(), "paragraph-text-changed", "bank-rename");
    }
    listenObject(m_presetList->getFullName(), "paragraph-dbl-clicked", "preset-activate");
    listenObject(m_presetList->getFullName(), "selected-paragraph-changed", "preset-update");
    listenObject(m_presetList->getFullName(), "paragraph-text-changed", "preset-rename");

    // For example, "bank-buttons-path" "banks" gives ".banks.", and the add button is looked up as
    // ".banks.add". Any button not found stays null, and onPresetUpdate skips it.
    const CString banks = CString(".") + getAttrString("bank-buttons-path") + CString(".");
    auto button = [this](const CString &path, const char *name) {
        return dynamic_cast<CView *>(findObject(path + CString(name)));
    };
    m_bankAddButton = button(banks, "add");
    m_bankDeleteButton = button(banks, "delete");
    m_bankLoadButton = button(banks, "load");
    m_bankSaveButton = button(banks, "save");
    const CString presets = CString(".") + getAttrString("preset-buttons-path") + CString(".");
    m_presetAddButton = button(presets, "add");
    m_presetDeleteButton = button(presets, "delete");
    m_presetReplaceButton = button(presets, "replace");
    m_presetLoadButton = button(presets, "load");
    m_presetSaveButton = button(presets, "save");
    m_presetActivateButton = button(presets, "activate");
    m_presetSetDefaultButton = button(presets, "set-default");

    const CString &registry = getAttrString("param-registry");
    // The window listens only with a non-empty "param-registry" and a found client. Otherwise
    // m_registryListenerId stays -1, which every engine-facing method reads as "not listening".
    if (!registry.isEmpty())
        if (CAudioInterfaceClient *client = m_interfaceClient.find())
            client->listenRegistry(registry, this, &m_registryListenerId);
    m_storeName = getAttrString("store-name");
    if (!m_storeName.isEmpty()) {
        // The owner is set before connecting, and the connection takes the address of m_storeName,
        // which must stay unchanged while connected.
        m_listBridge.setOwner(this);
        if (CApplicationData *store = bankStore())
            m_listBridge.connect(store, &m_storeName);
    }
    // A forced read from disk is done so that a damaged file is detected at start-up. Its error is
    // logged, not returned, so a bad store does not fail the window; the lists are still filled on
    // the next line.
    logAndRelease(readBankStore(true));
    return withLocation(onPresetUpdate(), kUnit, __LINE__, getFullName());
}

// The bridge goes first, then the registry listener; the id is reset so that a second deinit does
// nothing.
void CPresetManager::deinit() {
    // Waits for a notification running on another thread; none starts afterwards.
    m_listBridge.disconnect();
    if (m_registryListenerId != -1) {
        if (CAudioInterfaceClient *client = m_interfaceClient.find())
            client->unlistenRegistry(m_registryListenerId);
        m_registryListenerId = -1;
    }
    CWinDrag::deinit();
}

// "is-global-data" chooses the store shared beyond the product over the product's local one.
CApplicationData *CPresetManager::bankStore() const {
    if (m_isGlobalData)
        return CGlobalData::get();
    return CLocalData::get();
}

CValueList *CPresetManager::valueListOf(CTextView *list) {
    if (list == nullptr)
        return nullptr;
    // The text source path is resolved relative to the list view itself; an empty attribute gives
    // null.
    const CString &source = list->getAttrString("text-source");
    return source.isEmpty() ? nullptr : dynamic_cast<CValueList *>(list->findObject(source));
}

int32_t CPresetManager::selectedBank() const {
    // Without a bank list every command acts on user bank 0.
    if (m_bankList == nullptr)
        return kFirstUserBank;
    return m_bankList->wrapper()->selectedParagraph();
}

int32_t CPresetManager::selectedPreset() const { return m_presetList->wrapper()->selectedParagraph(); }

CAudioPresetBank *CPresetManager::userBank(int32_t index) const {
    // Bounds-checked, so negative or too-large indices give null.
    return index >= 0 && index < m_userBanks.count() ? m_userBanks[index] : nullptr;
}

CAudioPresetBank *CPresetManager::selectedUserBank() const {
    const int32_t bank = selectedBank();
    // For example, bank paragraph 3 gives user bank 1; paragraphs 0 and 1 (session, factory) give
    // null.
    return bank >= kFirstUserBank ? userBank(bank - kFirstUserBank) : nullptr;
}

void CPresetManager::userBankPresetTexts(int32_t index, CStringList &texts) const {
    const CAudioPresetBank *bank = userBank(index);
    if (bank == nullptr)
        return;
    for (const CAudioPreset *preset : bank->presets) {
        CString prefix, text;
        splitPresetName(preset->name, prefix, text);
        // A preset is marked only while "is-check-routing-compatibility" is set; it stays in the
        // list so the indices still match the bank.
        if (m_isCheckRoutingCompatibility && !preset->isCompatible(m_isMidSide, m_isSidechain))
            text = CString("(n/a) ") + text;
        texts.add(text);
    }
}

CAudioInterfaceClient *CPresetManager::listeningClient() {
    // find is done in either case, but the client is returned only while a registry listener id is
    // held.
    CAudioInterfaceClient *client = m_interfaceClient.find();
    return m_registryListenerId != -1 ? client : nullptr;
}

int32_t CPresetManager::groupIndex() { return m_groupSelector != nullptr ? m_groupSelector->getCurrentGroup() : -1; }

int32_t CPresetManager::newRequest(const PresetRequest &request) {
    // The ids start at 0 because m_lastRequestId starts at -1. The stored requestId is overwritten
    // with the key, so takeRequest can remove the entry by it.
    const int32_t id = ++m_lastRequestId;
    PresetRequest &stored = m_pendingRequests.findOrInsert(id)->value;
    stored = request;
    stored.requestId = id;
    return id;
}

void CPresetManager::selectAndReveal(CTextView *list, int32_t paragraph) {
    list->wrapper()->setSelectedParagraph(paragraph);
    // Keeps the selection centred until one second of render time has passed; the solver is asked
    // to recompute the area's content size for the new selection.
    list->setCentreSelectionUntil(renderClock() + 1.0);
    CViewArea *area = list->viewArea();
    if (area != nullptr && area->solver() != nullptr)
        area->solver()->queueContentSizeUpdate(area);
}

CError *CPresetManager::showError(const char *eventName) {
    // eventName names a command set of this window, run without parameters; its error gets this
    // location.
    return withLocation(runCommand(eventName, nullptr), kUnit, __LINE__, getFullName());
}

// --- lists ---

CError *CPresetManager::onPresetUpdate() {
    // Without a text source there is nothing to fill, and the buttons are left as they were.
    CValueList *presetValues = valueListOf(m_presetList);
    if (presetValues == nullptr)
        return nullptr;
    // The active marker is cleared on every refresh and set again only for the session bank,
    // below.
    m_presetList->wrapper()->setActiveParagraph(-1);

    CStringList texts;
    bool isSession = false;
    bool isUserBank = true;
    bool isFactory = false;
    // The two fixed entries keep the paragraph indices in step with kSessionBank, kFactoryBank and
    // kFirstUserBank.
    if (CValueList *bankValues = valueListOf(m_bankList)) {
        CStringList banks;
        banks.add("Session Bank");
        banks.add("Factory ROM");
        for (const CAudioPresetBank *bank : m_userBanks)
            banks.add(bank->name);
        TARN_PASS_ON(bankValues->setValues(banks));
        // The selected bank is read only after the list has taken the new values.
        TARN_PASS_ON(m_bankList->updateSelectedParagraph(false));
        const int32_t bank = m_bankList->wrapper()->selectedParagraph();
        isUserBank = bank >= kFirstUserBank;
        isFactory = bank == kFactoryBank;
        if (isUserBank) {
            userBankPresetTexts(bank - kFirstUserBank, texts);
        } else if (m_registryListenerId != -1) {
            isSession = !isFactory;
            visibleNames(isFactory ? m_factoryPresetNames : m_sessionProgramNames, texts);
        }
    } else {
        // Without a bank list the presets of user bank 0 are shown, with the defaults above (user
        // bank, not factory).
        userBankPresetTexts(0, texts);
    }
    TARN_PASS_ON(presetValues->setValues(texts));
    TARN_PASS_ON(m_presetList->updateSelectedParagraph(false));
    if (isSession)
        m_presetList->wrapper()->setActiveParagraph(m_currentProgram);

    CTextWrapper *presets = m_presetList->wrapper();
    presets->updateLayout();
    const bool isSelected =
        !m_presetList->isNoItemsTitleShown() && presets->paragraphCount() > 0 && presets->selectedParagraph() != -1;
    struct ButtonState {
        CView *button;
        bool isEnabled;
    };
    // Example: factory bank with a preset selected gives delete, replace and load disabled, and
    // save, activate and set-default enabled. The session bank with a selection enables load as
    // well.
    const ButtonState states[] = {
        {m_bankAddButton, true},
        {m_bankLoadButton, true},
        {m_bankSaveButton, true},
        {m_bankDeleteButton, isUserBank},
        {m_presetAddButton, isUserBank},
        {m_presetDeleteButton, isUserBank && isSelected},
        {m_presetReplaceButton, isUserBank && isSelected},
        {m_presetLoadButton, isUserBank || (isSelected && !isFactory)},
        {m_presetSaveButton, isSelected},
        {m_presetActivateButton, isSelected},
        {m_presetSetDefaultButton, isSelected},
    };
    for (const ButtonState &state : states)
        if (state.button != nullptr)
            logAndRelease(state.button->setDisabled(!state.isEnabled));

    if (m_editNewBankName) {
        // Set by onBankAdd. The flag is cleared before the request, so a failing request is not
        // repeated on the next refresh.
        m_editNewBankName = false;
        if (m_bankList != nullptr)
            TARN_PASS_ON(m_bankList->requestParagraphEditBox(-1, true));
    }
    if (m_editNewPresetName) {
        // Set by onPresetData after a new preset was stored; the edit box opens on the refresh
        // that shows it.
        m_editNewPresetName = false;
        TARN_PASS_ON(m_presetList->requestParagraphEditBox(-1, true));
    }
    return nullptr;
}

void CPresetManager::onRegistryUpdate(bool factory, const CString &registryId, const CStringList &names,
                                      int32_t current) {
    m_registryId = registryId;
    // Only a session update carries the current program; a factory update leaves m_currentProgram
    // unchanged.
    if (factory) {
        m_factoryPresetNames.assign(names);
    } else {
        m_sessionProgramNames.assign(names);
        m_currentProgram = current;
    }
    logAndRelease(onPresetUpdate());
}

// --- the bank store ---

CError *CPresetManager::writeBankStore() {
    CApplicationData *store = bankStore();
    if (m_storeName.isEmpty() || store == nullptr)
        return nullptr;
    CMemoryWriteBuffer buffer;
    // All user banks are serialised as one list, uncompressed into memory; an empty bank list
    // still writes an item.
    TARN_PASS_ON(CAudioPresetBank::writeList(buffer, m_userBanks.data(), m_userBanks.count()));
    CMemoryBlock bytes;
    buffer.getContents(bytes, false);
    if (m_isStoreDamaged)
        keepDamagedStore(store);
    // The store's notification, through the bridge, makes every connected window, this one
    // included, reread the item.
    store->write(m_storeName, bytes, this, CApplicationData::kTypeList);
    return nullptr;
}

CError *CPresetManager::readBankStore(bool forceReread) {
    CApplicationData *store = bankStore();
    if (m_storeName.isEmpty() || store == nullptr)
        return nullptr;
    CMemoryBlock bytes;
    store->read(m_storeName, bytes, CApplicationData::kTypeList, forceReread);
    if (bytes.isEmpty()) {
        // Nothing stored, or a file that is no intact block of the item's type: only the latter is kept
        // aside before a write replaces it.
        if (forceReread) {
            CFileReader reader;
            // An item that reads empty while its file opens is taken as damaged. The flag is only
            // ever set here, never cleared, so an earlier detection stays.
            CError *missing = reader.open(store->getUserFolder() + m_storeName, 0);
            m_isStoreDamaged = m_isStoreDamaged || missing == nullptr;
            delete missing; // no file of the user's: nothing to keep
        }
        return nullptr;
    }
    // Parsed aside, so that damage costs none of the banks shown.
    COwningArray<CAudioPresetBank> banks;
    CMemoryReader reader(bytes.data(), bytes.size());
    CError *error = CAudioPresetBank::readIntactList(reader, banks);
    // Unforced (a notification): the damaged read is returned, and the banks shown stay untouched.
    if (error != nullptr) {
        m_isStoreDamaged = true;
        if (!forceReread)
            return withLocation(error, kUnit, __LINE__, getFullName());
    }
    // Forced (start-up): the banks read before the damage are taken, and the error is then passed
    // on, so the refresh below runs only on a complete read.
    m_userBanks = std::move(banks);
    TARN_PASS_ON(error);
    return withLocation(onPresetUpdate(), kUnit, __LINE__, getFullName());
}

void CPresetManager::keepDamagedStore(CApplicationData *store) {
    // Cleared first, so one detection leads to at most one copy attempt, whatever the outcome.
    m_isStoreDamaged = false;
    const CString path = store->getUserFolder() + m_storeName;
    // Another window may have written the item since: an intact file is not kept.
    CMemoryBlock bytes;
    {
        CFileReader reader;
        CError *error = reader.open(path, 0);
        if (error != nullptr) {
            delete error; // nothing on disk to keep
            return;
        }
        COwningArray<CAudioPresetBank> banks;
        // The file is checked again as compressed data of the list type and then parsed whole;
        // only when both succeed is it intact and left uncopied.
        error = reader.readCompressedData(bytes, CApplicationData::kTypeList);
        if (error == nullptr) {
            CMemoryReader payload(bytes.data(), bytes.size());
            error = CAudioPresetBank::readIntactList(payload, banks);
            if (error == nullptr)
                return;
        }
        delete error; // the damage is what this copy keeps
    }
    CFileReader source;
    CFileWriter copy;
    CError *error = source.open(path, 0);
    if (error == nullptr)
        error = copy.open(path + CString(".damaged"), 0, false);
    uint8_t chunk[4096];
    while (error == nullptr) {
        int32_t count = sizeof chunk;
        // count enters as the buffer size and leaves as the bytes read; 0 ends the copy. A
        // 10000-byte file goes across as 4096, 4096 and 1808 bytes.
        error = source.readStreamed(chunk, count);
        if (error != nullptr || count == 0)
            break;
        error = copy.write(chunk, count);
    }
    if (error == nullptr)
        error = copy.close();
    // Errors from opening, reading, writing or closing are logged with this location, not
    // returned.
    logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
}

CError *CPresetManager::onSharedBanksUpdate() {
    // Reads the cached item without forcing a disk read. An error is logged and the banks shown
    // stay.
    logAndRelease(readBankStore(false));
    return nullptr;
}

// --- answers of the engine ---

bool CPresetManager::takeRequest(uint32_t requestTag, PresetRequest &request) {
    // The tag is the id newRequest returned. The entry is removed as soon as it is taken, so a
    // second answer with the same tag is ignored.
    auto *node = m_pendingRequests.find(static_cast<int32_t>(requestTag));
    if (node == nullptr)
        return false;
    request = node->value;
    m_pendingRequests.remove(request.requestId);
    return true;
}

void CPresetManager::onPresetData(uint32_t requestTag, const CAudioPreset &preset) {
    PresetRequest request;
    if (!takeRequest(requestTag, request))
        return;

    // Answers for a user bank go to the bank index captured with the request; if that bank has
    // since been removed, the answer is dropped.
    if (request.isToUserBank) {
        CAudioPresetBank *bank = userBank(request.bankIndex);
        if (bank == nullptr)
            return;
        const int32_t count = bank->count();
        const int32_t selected = selectedPreset();
        int32_t target = count;
        CString name;
        if (request.isReplace) {
            // The preset to overwrite is the one selected now; another selection drops the answer.
            if (selected < 0 || selected >= count)
                return;
            target = selected;
            name = bank->at(target)->name;
            if (name.isEmpty())
                return;
        } else {
            // An insert with no selection goes to the top; with a selection, before it. Otherwise
            // the preset is appended: with 3 presets, target 3.
            if (request.isInsert && selected < count) {
                target = selected < 0 ? 0 : selected;
                auto *inserted = new CAudioPreset();
                if (inserted == nullptr)
                    std::abort();
                bank->presets.insert(target, inserted);
            } else {
                bank->append(emptyString);
            }
            // New presets are named with the registry id, ":" and "defpresetname".
            name = m_registryId + CString(":") + getAttrString("defpresetname");
        }
        CAudioPreset *stored = bank->at(target);
        // The name is set after copyFrom, so a replaced preset keeps its former name.
        stored->copyFrom(preset);
        stored->name = name;
        logAndRelease(writeBankStore());
        selectAndReveal(m_presetList, target);
        // After a replace the name is kept, so no edit box is opened for it.
        if (!request.isReplace)
            m_editNewPresetName = true;
        return;
    }

    CMemoryWriteBuffer buffer;
    // A save error is logged and the bytes written so far are still used.
    logAndRelease(withLocation(preset.save(buffer), kUnit, __LINE__, getFullName()));
    CMemoryBlock bytes;
    buffer.getContents(bytes, false);
    if (request.isPresetFile) {
        logAndRelease(writePresetFile(request.filePath, bytes));
    } else if (request.isDefault) {
        storeDefaultPreset(bytes);
    }
}

void CPresetManager::onBankData(uint32_t requestTag, const CAudioPresetBank &bank) {
    PresetRequest request;
    // The request is removed even when it was not for a bank file; such an answer is dropped.
    if (takeRequest(requestTag, request) && request.isBankFile)
        logAndRelease(writeBankFile(request.filePath, bank));
}

} // namespace tarn
