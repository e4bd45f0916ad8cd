#pragma once
// The per-context cache of real-DFT set-ups: transform descriptions and work buffers in context buffers,
// recycled per order so that rebuilding a convolution of the same shape makes no new descriptions.
#include "Audio/CORVELContextWorkspace.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CORVELContext;

// One transform length in use by one convolution stage.
struct CORVELRealDFTSetup {
    CORVELContext *context;
    int32_t order;
    int32_t length;       // L = 2^order
    double inverseLength; // 1/L
    int32_t specBuffer;   // the buffer that holds the description
    int32_t workBuffer;   // the kit's scratch space
    int32_t specHandle;   // the description itself: specBuffer with the description's byte offset
    CORVELRealDFTSetup *next;
};

class CORVELRealDFTWorkspace : public CORVELContextWorkspace {
public:
    static constexpr int32_t kKey = 57311;
    // Transform orders that a stage can ask for (L = 64 to 32768).
    static constexpr int32_t kMinOrder = 6;
    static constexpr int32_t kMaxOrder = 15;

    explicit CORVELRealDFTWorkspace(CORVELContext *context);
    // Destroys every free set-up; set-ups still taken are their holders' to return before the context goes.
    ~CORVELRealDFTWorkspace() override;

    // The workspace of the context, made and handed to the context on first use; null when it cannot be made.
    static CORVELRealDFTWorkspace *get(CORVELContext *context);

    // A set-up of the order: a free one, else a new one. Null for an order outside kMinOrder..kMaxOrder or
    // when its buffers or record cannot be had.
    CORVELRealDFTSetup *takeSetup(int32_t order);
    // Puts a set-up back on the free list of its order.
    void returnSetup(CORVELRealDFTSetup *setup);

    // Set-ups made so far (recycled ones not counted again).
    int32_t setupsMade() const { return m_setupsMade; }
    int32_t freeSetups(int32_t order) const;

private:
    CORVELRealDFTSetup *makeSetup(int32_t order);
    static void destroySetup(CORVELRealDFTSetup *setup);

    CORVELContext *m_context;
    CTreeMap<int32_t, CORVELRealDFTSetup *> m_free;
    int32_t m_setupsMade = 0;
};

} // namespace tarn
