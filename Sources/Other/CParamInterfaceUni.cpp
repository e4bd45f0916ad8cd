/*
 * The in-process pair of connectors, kept together in memory. The base connector holds a
 * lock-guarded map from client id to client connector. A client connector, at init, finds its base
 * connector by path and registers there, which gives it its id. Client data goes straight into the
 * base connector's processClientData on the sender's thread. Base data goes to one client, or to
 * every client, through queueBaseData. A client unregisters on detach or destruction, whichever
 * comes first; a base connector that goes first clears the pointer in each client still
 * registered.
 */
#include "Other/CParamInterfaceUni.h"

#include "Core/CAttrValue.h"
#include "Core/CError.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Other/CParamInterfaceUni";

} // namespace

// --- base connector ---

CParamInterfaceBaseConnectorUni::CParamInterfaceBaseConnectorUni() = default;

// Clearing each client's pointer means a client destroyed later finds no base connector in
// unregister. Without it, unregister would call unregisterClient on a freed object.
CParamInterfaceBaseConnectorUni::~CParamInterfaceBaseConnectorUni() {
    CCriticalSectionLock hold(m_clientMapLock);
    for (auto &entry : m_clients)
        entry.value->forgetBaseConnector();
}

CObject *CParamInterfaceBaseConnectorUni::create(CObjectClass *record) {
    auto *object = new CParamInterfaceBaseConnectorUni();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

int32_t CParamInterfaceBaseConnectorUni::registerClient(CParamInterfaceClientConnectorUni *client) {
    CCriticalSectionLock hold(m_clientMapLock);
    // Past 0x7FFF a client id would not fit the upper half of the ids that carry it.
    if (m_lastClientId >= kMaxClientId)
        return -1;
    // m_lastClientId starts at -1, so the first client gets 0 and the 32768th gets 0x7FFF. Every
    // call after that returns -1, because ids are never given back.
    const int32_t id = ++m_lastClientId;
    m_clients.findOrInsert(id)->value = client;
    return id;
}

void CParamInterfaceBaseConnectorUni::unregisterClient(int32_t clientId) {
    CCriticalSectionLock hold(m_clientMapLock);
    m_clients.remove(clientId);
}

int32_t CParamInterfaceBaseConnectorUni::clientCount() {
    CCriticalSectionLock hold(m_clientMapLock);
    return m_clients.count();
}

// The lock is re-entrant, so a handler that runs on this thread while the map lock is held can
// still register or unregister clients.
void CParamInterfaceBaseConnectorUni::sendBaseData(int32_t clientId, CMemoryBlock &block) {
    CCriticalSectionLock hold(m_clientMapLock);
    if (clientId != kAllClients) {
        if (auto *node = m_clients.find(clientId))
            node->value->queueBaseData(block);
        return;
    }
    // The ids as they stand: a client handler that runs at once may unregister a client during the visit,
    // so each id is looked up again before its client is served.
    CArray<int32_t, 8 * sizeof(int32_t)> ids;
    for (auto &entry : m_clients)
        ids.append(entry.key);
    // Every client but the last one listed gets its own copy, and only the last gets the block
    // itself. Example: with three clients, two copies are made. If the last id is gone by the time
    // its turn comes, every client served got a copy.
    for (int32_t i = 0; i < ids.count(); ++i) {
        auto *node = m_clients.find(ids[i]);
        if (node == nullptr)
            continue;
        if (i + 1 == ids.count()) {
            node->value->queueBaseData(block);
        } else {
            CMemoryBlock copy;
            copy.assign(block.data(), block.size());
            node->value->queueBaseData(copy);
        }
    }
}

// --- client connector ---

CParamInterfaceClientConnectorUni::CParamInterfaceClientConnectorUni() = default;

// unregister does nothing when detachFromParent has already run, so a client is removed from the
// map only once.
CParamInterfaceClientConnectorUni::~CParamInterfaceClientConnectorUni() { unregister(); }

CObject *CParamInterfaceClientConnectorUni::create(CObjectClass *record) {
    auto *object = new CParamInterfaceClientConnectorUni();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CError *CParamInterfaceClientConnectorUni::init() {
    TARN_PASS_ON(CParamInterfaceClientConnector::init());

    // The search starts at the connector's own root. It moves to another object only when the
    // root's "BaseConnectorRootPtr" is a pointer attribute whose target holds a non-null CObject
    // pointer; the attribute points at that pointer, not at the object.
    const CObject *start = getRoot();
    if (const CAttrValue *pointer = start->findAttr("BaseConnectorRootPtr")) {
        if (pointer->type() == CAttrValue::typePointer && pointer->getPointer() != nullptr) {
            CObject *engineRoot = *static_cast<CObject *const *>(pointer->getPointer());
            if (engineRoot != nullptr)
                start = engineRoot;
        }
    }
    const CString &path = getAttrString("base-connector");
    CParamInterfaceBaseConnectorUni *base = nullptr;
    // A failed lookup passes its error on, and the connector stays without a base connector.
    TARN_PASS_ON(start->findObjectChecked(&base, path));

    const int32_t id = base->registerClient(this);
    // On failure the connector keeps no base connector, so sendClientData returns false from then
    // on.
    if (id < 0)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CParamInterfaceClientConnectorUni_init_NoClientId No client id left on '%1'.",
                        base->getFullName());
    m_baseConnector = base;
    m_clientId = id;
    return nullptr;
}

// Setting the pointer to null makes a second call a no-op.
void CParamInterfaceClientConnectorUni::unregister() {
    if (m_baseConnector == nullptr)
        return;
    m_baseConnector->unregisterClient(m_clientId);
    m_baseConnector = nullptr;
}

void CParamInterfaceClientConnectorUni::detachFromParent() {
    unregister();
    CParamInterfaceClientConnector::detachFromParent();
}

// The engine handles the block at once on the calling thread. Its error object is the only
// outcome, and here it becomes a bool.
bool CParamInterfaceClientConnectorUni::sendClientData(CMemoryBlock &block) {
    if (m_baseConnector == nullptr)
        return false;
    CError *error = m_baseConnector->processClientData(block);
    if (error == nullptr)
        return true;
    delete error; // not logged: the result tells the sender, which decides whether it matters
    return false;
}

void CParamInterfaceClientConnectorUni::buildAttrTable(CObjectClass *record) {
    CParamInterfaceClientConnector::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("base-connector", CAttrType::text);
}

} // namespace tarn
