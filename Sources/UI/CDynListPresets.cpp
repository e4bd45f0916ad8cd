/*
 * The quick preset list. initChilds listens to the engine's registry, subscribes through the
 * bridge to the stored bank item and loads the banks. Registry updates and bank reloads replace
 * the name lists or m_userBanks and call notifyListUpdated, so consumers refill through fillList.
 * fillList maps a list id to the bank menu, session programs, factory presets or a user bank, and
 * onActivatePreset maps a chosen list id and index back the same way into a request to the
 * interface client. deinit leaves the bridge and the registry, both of which call into the object.
 */
#include "UI/CDynListPresets.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Core/CApplicationData.h"
#include "Core/CGlobalData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/CObjectClass.h"
#include "Core/EventParams.h"
#include "Core/PassOn.h"

#include <cstdlib>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CDynListPresets";

// List ids with is-show-banks: bank-menu item i opens list i + 1. Items 0 and 1 open lists 1 and
// 2, and user bank k is item 2 + k and list 3 + k.
constexpr int32_t kBankListId = 0;
constexpr int32_t kSessionListId = 1;
constexpr int32_t kFactoryListId = 2;
constexpr int32_t kFirstUserBankListId = 3;

// The test takes 64 bits, so a list id near INT32_MIN minus kFirstUserBankListId is compared
// without wrapping.
bool inside(int64_t index, int32_t count) { return index >= 0 && index < count; }

} // namespace

CObject *CDynListPresets::create(CObjectClass *record) {
    auto *list = new CDynListPresets();
    if (list != nullptr)
        list->setClassRecord(record);
    return list;
}

void CDynListPresets::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("activate-preset", TARN_PARAM_EVENT_WRAPPER(CDynListPresets, onActivatePreset, kUnit));
    record->addEvent("shared-banks-update", TARN_EVENT_WRAPPER(CDynListPresets, onSharedBanksUpdate, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("is-check-routing-compatibility", CAttrType::boolean);
    record->declareAttr("is-global-data", CAttrType::boolean);
    record->declareAttr("is-mid-side", CAttrType::boolean);
    record->declareAttr("is-show-banks", CAttrType::boolean);
    record->declareAttr("is-sidechain", CAttrType::boolean);
    record->declareAttr("param-registry", CAttrType::text);
    record->declareAttr("store-name", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("interface-client", CAttrType::path);
}

CDynListPresets::CDynListPresets() = default;

// The bridge leaves the store and loses its owner before the members go, so a late notification
// finds no owner and does nothing.
CDynListPresets::~CDynListPresets() {
    m_banksBridge.disconnect();
    m_banksBridge.setOwner(nullptr);
}

CError *CDynListPresets::init() {
    TARN_PASS_ON(CObject::init());
    m_interfaceClientLink.bind(this, emptyString, emptyString, this, "interface-client");
    m_interfaceClientLink.setReportMissing(true);
    // The flags are read once here; fillList and onActivatePreset only see these copies, not later
    // attribute changes.
    m_isCheckRoutingCompatibility = getAttrBool("is-check-routing-compatibility");
    m_isGlobalData = getAttrBool("is-global-data");
    m_isMidSide = getAttrBool("is-mid-side");
    m_isSidechain = getAttrBool("is-sidechain");
    m_isShowBanks = getAttrBool("is-show-banks");
    return nullptr;
}

CApplicationData *CDynListPresets::store() const {
    // is-global-data picks the editor-wide store; otherwise the local one holds the banks.
    if (m_isGlobalData)
        return CGlobalData::get();
    return CLocalData::get();
}

CError *CDynListPresets::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    const CString &registry = getAttrString("param-registry");
    // Without a registry name m_registryListenerId stays -1: the session and factory lists stay
    // empty and every choice is dropped.
    if (!registry.isEmpty())
        if (CAudioInterfaceClient *client = m_interfaceClientLink.find())
            client->listenRegistry(registry, this, &m_registryListenerId);
    // The name is kept in a member because the store keys the subscription by this string's
    // address.
    m_storeName = getAttrString("store-name");
    if (!m_storeName.isEmpty()) {
        m_banksBridge.setOwner(this);
        if (CApplicationData *source = store())
            m_banksBridge.connect(source, &m_storeName);
    }
    // The first load goes to disk (reload true); a failure is only logged, and initialisation
    // still succeeds.
    logAndRelease(loadBanks(true));
    return nullptr;
}

void CDynListPresets::deinit() {
    // Waits for a notification running on another thread; none starts afterwards.
    m_banksBridge.disconnect();
    // Reset to -1, so fillList and onActivatePreset afterwards treat the registry as gone.
    if (m_registryListenerId != -1) {
        if (CAudioInterfaceClient *client = m_interfaceClientLink.find())
            client->unlistenRegistry(m_registryListenerId);
        m_registryListenerId = -1;
    }
    CObject::deinit();
}

CError *CDynListPresets::loadBanks(bool reload) {
    const CString &name = getAttrString("store-name");
    CApplicationData *source = store();
    if (name.isEmpty() || source == nullptr)
        return nullptr;
    CMemoryBlock block;
    source->read(name, block, CApplicationData::kTypeList, reload);
    // A missing or empty item keeps the banks already held; only a block that is there replaces
    // them.
    if (block.isEmpty())
        return nullptr;
    // Banks are replaced, not merged: the old ones go before the records of the block are read in.
    m_userBanks.clear();
    CMemoryReader reader(block.data(), block.size());
    TARN_PASS_ON(CAudioPresetBank::readIntactList(reader, m_userBanks));
    // Consumers refill only after a successful read, with marks made afresh.
    return withLocation(notifyListUpdated(), kUnit, __LINE__, getFullName());
}

CError *CDynListPresets::onSharedBanksUpdate() {
    // reload is false, so the item is not read from disk again.
    logAndRelease(loadBanks(false));
    return nullptr;
}

void CDynListPresets::onRegistryUpdate(bool factory, const CString &, const CStringList &names, int32_t current) {
    // A factory update replaces only the factory names. A session update replaces the program
    // names and the current program.
    if (factory) {
        m_factoryPresetNames.assign(names);
    } else {
        m_sessionProgramNames.assign(names);
        m_currentProgram = current;
    }
    logAndRelease(notifyListUpdated());
}

CError *CDynListPresets::onActivatePreset(CAttrMap &params) {
    // Without a registry listener the engine cannot be addressed, so every choice is dropped,
    // user-bank presets too.
    if (m_registryListenerId == -1)
        return nullptr;
    const int32_t listId = readParamInt(params, "list-id");
    const int32_t index = readParamInt(params, "index");
    CAudioInterfaceClient *client = m_interfaceClientLink.find();
    if (client == nullptr)
        return nullptr;
    // Session and factory choices go to the engine by index; an index outside the names last
    // reported is ignored.
    if (m_isShowBanks && listId == kSessionListId) {
        if (inside(index, m_sessionProgramNames.count()))
            client->setCurrentProgram(m_registryListenerId, index);
        return nullptr;
    }
    if (m_isShowBanks && listId == kFactoryListId) {
        if (inside(index, m_factoryPresetNames.count()))
            client->activateFactoryPreset(m_registryListenerId, index);
        return nullptr;
    }
    // Without banks every list id addresses user bank 0. With banks, list id 5 gives bank 5 - 3 =
    // 2, and list id 0 (the bank menu) gives -3, which is out of range and ignored.
    const int64_t bank = m_isShowBanks ? static_cast<int64_t>(listId) - kFirstUserBankListId : 0;
    if (!inside(bank, m_userBanks.count()))
        return nullptr;
    // The test above keeps bank within int32, so the cast loses nothing.
    const CAudioPresetBank *presets = m_userBanks[static_cast<int32_t>(bank)];
    if (inside(index, presets->count()))
        client->activatePreset(m_registryListenerId, *presets->at(index), -1);
    return nullptr;
}

int32_t CDynListPresets::getActiveItem(int32_t listId) {
    // Only the session list shows a current item: the program the last session update reported.
    return m_isShowBanks && listId == kSessionListId ? m_currentProgram : -1;
}

int32_t CDynListPresets::getChildListId(int32_t listId, int32_t index) {
    // A request with no parent always starts at list 0, with or without banks.
    if (listId == -1)
        return kBankListId;
    // A bank item opens the list after it; no item index leads past the last list id.
    if (m_isShowBanks && listId == kBankListId && index >= 0 && index < INT32_MAX)
        return index + 1;
    return -1;
}

void CDynListPresets::fillNames(const CStringList &names, CStringList &texts) {
    // The prefix splitPresetName returns is dropped; only the visible part is shown.
    for (const CString *name : names) {
        CString prefix, visible;
        splitPresetName(*name, prefix, visible);
        texts.add(visible);
    }
}

void CDynListPresets::fillBank(int32_t listId, const CAudioPresetBank &bank, CStringList &texts) {
    for (int32_t i = 0; i < bank.count(); ++i) {
        const CAudioPreset *preset = bank.at(i);
        CString prefix, text;
        splitPresetName(preset->name, prefix, text);
        // The mark goes to index texts.count() before the add, which is the index this text will
        // get. This keeps marks and texts aligned when the list already holds texts.
        if (m_isCheckRoutingCompatibility && !preset->isCompatible(m_isMidSide, m_isSidechain)) {
            markItem(listId, texts.count()).isUnavailable = true;
            text = CString("(n/a) ") + text;
        }
        texts.add(text);
    }
}

void CDynListPresets::fillList(int32_t listId, CStringList &texts) {
    // Without banks only list 0 has items, the presets of the first user bank; every other id
    // stays empty.
    if (!m_isShowBanks) {
        if (listId == kBankListId && m_userBanks.count() > 0)
            fillBank(listId, *m_userBanks[0], texts);
        return;
    }
    if (listId == kBankListId) {
        texts.add("Session Bank");
        texts.add("Factory ROM");
        for (const CAudioPresetBank *bank : m_userBanks)
            texts.add(bank->name);
        return;
    }
    // Negative ids are served as the session list.
    if (listId == kSessionListId || listId < 0) {
        if (m_registryListenerId != -1)
            fillNames(m_sessionProgramNames, texts);
        return;
    }
    if (listId == kFactoryListId) {
        if (m_registryListenerId != -1)
            fillNames(m_factoryPresetNames, texts);
        return;
    }
    // Ids 0 to 2 and negatives are handled above, so bank is not negative here. For example, list
    // 4 gives user bank 1.
    const int32_t bank = listId - kFirstUserBankListId;
    if (bank < m_userBanks.count()) {
        fillBank(listId, *m_userBanks[bank], texts);
        return;
    }
    // An unknown id yields a single unavailable item that names it. The texts are cleared so it
    // stands alone, and item 0 is marked so it cannot be chosen.
    texts.clear();
    texts.add(CString("Invalid list identifier ") + CString::fromInt(listId));
    markItem(listId, 0).isUnavailable = true;
}

} // namespace tarn
