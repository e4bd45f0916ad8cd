/*
 * Keeps popup requests in an owned array and handles them in onUpdateTimer, which both queuePopup
 * and the timer's relayed "tick" call. Each pass creates every request whose replaced popup has
 * gone, using createPopup under the asking view, and drops the requests that waited too long.
 * manageTimer then creates a timer child while requests remain and releases it once the list is
 * empty. When the new object is a popup window, createPopup tells the owner window through
 * "popup-changed", then tells the asking view through "popup-created".
 */
#include "UI/CWindowOpener.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "UI/CView.h"
#include "UI/RenderClock.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CWindowOpener";
// Fixed locations of the handler entry and of the steps below: stored error texts carry them (see
// TARN_PASS_ON_AT).
constexpr int32_t kQueueUpdateLine = 46;
constexpr int32_t kUpdateTimerLine = 57;
constexpr int32_t kCreatePopupLine = 64;
constexpr int32_t kManageTimerLine = 81;
constexpr int32_t kCreateTimerLine = 97;
constexpr int32_t kCreateChildLine = 137;
constexpr int32_t kPopupChangedLine = 158;
constexpr int32_t kPopupCreatedLine = 167;

// The window renderer of a view's window: named by the "window" of its root view.
CObject *windowOfView(const CView *view) {
    // A view with no root is taken as its own root. An empty "window" gives null without a lookup.
    const CView *root = view->rootCView() != nullptr ? view->rootCView() : view;
    const CString &name = root->getAttrString("window");
    return name.isEmpty() ? nullptr : view->findObject(name);
}

} // namespace

CWindowOpener::~CWindowOpener() = default;

// The constructor is private, so the registry builds openers only through this factory, which
// gives the object its class record.
CObject *CWindowOpener::create(CObjectClass *record) {
    auto *opener = new CWindowOpener();
    if (opener != nullptr)
        opener->setClassRecord(record);
    return opener;
}

void CWindowOpener::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // This is the event that manageTimer connects to the timer child's "tick".
    record->addEvent("update-timer", static_cast<CEventHandler>([](CObject *object) {
                         return withLocation(static_cast<CWindowOpener *>(object)->onUpdateTimer(), kUnit,
                                             kUpdateTimerLine);
                     }));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("timer-tag", CAttrType::text);
    // "update-fps" is read only when a timer is created, and "wait-timeout" is copied into a
    // request when it is queued, so a change affects only later timers and requests.
    record->declareAttr("update-fps", CAttrType::integer);
    record->declareAttr("wait-timeout", CAttrType::real);
}

CError *CWindowOpener::queuePopup(const CString &opener, const CString &templateName, const CString &popupName,
                                  const CAttrMap &params, const CString &replaced, bool showErrors) {
    CRequest *request = nullptr;
    // A request from the same view for the same template is overwritten in its place. Example:
    // view V queues template T twice; the second call rewrites the first request and the count
    // stays 1.
    for (int32_t i = 0; i < m_requests.count() && request == nullptr; ++i)
        if (m_requests[i]->opener == opener && m_requests[i]->templateName == templateName)
            request = m_requests[i];
    if (request == nullptr) {
        request = new CRequest();
        m_requests.append(request);
    }
    request->opener = opener;
    request->templateName = templateName;
    request->popupName = popupName;
    request->params = params;
    request->showErrors = showErrors;
    request->replaced = replaced;
    // Set on every queue, so a replaced request starts its wait again from now.
    request->queuedAt = renderClock();
    request->waitTimeout = getAttrReal("wait-timeout");
    return withLocation(onUpdateTimer(), kUnit, kQueueUpdateLine, getFullName());
}

CError *CWindowOpener::onUpdateTimer() {
    CError *firstError = nullptr;
    // The index does not advance after a take or a remove, because the next request has moved into
    // slot i.
    for (int32_t i = 0; i < m_requests.count();) {
        CRequest *request = m_requests[i];
        // A request is ready when it replaces nothing or when its replaced object is no longer
        // found by name.
        if (request->replaced.isEmpty() || findObject(request->replaced) == nullptr) {
            // Out of the list while it is created: the events of the creation may queue and update again, and
            // must neither create it a second time nor have it replaced by a newer request.
            CRequest *taken = m_requests.take(i);
            CError *error = createPopup(*taken);
            delete taken;
            // A popup that cannot be created is dropped after its error: it must not hold up the others.
            if (error == nullptr)
                continue;
            error = withLocation(error, kUnit, kCreatePopupLine, getFullName());
            if (firstError == nullptr)
                firstError = error;
            else
                logAndRelease(error);
            continue;
        }
        // Checked only for requests still waiting. Example: queued at 10.0 with timeout 5.0, it is
        // kept at exactly 15.0, because the difference is not greater than the timeout, and
        // dropped at 15.1.
        if (renderClock() - request->queuedAt > request->waitTimeout)
            m_requests.remove(i);
        else
            ++i;
    }
    // Runs even after creation errors, so the timer still follows the list. When both fail, the
    // creation error is returned and the timer error goes to the log.
    CError *timerError = withLocation(manageTimer(), kUnit, kManageTimerLine, getFullName());
    if (firstError == nullptr)
        return timerError;
    logAndRelease(timerError);
    return firstError;
}

CError *CWindowOpener::createPopup(const CRequest &request) {
    // An empty opener, one that is gone or one that is not a view gives no popup and no error; the
    // caller then deletes the request, so it is dropped silently.
    auto *view = request.opener.isEmpty() ? nullptr : dynamic_cast<CView *>(findObject(request.opener));
    if (view == nullptr)
        return nullptr;
    CObject *popup = nullptr;
    CError *error = view->createChild(&popup, request.templateName, request.popupName, true, &request.params, nullptr);
    if (error != nullptr && popup != nullptr) {
        // A half-made window would stay registered, and a modal one would block the editor.
        releaseObject(popup);
        popup = nullptr;
    }
    // With showErrors the view shows the error itself, and a true result ends the creation with no
    // error for the caller. Without it, the error goes up to onUpdateTimer.
    if (request.showErrors) {
        if (view->showErrorMessage(error, emptyString, true))
            return nullptr;
    } else {
        TARN_PASS_ON_AT(error, kCreateChildLine);
    }
    // Read once from the new object: "is-popup-window" decides whether the owner window is told,
    // and the window name goes to the asking view.
    const bool isPopupWindow = popup->getAttrBool("is-popup-window");
    const CString popupName = popup->getFullName();
    const CString window = popup->getAttrString("window");
    if (isPopupWindow)
        if (CObject *owner = windowOfView(view)) {
            CAttrMap params;
            params.findOrInsert("opener")->value.setFromText(view->getFullName());
            params.findOrInsert("popup")->value.setFromText(popupName);
            TARN_PASS_ON_AT(owner->runEvent("popup-changed", params), kPopupChangedLine);
        }
    CAttrMap params;
    params.findOrInsert("is-popup")->value.setInt(isPopupWindow ? 1 : 0);
    params.findOrInsert("window")->value.setFromText(window);
    return withLocation(view->runEvent("popup-created", params), kUnit, kPopupCreatedLine, getFullName());
}

CError *CWindowOpener::manageTimer() {
    // Only two changes: create the timer when requests wait and none exists, or release it when
    // none wait and one exists. Any other call does nothing, so calling this after every update is
    // harmless.
    if (!m_requests.isEmpty() && m_updateTimer == nullptr) {
        CAttrMap attrs;
        attrs.findOrInsert("fps")->value.setInt(getAttrInt("update-fps"));
        CObject *timer = nullptr;
        // On failure, a timer left half made is released and m_updateTimer stays null, so the next
        // update tries again.
        if (CError *error = createChild(&timer, getAttrString("timer-tag"), "update-timer", true, &attrs, nullptr)) {
            if (timer != nullptr)
                releaseObject(timer);
            return withLocation(error, kUnit, kCreateTimerLine, getFullName());
        }
        m_updateTimer = timer;
        // Relays the timer's "tick" to this object's "update-timer" event.
        listenObject(timer->getFullName(), "tick", "update-timer");
    } else if (m_requests.isEmpty() && m_updateTimer != nullptr) {
        // The listener is removed while the timer's full name can still be read, before the timer
        // is released.
        unlistenObject(m_updateTimer->getFullName(), "tick");
        m_updateTimer->releaseBridged();
        m_updateTimer = nullptr;
    }
    return nullptr;
}

} // namespace tarn
