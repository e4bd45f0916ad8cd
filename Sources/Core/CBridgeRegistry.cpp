/*
 * Keeps the process-wide record of bridge sources in 64 stripes, each a lock plus an ordered map
 * from a source's address to a dying flag. create builds the stripes in raw storage, either from a
 * static object or from the first enter, and registers destroy with atexit. A source's constructor
 * enters it, and its destructor marks it dying and then removes it, each step under the stripe
 * lock that stripeOf picks. Lookup takes that same lock and keeps it for its own lifetime, so the
 * state it reports cannot change while the bridge acts on it.
 */
#include "Core/CBridgeRegistry.h"

#include <cstdlib>
#include <new>

namespace tarn {

namespace {

// Value of a stripe entry: whether the source's destructor has begun.
using StripeSet = CTreeMap<const CBridgeBase *, uint8_t>;

// unset before create, ready while the stripes exist, gone after destroy; only ready lets a call
// touch the stripes, so after destroy every source reads as absent.
enum class RegistryState : uint8_t { unset, ready, gone };

// Raw storage, built and torn down by create and destroy rather than by static constructors and destructors,
// whose order across units is not ours to choose.
alignas(CCriticalSection) unsigned char g_lockStorage[sizeof(CCriticalSection) * CBridgeRegistry::kStripeCount];
alignas(StripeSet) unsigned char g_setStorage[sizeof(StripeSet) * CBridgeRegistry::kStripeCount];
RegistryState g_state = RegistryState::unset;

CCriticalSection &stripeLock(int stripe) {
    return std::launder(reinterpret_cast<CCriticalSection *>(g_lockStorage))[stripe];
}

StripeSet &stripeSet(int stripe) { return std::launder(reinterpret_cast<StripeSet *>(g_setStorage))[stripe]; }

// Before any process-wide source: the settings stores are built after this, at a later priority.
struct RegistrySetUp {
    RegistrySetUp() { CBridgeRegistry::create(); }
};
// Priority 102 runs this before static objects of later priorities, and so before the settings
// stores that are sources.
__attribute__((init_priority(102))) RegistrySetUp g_registrySetUp;

} // namespace

void CBridgeRegistry::create() {
    if (g_state != RegistryState::unset)
        return;
    for (int i = 0; i < kStripeCount; ++i)
        new (g_lockStorage + i * sizeof(CCriticalSection)) CCriticalSection(CCriticalSection::kDefaultSpinCount);
    for (int i = 0; i < kStripeCount; ++i)
        new (g_setStorage + i * sizeof(StripeSet)) StripeSet();
    g_state = RegistryState::ready;
    std::atexit(destroy);
}

void CBridgeRegistry::destroy() {
    if (g_state != RegistryState::ready)
        return;
    // Set first, so that create will not rebuild and any later call stops at its ready check.
    g_state = RegistryState::gone;
    for (int i = kStripeCount - 1; i >= 0; --i)
        stripeSet(i).~StripeSet();
    for (int i = kStripeCount - 1; i >= 0; --i)
        stripeLock(i).~CCriticalSection();
}

bool CBridgeRegistry::isReady() { return g_state == RegistryState::ready; }

int CBridgeRegistry::stripeOf(const void *source) {
    int64_t a = static_cast<int64_t>(reinterpret_cast<uintptr_t>(source));
    // Example: address 0x1000 gives 0x100 ^ 0x1 ^ 0 ^ 0 = 0x101, and masking with 63 leaves stripe
    // 1.
    return static_cast<int>(((a >> 4) ^ (a >> 12) ^ (a >> 20) ^ (a >> 28)) & (kStripeCount - 1));
}

CBridgeRegistry::SourceState CBridgeRegistry::stateOf(const CBridgeBase *source) {
    Lookup lookup(source);
    return lookup.state();
}

CBridgeRegistry::Lookup::Lookup(const CBridgeBase *source) : m_lock(nullptr), m_state(SourceState::absent) {
    if (source == nullptr || g_state != RegistryState::ready)
        return;
    int stripe = stripeOf(source);
    m_lock = &stripeLock(stripe);
    m_lock->enter();
    // A nonzero entry was set by markDying; a source with no entry stays absent.
    if (const StripeSet::Node *node = stripeSet(stripe).find(source))
        m_state = node->value != 0 ? SourceState::dying : SourceState::alive;
}

CBridgeRegistry::Lookup::~Lookup() {
    if (m_lock != nullptr)
        m_lock->leave();
}

void CBridgeRegistry::enter(CBridgeBase *source) {
    // A source built before the static set-up has run creates the stripes itself.
    if (g_state == RegistryState::unset)
        create();
    if (g_state != RegistryState::ready)
        return;
    int stripe = stripeOf(source);
    CCriticalSectionLock hold(stripeLock(stripe));
    // Zero marks the source alive; a reused address that still has an entry is reset to alive.
    stripeSet(stripe).findOrInsert(source)->value = 0;
}

void CBridgeRegistry::markDying(CBridgeBase *source) {
    if (g_state != RegistryState::ready)
        return;
    int stripe = stripeOf(source);
    CCriticalSectionLock hold(stripeLock(stripe));
    if (StripeSet::Node *node = stripeSet(stripe).find(source))
        node->value = 1;
}

void CBridgeRegistry::remove(CBridgeBase *source) {
    if (g_state != RegistryState::ready)
        return;
    int stripe = stripeOf(source);
    CCriticalSectionLock hold(stripeLock(stripe));
    stripeSet(stripe).remove(source);
}

} // namespace tarn
