#pragma once
// One gesture mode of the control surface's pointer input. The input level begins a gesture on the press that
// starts it, routes the moves to it while it is active and ends it on the release; a gesture owns the state it
// keeps between those messages and reaches the surface it belongs to for the rest.
//
// Editor thread only; no lock.
#include "Core/CError.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CControlSurfaceEvents;

class CControlSurfaceGesture {
public:
    // The position (view-relative pixels) and modifiers of one pointer message; fine when the change is to be
    // finer (Shift, or the right button held in a slider's left drag).
    struct Pointer {
        double x = 0.0;
        double y = 0.0;
        bool isDouble = false;
        bool alt = false;
        bool ctrl = false;
        bool shift = false;
        bool fine = false;
    };

    explicit CControlSurfaceGesture(CControlSurfaceEvents &surface) : m_surface(surface) {}
    virtual ~CControlSurfaceGesture() = default;
    CControlSurfaceGesture(const CControlSurfaceGesture &) = delete;
    CControlSurfaceGesture &operator=(const CControlSurfaceGesture &) = delete;

    // Whether the gesture runs: from the message that starts it to its release or cancel.
    bool isActive() const { return m_active; }
    virtual CError *begin(const Pointer &pointer) = 0;
    virtual CError *move(const Pointer &pointer) = 0;
    virtual CError *release(const Pointer &pointer) = 0;
    // Drops the gesture without committing anything.
    virtual void cancel() = 0;

protected:
    CControlSurfaceEvents &surface() const { return m_surface; }
    // The surface's name: the steps of a gesture pass their errors on as the surface's own.
    const CString &getFullName() const;
    void setActive(bool active) { m_active = active; }

private:
    CControlSurfaceEvents &m_surface;
    bool m_active = false;
};

} // namespace tarn
