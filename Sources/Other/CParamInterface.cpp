/*
 * Implements both connector ends. The base connector holds the engine-side object under its lock
 * and runs each incoming client message on it at once. The client connector appends engine
 * messages to a lazily created queue under its queue lock and announces them through its own proxy
 * notification. Its handler later swaps the whole queue out and runs the messages in order on the
 * client object, under the main lock and then the client's lock.
 */
#include "Other/CParamInterface.h"

#include "Core/CError.h"
#include "Core/PassOn.h"
#include "Other/CInterfaceMessage.h"
#include "Other/CParamInterfaceBase.h"
#include "Other/CParamInterfaceClient.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Other/CParamInterface";

} // namespace

// --- base connector ---

CParamInterfaceBaseConnector::CParamInterfaceBaseConnector() = default;

void CParamInterfaceBaseConnector::setBaseObject(CParamInterfaceBase *base) {
    CCriticalSectionLock hold(connectorLock);
    m_baseObject = base;
}

CParamInterfaceBase *CParamInterfaceBaseConnector::getBaseObject() {
    CCriticalSectionLock hold(connectorLock);
    return m_baseObject;
}

CError *CParamInterfaceBaseConnector::processClientData(const CMemoryBlock &block) {
    CCriticalSectionLock hold(connectorLock);
    // Without a base object, as after the base's deinit, the message is refused with an error.
    if (m_baseObject == nullptr)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CParamInterfaceBaseConnector_processClientData_NoBaseObject No base object defined.");
    CParamInterfaceBase &base = *m_baseObject;
    // Both locks stay held for the whole run, including the handler's field reads from
    // base.messageReader.
    CCriticalSectionLock message(base.messageLock);
    TARN_PASS_ON(CInterfaceMessage::run(base, base.messageReader, block.data(), block.size()));
    return nullptr;
}

// --- client connector ---

CParamInterfaceClientConnector::CParamInterfaceClientConnector() = default;

CParamInterfaceClientConnector::~CParamInterfaceClientConnector() { delete m_queue; }

void CParamInterfaceClientConnector::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("process-base-data", TARN_EVENT_WRAPPER(CParamInterfaceClientConnector, onProcessBaseData, kUnit));
}

CError *CParamInterfaceClientConnector::init() {
    TARN_PASS_ON(CObject::init());
    listenObject(getFullName(), "process-base-data-proxy", "process-base-data");
    return nullptr;
}

void CParamInterfaceClientConnector::setClientObject(CParamInterfaceClient *client) {
    CCriticalSectionLock hold(mainLock);
    m_clientObject = client;
}

CParamInterfaceClient *CParamInterfaceClientConnector::getClientObject() {
    CCriticalSectionLock hold(mainLock);
    return m_clientObject;
}

int32_t CParamInterfaceClientConnector::queuedCount() {
    CCriticalSectionLock hold(m_queueLock);
    return m_queue != nullptr ? m_queue->count() : 0;
}

void CParamInterfaceClientConnector::queueBaseData(CMemoryBlock &block) {
    {
        CCriticalSectionLock hold(m_queueLock);
        if (m_queue == nullptr)
            m_queue = new Queue();
        auto *kept = new CMemoryBlock();
        // The bytes move into a block the queue owns, leaving the caller's block empty.
        kept->takeFrom(block);
        m_queue->append(kept);
    }
    // The announcement is sent after the queue lock is released, so the queue lock stays only
    // around the append.
    logAndRelease(withLocation(notify("process-base-data-proxy"), kUnit, __LINE__, getFullName()));
}

CError *CParamInterfaceClientConnector::onProcessBaseData() {
    Queue *taken = nullptr;
    {
        CCriticalSectionLock hold(m_queueLock);
        // Swapping the queue out lets new messages queue into a fresh one while this batch runs. A
        // null queue means an earlier run already took them.
        taken = m_queue;
        m_queue = nullptr;
    }
    if (taken == nullptr)
        return nullptr;
    CError *result = nullptr;
    {
        CCriticalSectionLock main(mainLock);
        if (m_clientObject == nullptr) {
            result = addError(nullptr, kUnit, __LINE__, getFullName(),
                              "@tarnstr_CParamInterfaceClientConnector_onProcessBaseData_NoClientObject No client "
                              "object defined.");
        } else {
            CParamInterfaceClient &client = *m_clientObject;
            CCriticalSectionLock clientHold(client.clientLock);
            // Messages run in arrival order. The first error stops the batch, and the rest are
            // freed with it.
            for (CMemoryBlock *message : *taken) {
                if (CError *error =
                        CInterfaceMessage::run(client, client.messageReader, message->data(), message->size())) {
                    result = withLocation(error, kUnit, __LINE__, getFullName());
                    break;
                }
            }
        }
    }
    delete taken;
    return result;
}

} // namespace tarn
