/*
 * Drives core:timer objects. init makes a hidden window of the class registered by timerClass and
 * stores the object in its user data; the fps and interval handlers turn their value into a
 * period, and initTimer sets a system timer with id 0 on the window for it. wndProc finds the
 * object from the window's user data and sends tick. deinit kills the timer and unhooks the window
 * before the base shuts down.
 */
#include "Core/CTimer.h"

#include "Core/Application.h"
#include "Core/CError.h"
#include "Core/PassOn.h"
#include "Platform/CFloatControlGuard.h"

#include <cmath>

namespace tarn {

// Destroyed at unload before the class records (105) and every earlier process-wide object.
__attribute__((init_priority(106))) CTimerClass timerClass;

namespace {

const char *const kUnit = "Sources/Core/CTimer";

constexpr double kEpsilon = 2.220446049250313e-16;
// Periods are whole milliseconds of the system timer, up to its maximum.
constexpr double kMaximumElapse = 2147483647.0;

bool near(double a, double b) { return std::fabs(a - b) <= kEpsilon; }

} // namespace

CObject *CTimer::create(CObjectClass *record) {
    CTimer *timer = new CTimer();
    if (timer != nullptr)
        timer->setClassRecord(record);
    return timer;
}

void CTimer::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("fps", TARN_ATTR_WRAPPER(CTimer, attrFps, kUnit));
    record->addAttr("interval", TARN_ATTR_WRAPPER(CTimer, attrInterval, kUnit));
}

uint32_t CTimer::elapseOf(double period) {
    // Example: 1/7 s gives 142.857, rounded to 143 ms; NaN, zero and negative periods fail the
    // test below and give 0.
    double milliseconds = roundHalfAway(period * 1000);
    if (!(milliseconds > 0))
        return 0;
    return static_cast<uint32_t>(std::fmin(milliseconds, kMaximumElapse));
}

CError *CTimer::init() {
    if (CError *error = CObject::init())
        return error;
    platform::SystemError code = 0;
    const CString &className = timerClass.getClassName();
    // An empty class name means the window class was never set up; the error then gets
    // errorClassNotFound as its code.
    m_window = className.isEmpty() ? nullptr : platform::createHiddenWindow(className.text16(), moduleHandle, &code);
    if (m_window == nullptr) {
        if (code == 0)
            code = platform::errorClassNotFound;
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CTimer_init_CreateWindow Timer window creation error %1.",
                        CString::fromInt(static_cast<int32_t>(code)));
    }
    platform::setWindowUserData(m_window, this);
    // A period of 0 means no timer yet, so the first fps or interval value always counts as a
    // change.
    m_period = 0;
    return nullptr;
}

CError *CTimer::initAttrs() {
    if (CError *error = CObject::initAttrs())
        return error;
    // No period was set by the attributes, so initTimer only stops a running timer here.
    if (near(m_period, 0))
        return initTimer();
    return nullptr;
}

void CTimer::deinit() {
    if (m_running) {
        platform::killWindowTimer(m_window, 0);
        m_running = 0;
    }
    if (m_window != nullptr) {
        // Cleared before destruction so a message that still arrives falls through to the default
        // procedure.
        platform::setWindowUserData(m_window, nullptr);
        platform::destroyWindow(m_window);
        m_window = nullptr;
    }
    CObject::deinit();
}

CError *CTimer::attrFps(CAttrValue &value) {
    double fps = value.getReal();
    // A rate that is no finite number would give no period at all.
    if (!std::isfinite(fps) || fps <= 0.0001)
        fps = 30;
    double period;
    // Example: 60 fps gives 10 ms, not 1/60 s; 25 fps gives 0.04 s, 40 ms; 0 or a non-finite value
    // counts as 30 and gives 20 ms.
    if (near(fps, 60))
        period = 0.01;
    else if (near(fps, 40))
        period = 0.015;
    else if (near(fps, 30))
        period = 0.02;
    else
        period = std::fabs(1 / fps);
    return changePeriod(period, __LINE__);
}

CError *CTimer::attrInterval(CAttrValue &value) {
    double interval = value.getReal();
    if (!std::isfinite(interval) || interval <= 0.0001)
        interval = 1.0 / 30;
    return changePeriod(interval, __LINE__);
}

CError *CTimer::changePeriod(double period, int line) {
    // An unchanged period keeps the running timer as it is; line is the attribute handler's,
    // passed on with any error of initTimer.
    if (near(period, m_period))
        return nullptr;
    m_period = period;
    TARN_PASS_ON_AT(initTimer(), line);
    return nullptr;
}

CError *CTimer::initTimer() {
    if (m_running) {
        platform::killWindowTimer(m_window, 0);
        m_running = 0;
    }
    if (m_period <= 0)
        return nullptr;
    platform::SystemError code = 0;
    // With no window, or when the system refuses, handle is 0; a code of 0 is then replaced by
    // errorInvalidWindow.
    uintptr_t handle = m_window != nullptr ? platform::setWindowTimer(m_window, 0, elapseOf(m_period), &code) : 0;
    if (handle == 0) {
        if (code == 0)
            code = platform::errorInvalidWindow;
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CTimer_initTimer_createTimer Timer creation error %1.",
                        CString::fromInt(static_cast<int32_t>(code)));
    }
    m_timerHandle = handle;
    m_running = 1;
    return nullptr;
}

intptr_t CTimer::wndProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                         intptr_t longParameter) {
    platform::CFloatControlGuard floatGuard;
    // Null before init links the window to the object and after deinit unlinks it.
    auto *timer = static_cast<CTimer *>(platform::windowUserData(window));
    if (timer == nullptr || message != platform::windowMessageTimer)
        return platform::defaultWindowProcedure(window, message, wordParameter, longParameter);
    // The error of a tick is logged and released here, as the message procedure has no caller to
    // return it to.
    logAndRelease(withLocation(timer->notify("tick", false), kUnit, __LINE__, timer->getFullName()));
    return 0;
}

CTimerClass::~CTimerClass() {
    if (m_registered)
        platform::unregisterWindowClass(m_className.text16(), moduleHandle);
}

CError *CTimerClass::init(const CString &prefix) {
    m_windowClass = platform::WindowClassRecord();
    m_windowClass.procedure = &CTimer::wndProc;
    m_windowClass.instance = moduleHandle;
    m_className = prefix;
    m_className.append("Timer");
    // Widened before text16 is taken for the class record and, later, for unregistration.
    m_className.widen();
    m_windowClass.name = m_className.text16();
    platform::SystemError result = platform::registerWindowClass(m_windowClass);
    if (result == 0) {
        m_registered = 1;
        return nullptr;
    }
    // A class already registered under that name is used, but m_registered stays 0, so the
    // destructor does not unregister it.
    if (result == platform::errorClassAlreadyExists)
        return nullptr;
    return addError(nullptr, kUnit, __LINE__, emptyString,
                    "@tarnstr_CTimerClass_init_ClassRegError Unable to register timer window class '%1': error %2.",
                    m_className, CString::fromInt(static_cast<int32_t>(result)));
}

} // namespace tarn
