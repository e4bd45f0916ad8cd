/*
 * Caches real-DFT set-ups per context. get finds or creates the workspace registered under kKey.
 * takeSetup pops a free set-up of the requested order or builds a new one, and returnSetup pushes
 * a set-up onto a singly linked free list for its order in m_free. Each set-up holds a description
 * buffer and a scratch buffer acquired from the context. makeSetup sizes these through CFFTKit,
 * initialises the description and stores a handle to it. The destructor releases only the set-ups
 * on the free lists.
 */
#include "Audio/Filters/CORVELRealDFTWorkspace.h"

#include "Audio/CORVELContext.h"
#include "Audio/Filters/CFFTKit.h"
#include "Core/PoolAlloc.h"

namespace tarn {

CORVELRealDFTWorkspace::CORVELRealDFTWorkspace(CORVELContext *context) : m_context(context) {}

CORVELRealDFTWorkspace::~CORVELRealDFTWorkspace() {
    // Walks each order's linked list, saving next before destroySetup frees the node.
    for (auto &node : m_free) {
        CORVELRealDFTSetup *setup = node.value;
        while (setup != nullptr) {
            CORVELRealDFTSetup *next = setup->next;
            destroySetup(setup);
            setup = next;
        }
        node.value = nullptr;
    }
    m_free.clear();
}

CORVELRealDFTWorkspace *CORVELRealDFTWorkspace::get(CORVELContext *context) {
    if (context == nullptr)
        return nullptr;
    // Later calls on the same context return the workspace stored under kKey, so they share its
    // free lists.
    if (CORVELContextWorkspace *found = context->findWorkspace(kKey))
        return static_cast<CORVELRealDFTWorkspace *>(found);
    auto *workspace = new CORVELRealDFTWorkspace(context);
    if (workspace == nullptr)
        return nullptr;
    return static_cast<CORVELRealDFTWorkspace *>(context->addWorkspace(kKey, workspace));
}

CORVELRealDFTSetup *CORVELRealDFTWorkspace::takeSetup(int32_t order) {
    if (order < kMinOrder || order > kMaxOrder)
        return nullptr;
    // Pops from the head of the list, so the set-up returned most recently is the first one
    // reused.
    if (auto *node = m_free.find(order); node != nullptr && node->value != nullptr) {
        CORVELRealDFTSetup *setup = node->value;
        node->value = setup->next;
        // Clearing next keeps the taken set-up from pointing into the free list.
        setup->next = nullptr;
        return setup;
    }
    return makeSetup(order);
}

void CORVELRealDFTWorkspace::returnSetup(CORVELRealDFTSetup *setup) {
    if (setup == nullptr)
        return;
    // The entry for an order is created the first time a set-up of that order comes back. The
    // set-up is then pushed onto the head of that list.
    auto *node = m_free.findOrInsert(setup->order);
    setup->next = node->value;
    node->value = setup;
}

int32_t CORVELRealDFTWorkspace::freeSetups(int32_t order) const {
    int32_t count = 0;
    if (auto *node = m_free.find(order))
        for (const CORVELRealDFTSetup *s = node->value; s != nullptr; s = s->next)
            ++count;
    return count;
}

CORVELRealDFTSetup *CORVELRealDFTWorkspace::makeSetup(int32_t order) {
    auto *setup = static_cast<CORVELRealDFTSetup *>(poolAlloc(sizeof(CORVELRealDFTSetup)));
    if (setup == nullptr)
        return nullptr;
    setup->context = m_context;
    setup->order = order;
    // For example, order 6 gives a length of 64 and an inverseLength of 0.015625.
    setup->length = int32_t{1} << order;
    setup->inverseLength = 1.0 / setup->length;
    // Each buffer is marked absent before any is acquired, so the failure paths pass destroySetup
    // defined values.
    setup->specBuffer = kORVELNoBuffer;
    setup->workBuffer = kORVELNoBuffer;
    setup->specHandle = kORVELNoBuffer;
    setup->next = nullptr;

    int descriptionBytes = 0, initBytes = 0, workBytes = 0;
    if (CFFTKit::getSizes(order, &descriptionBytes, &initBytes, &workBytes) != CFFTKit::EStatus::ok) {
        destroySetup(setup);
        return nullptr;
    }
    // The init scratch is needed only while CFFTKit::init runs. It is released just after, whether
    // or not the set-up succeeds.
    const int32_t initBuffer = initBytes > 0 ? m_context->acquireBuffer(initBytes) : kORVELNoBuffer;
    setup->specBuffer = m_context->acquireBuffer(descriptionBytes);
    setup->workBuffer = m_context->acquireBuffer(workBytes);
    SFFTKitDescription *description = nullptr;
    // The && chain short-circuits, so CFFTKit::init is called only once every buffer it needs has
    // been acquired.
    const bool ready = (initBytes == 0 || initBuffer != kORVELNoBuffer) && setup->specBuffer != kORVELNoBuffer &&
                       setup->workBuffer != kORVELNoBuffer &&
                       CFFTKit::init(order, m_context->bufferData(setup->specBuffer), descriptionBytes,
                                     m_context->bufferData(initBuffer), &description) == CFFTKit::EStatus::ok;
    m_context->releaseBuffer(initBuffer);
    if (!ready) {
        destroySetup(setup);
        return nullptr;
    }
    // The description may start partway into its buffer. Its byte offset is folded into the handle
    // so the description can be reached from the buffer.
    const int64_t offset =
        reinterpret_cast<char *>(description) - static_cast<char *>(m_context->bufferData(setup->specBuffer));
    setup->specHandle = orvelOffsetHandle(setup->specBuffer, offset);
    // The counter grows only on success; set-ups recycled through takeSetup never reach this line.
    ++m_setupsMade;
    return setup;
}

void CORVELRealDFTWorkspace::destroySetup(CORVELRealDFTSetup *setup) {
    setup->context->releaseBuffer(setup->specBuffer);
    setup->context->releaseBuffer(setup->workBuffer);
    poolFree(setup);
}

} // namespace tarn
