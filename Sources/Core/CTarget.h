#pragma once

#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "Core/CObject.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"
#include "Core/DebugLog.h"

#include <type_traits>

namespace tarn {

template <class P>
class CTarget;

// Typed link from one object of a description tree to another, named by a path: the text of one of the
// owner's attributes, or a fixed path. The path is resolved from the owner and the class tested at every
// request, so a link always yields what its path names now; the pointer it keeps only serves to notice that
// the answer changed. A change of answer (found, lost or replaced) runs the change event on the listener, and
// the link carries the owner's subscriptions to events of the linked object from one path to the next.
//
// A missing target is never an error: the request yields null, and where the holder asks for it the link
// writes its report lines to the debug log.
//
// T is CObject (no class test), a class derived from CObject, or an interface that objects implement beside
// CObject (the object found is cast across to T). T must be complete where a link is used. A target class
// instantiates its links once, in its own unit, with one line such as `template class CTarget<CView *>;`.
//
// Links live in the trees of the user-interface thread: no locks. A link is a member of its holder and is
// never copied.
template <class T>
class CTarget<T *> : public CCheckedObject {
public:
    CTarget() = default;
    // Withdraws the owner's subscriptions; runs no event.
    ~CTarget() override { unbind(); }

    CTarget(const CTarget &) = delete;
    CTarget &operator=(const CTarget &) = delete;

    // Points the link at the path: attrName's text on owner, or fixedPath when attrName is empty. listener
    // (null: the owner) receives changeEvent after each change of target. The recorded subscriptions move from
    // the previous path's object to the new one. Clears reportMissing and the remembered target, then runs the
    // change notification, so a named change event always runs once here. owner must not be null.
    void bind(CObject *owner, const CString &fixedPath, const CString &changeEvent, CObject *listener,
              const CString &attrName);

    // Records that the owner's handler handlerName is to run whenever the linked object sends eventName, and
    // subscribes at once when the link has an owner and a path. "view-area-update" also makes every new
    // target be asked to announce its area changes ("request-view-area-updates").
    void listenEvent(const CString &eventName, const CString &handlerName);

    // What the path names now, as a T; null when it names nothing or an object that is not a T. Announces a
    // change of answer. With reportMissing set, a null result is reported to the debug log.
    T *find();

    // The same as find, and a null result is always reported.
    T *get();

    // Withdraws the owner's subscriptions and returns the link to its constructed state. Runs no event.
    void unbind();

    // Holders whose target must exist set this right after bind.
    void setReportMissing(bool report) { m_reportMissing = report; }
    bool isReportMissing() const { return m_reportMissing; }

    bool isBound() const { return m_owner != nullptr; }
    CObject *getOwner() const { return m_owner; }
    CObject *getListener() const { return m_listener; }
    const CString &getAttrName() const { return m_attrName; }
    const CString &getFixedPath() const { return m_fixedPath; }
    const CString &getChangeEvent() const { return m_changeEvent; }
    bool requestsViewAreaUpdates() const { return m_requestViewAreaUpdates; }
    // Event of the target -> the owner's handler.
    const CTreeMap<CString, CString> &getSubscriptions() const { return m_subscriptions; }

    // The path the link follows now: the owner's attribute when an attribute name is set (an absent or empty
    // attribute gives the empty path, not the fixed one), else the fixed path.
    CString currentPath() const;

private:
    // Whom the owner's subscription to one event currently goes to: made by subscriber at sender's full name.
    // Withdrawal goes back to exactly that place, even after the owner's attribute has moved on.
    struct Subscribed {
        CObject *subscriber;
        CString sender;
    };

    static T *cast(CObject *object);
    static CObject *asObject(T *target);
    static CString narrow(const CString &text);

    void subscribe(const CString &eventName, const CString &handlerName);
    void withdraw(const CString &eventName);
    void onTargetChanged();
    void reportNotFound(bool bound);

    CString m_attrName;
    CString m_changeEvent;
    CObject *m_listener = nullptr;
    bool m_reportMissing = false;
    T *m_target = nullptr;
    CTreeMap<CString, CString> m_subscriptions;
    bool m_requestViewAreaUpdates = false;
    CString m_fixedPath;
    CObject *m_owner = nullptr;
    CTreeMap<CString, Subscribed> m_subscribed;
};

// --- implementation ---

template <class T>
T *CTarget<T *>::cast(CObject *object) {
    if constexpr (std::is_same_v<T, CObject>)
        return object;
    else
        return dynamic_cast<T *>(object);
}

template <class T>
CObject *CTarget<T *>::asObject(T *target) {
    if constexpr (std::is_base_of_v<CObject, T>)
        return target;
    else if constexpr (std::is_polymorphic_v<T>)
        return dynamic_cast<CObject *>(target);
    else
        return nullptr;
}

template <class T>
CString CTarget<T *>::narrow(const CString &text) {
    CString narrowed(text);
    narrowed.narrow();
    return narrowed;
}

template <class T>
CString CTarget<T *>::currentPath() const {
    if (m_owner != nullptr && !m_attrName.isEmpty())
        return m_owner->getAttrString(m_attrName);
    return m_fixedPath;
}

template <class T>
void CTarget<T *>::subscribe(const CString &eventName, const CString &handlerName) {
    CString path = currentPath();
    if (m_owner == nullptr || path.isEmpty())
        return;
    CString sender = m_owner->resolveFullName(path);
    auto *place = m_subscribed.findOrInsert(eventName);
    // A subscription left at another object (the attribute moved on since) goes before the new one is made.
    if (place->value.subscriber != nullptr && (place->value.subscriber != m_owner || place->value.sender != sender))
        place->value.subscriber->unlistenObject(place->value.sender, eventName);
    place->value.subscriber = m_owner;
    place->value.sender = sender;
    m_owner->listenObject(sender, eventName, handlerName);
}

template <class T>
void CTarget<T *>::withdraw(const CString &eventName) {
    auto *place = m_subscribed.find(eventName);
    if (place == nullptr)
        return;
    // The name may be the node's own key: keep copies before the node goes.
    CObject *subscriber = place->value.subscriber;
    CString sender = place->value.sender;
    CString event = place->key;
    m_subscribed.removeNode(place);
    subscriber->unlistenObject(sender, event);
}

template <class T>
void CTarget<T *>::bind(CObject *owner, const CString &fixedPath, const CString &changeEvent, CObject *listener,
                        const CString &attrName) {
    m_attrName = attrName;
    m_changeEvent = changeEvent;
    m_listener = listener != nullptr ? listener : owner;
    m_reportMissing = false;
    m_target = nullptr;
    m_fixedPath = fixedPath;
    m_owner = owner;

    for (const auto &subscription : m_subscriptions) {
        withdraw(subscription.key);
        subscribe(subscription.key, subscription.value);
    }

    onTargetChanged();
}

template <class T>
void CTarget<T *>::listenEvent(const CString &eventName, const CString &handlerName) {
    m_subscriptions.findOrInsert(eventName)->value = handlerName;
    subscribe(eventName, handlerName);
    if (eventName == "view-area-update")
        m_requestViewAreaUpdates = true;
}

template <class T>
void CTarget<T *>::reportNotFound(bool bound) {
    debugLog(emptyString, "Target object not found: %s (attr: %s)", narrow(currentPath()).text8(),
             narrow(m_attrName).text8());
    if (bound)
        debugLog(emptyString, "Owner: %s", narrow(m_owner->getFullName()).text8());
}

template <class T>
T *CTarget<T *>::find() {
    if (m_owner == nullptr) {
        if (m_reportMissing)
            reportNotFound(false);
        return nullptr;
    }

    T *found = cast(m_owner->findObject(currentPath()));
    if (found != m_target) {
        m_target = found;
        onTargetChanged();
    }
    // A change handler may have resolved the link again meanwhile; the remembered answer is the latest.
    if (m_target != nullptr || !m_reportMissing)
        return m_target;
    reportNotFound(m_owner != nullptr);
    return nullptr;
}

template <class T>
T *CTarget<T *>::get() {
    if (T *found = find())
        return found;
    debugLog(emptyString, "NULL pointer usage detected!");
    if (m_owner != nullptr)
        debugLog(emptyString, "Owner: %s", narrow(m_owner->getFullName()).text8());
    debugLog(emptyString, "ObjectName: %s", narrow(currentPath()).text8());
    return nullptr;
}

template <class T>
void CTarget<T *>::onTargetChanged() {
    if (!m_changeEvent.isEmpty() && m_listener != nullptr) {
        logAndRelease(m_listener->runEvent(m_changeEvent));
    }
    if (m_requestViewAreaUpdates && m_target != nullptr) {
        if (CObject *target = asObject(m_target)) {
            logAndRelease(target->runEvent("request-view-area-updates"));
        }
    }
}

template <class T>
void CTarget<T *>::unbind() {
    while (auto *place = m_subscribed.first())
        withdraw(place->key);
    m_attrName = emptyString;
    m_changeEvent = emptyString;
    m_fixedPath = emptyString;
    m_listener = nullptr;
    m_target = nullptr;
    m_owner = nullptr;
    m_reportMissing = false;
    m_requestViewAreaUpdates = false;
    m_subscriptions.clear();
}

extern template class CTarget<CObject *>;

} // namespace tarn
