/*
 * Gives the editor control of one engine parameter registry through the interface client. init
 * binds the client, reads the stored default preset and, when "param-registry" is set, listens to
 * that registry, which fills m_registryListenerId. The A/B, copy and reset events forward that id
 * to the client. The bridge is connected in initChilds and posts "default-preset-update" on each
 * write of the stored item; the handler rereads it and pushes it. onRegistryListen pushes it too,
 * so the default reaches the engine once listening starts. No engine call is made while the id is
 * -1 or the link finds no client.
 */
#include "UI/CPluginControl.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioParamRegistry.h"
#include "Core/CApplicationData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/CObjectClass.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CPluginControl";

// The item the bridge is subscribed to; the store keys subscriptions by the name's text.
const CString &defaultPresetItem() {
    // Built once on first use, so the bridge always subscribes with the same text.
    static const CString name(CAudioParamRegistry::kDefaultPresetItem);
    return name;
}

} // namespace

CObject *CPluginControl::create(CObjectClass *record) {
    auto *control = new CPluginControl();
    if (control != nullptr)
        control->setClassRecord(record);
    return control;
}

void CPluginControl::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("on-ab", TARN_EVENT_WRAPPER(CPluginControl, onAB, kUnit));
    record->addEvent("on-copy", TARN_EVENT_WRAPPER(CPluginControl, onCopy, kUnit));
    record->addEvent("on-reset", TARN_EVENT_WRAPPER(CPluginControl, onReset, kUnit));
    record->addEvent("default-preset-update", TARN_EVENT_WRAPPER(CPluginControl, onDefaultPresetUpdate, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("param-registry", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("interface-client", CAttrType::path);
}

CPluginControl::CPluginControl() = default;

CPluginControl::~CPluginControl() {
    // Disconnects before clearing the owner. A notification that still runs then finds no owner
    // and returns.
    m_defaultPresetBridge.disconnect();
    m_defaultPresetBridge.setOwner(nullptr);
}

CError *CPluginControl::init() {
    TARN_PASS_ON(CObject::init());
    m_interfaceClientLink.bind(this, emptyString, emptyString, this, "interface-client");
    m_interfaceClientLink.setReportMissing(true);
    // Starts empty and unflagged, so without a stored item there is nothing to push.
    m_defaultPreset.copyFrom(CAudioPreset());
    m_hasDefaultPreset = false;
    readDefaultPreset();
    const CString &registry = getAttrString("param-registry");
    if (!registry.isEmpty())
        if (CAudioInterfaceClient *client = m_interfaceClientLink.find())
            client->listenRegistry(registry, this, &m_registryListenerId);
    return nullptr;
}

CError *CPluginControl::initChilds() {
    TARN_PASS_ON(CObject::initChilds());
    m_defaultPresetBridge.setOwner(this);
    m_defaultPresetBridge.connect(CLocalData::get(), &defaultPresetItem());
    return nullptr;
}

void CPluginControl::deinit() {
    // Waits for a notification running on another thread; none starts afterwards.
    m_defaultPresetBridge.disconnect();
    if (m_registryListenerId != -1)
        if (CAudioInterfaceClient *client = m_interfaceClientLink.find())
            client->unlistenRegistry(m_registryListenerId);
    CObject::deinit();
}

void CPluginControl::readDefaultPreset() {
    CLocalData *store = CLocalData::get();
    if (store == nullptr)
        return;
    CMemoryBlock stored;
    // An empty block stands for a missing item and leaves the held default unchanged.
    store->read(defaultPresetItem(), stored, CApplicationData::kTypePreset, false);
    if (stored.isEmpty())
        return;
    // Parsed aside: a damaged item leaves the last good default in place; the user is not told.
    CAudioPreset parsed;
    CMemoryReader reader(stored.data(), stored.size());
    if (CError *error = parsed.load(reader)) {
        // Logged and released, not returned, so init and the update event still succeed.
        logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
        return;
    }
    m_defaultPreset.copyFrom(parsed);
    m_hasDefaultPreset = true;
}

void CPluginControl::pushDefaultPreset() {
    if (m_registryListenerId == -1 || !m_hasDefaultPreset)
        return;
    if (CAudioInterfaceClient *client = m_interfaceClientLink.find())
        client->setDefaultPreset(m_registryListenerId, m_defaultPreset);
}

void CPluginControl::onRegistryListen() { pushDefaultPreset(); }

CError *CPluginControl::onDefaultPresetUpdate() {
    readDefaultPreset();
    // If the reread failed, the last good default is pushed again, because m_hasDefaultPreset
    // stays true.
    pushDefaultPreset();
    return nullptr;
}

CError *CPluginControl::onAB() {
    if (m_registryListenerId != -1)
        if (CAudioInterfaceClient *client = m_interfaceClientLink.find())
            client->exchangeShadowPreset(m_registryListenerId);
    return nullptr;
}

CError *CPluginControl::onCopy() {
    if (m_registryListenerId != -1)
        if (CAudioInterfaceClient *client = m_interfaceClientLink.find())
            client->updateShadowPreset(m_registryListenerId);
    return nullptr;
}

CError *CPluginControl::onReset() {
    if (m_registryListenerId != -1)
        if (CAudioInterfaceClient *client = m_interfaceClientLink.find())
            client->activateDefaultPreset(m_registryListenerId);
    return nullptr;
}

} // namespace tarn
