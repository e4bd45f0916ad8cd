#pragma once
// Registry type "core:timer": an object of a tree that sends the notification "tick" to its listeners at a
// fixed rate, set by "fps" (frames per second) or "interval" (seconds), whichever was handled last. Each
// timer owns a hidden window of the timer window class and a system timer on it, so every tick arrives
// through the message loop of the thread that created the timer.
#include "Core/CObject.h"
#include "Platform/Window.h"

#include <cstdint>

namespace tarn {

class CTimer : public CObject {
public:
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Initialisation: the base, then the hidden window.
    CError *init() override;
    // Attribute reading: the base (which runs "fps" and "interval"), then makes sure a timer without a period is
    // stopped.
    CError *initAttrs() override;
    // Shutdown: stops the timer and destroys the window, then the base.
    void deinit() override;
    // Handler of "fps": 60, 40 and 30 frames give 10, 15 and 20 ms; any other rate r gives 1/r seconds; a rate
    // of 0.0001 or less, or none, counts as 30.
    virtual CError *attrFps(CAttrValue &value);
    // Handler of "interval", in seconds; 0.0001 or less, or none, counts as 1/30.
    virtual CError *attrInterval(CAttrValue &value);

    // (Re)starts the system timer from the current period; a period of 0 only stops it.
    CError *initTimer();

    // The procedure of the timer window class: WM_TIMER becomes "tick".
    static intptr_t wndProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                            intptr_t longParameter);

    // The system timer's elapse time for a period in seconds: whole milliseconds, halves away from zero,
    // at most the system's maximum.
    static uint32_t elapseOf(double period);

    double getPeriod() const { return m_period; }
    bool isRunning() const { return m_running != 0; }
    platform::WindowHandle getWindow() const { return m_window; }

private:
    CTimer() = default;
    // Steps common to both attributes: a new period restarts the timer.
    CError *changePeriod(double period, int line);

    uintptr_t m_timerHandle = 0;
    platform::WindowHandle m_window = nullptr;
    double m_period = 0;
    uint8_t m_running = 0;
};

// The timer window class: registered once per process at start-up, unregistered at unload when this
// process registered it.
class CTimerClass {
public:
    CTimerClass() = default;
    ~CTimerClass();
    CTimerClass(const CTimerClass &) = delete;
    CTimerClass &operator=(const CTimerClass &) = delete;

    // Registers prefix + "Timer" for the library module; a class of that name that exists already is used
    // as it is.
    CError *init(const CString &prefix);

    const CString &getClassName() const { return m_className; }
    bool isRegistered() const { return m_registered != 0; }

private:
    platform::WindowClassRecord m_windowClass;
    uint8_t m_registered = 0;
    CString m_className;
};

extern CTimerClass timerClass;

} // namespace tarn
