#pragma once

#include "Core/CTreeMap.h"
#include "Platform/CCriticalSection.h"

#include <cstdint>

namespace tarn {

class CBridgeBase;

// The process-wide registry of live bridge sources: 64 stripes, each a lock and an ordered set of sources. A
// bridge consults it before it touches a source it once joined, so that either side may be destroyed first.
//
// A source is alive from the end of its constructor until its destructor begins; from then on it is dying
// while it detaches its subscribers, and absent once it has done so. A dying source is never called into: a
// bridge that wants to leave it waits until the source has let go of the bridge.
class CBridgeRegistry {
public:
    static constexpr int kStripeCount = 64;

    enum class SourceState : uint8_t { absent, alive, dying };

    // Builds the stripes (the locks, then the sets). Runs by itself when the library is loaded, before any
    // process-wide source exists; calling it again does nothing. It registers destroy to run at unload.
    static void create();
    // Empties the stripe sets and deletes the stripe locks, stripe 63 down to 0; the sources are not touched.
    // Every process-wide source must be gone already. Afterwards every source counts as absent.
    static void destroy();
    static bool isReady();

    // The stripe of a source address: ((a >> 4) ^ (a >> 12) ^ (a >> 20) ^ (a >> 28)) & 63.
    static int stripeOf(const void *source);

    // The state of a source as the registry sees it right now (for checks and tests; bridges use Lookup).
    static SourceState stateOf(const CBridgeBase *source);

    // Holds the stripe lock of a source for its own lifetime and tells the source's state under it.
    class Lookup {
    public:
        explicit Lookup(const CBridgeBase *source);
        ~Lookup();
        Lookup(const Lookup &) = delete;
        Lookup &operator=(const Lookup &) = delete;

        SourceState state() const { return m_state; }
        bool isAlive() const { return m_state == SourceState::alive; }

    private:
        CCriticalSection *m_lock;
        SourceState m_state;
    };

private:
    friend class CBridgeBase;

    // Source side, each under the source's stripe lock.
    static void enter(CBridgeBase *source);
    static void markDying(CBridgeBase *source);
    static void remove(CBridgeBase *source);
};

} // namespace tarn
