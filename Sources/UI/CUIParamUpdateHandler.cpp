/*
 * Implements the owner side of the UI parameter reports. Until registerUIParam is first called,
 * every report goes straight to the overridable hooks. After that, a map from id to entry
 * (relative path, counted flag, linked UI parameter) decides everything: performRegisterUIParam
 * links a child by full name, and activity reports recompute m_allActive and, for a view, its
 * disabled state. Value changes reach handleRegisteredUIParamChange with the entry's id only while
 * m_allActive holds.
 */
#include "UI/CUIParamUpdateHandler.h"

#include "Core/CObject.h"
#include "UI/CUIParam.h"
#include "UI/CView.h"

namespace tarn {

namespace {
const char kUnit[] = "Sources/UI/CUIParamUpdateHandler";
}

CUIParamUpdateHandler::~CUIParamUpdateHandler() = default;

void CUIParamUpdateHandler::handleUIParamRegistered(CUIParam *) {}
void CUIParamUpdateHandler::handleUIParamActive(CUIParam *) {}
void CUIParamUpdateHandler::handleUIParamInactive(CUIParam *) {}
CError *CUIParamUpdateHandler::handleUIParamChange(CUIParam *, int32_t, int32_t) { return nullptr; }
CError *CUIParamUpdateHandler::handleRegisteredUIParamChange(CUIParamChangeInfo *) { return nullptr; }

int32_t CUIParamUpdateHandler::registerUIParam(const CString &path, bool counted) {
    // From here on every report takes the registered path, so registration must happen before the
    // children report.
    m_hasIds = true;
    // Ids count up from 0 in call order; for example, the third call returns 2.
    const int32_t id = m_nextId++;
    auto *entry = new CEntry();
    entry->counted = counted;
    entry->path = path;
    m_ids.findOrInsert(id)->value = entry;
    return id;
}

CError *CUIParamUpdateHandler::performRegisterUIParam(CUIParam *param) {
    if (!m_hasIds) {
        handleUIParamRegistered(param);
        return nullptr;
    }
    // Relative paths can only be resolved by an object, so an owner that is not one fails here.
    auto *owner = dynamic_cast<CObject *>(this);
    if (owner == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CUIParamUpdateHandler_registerUIParam_NotObject Not an object.");
    for (auto &node : m_ids) {
        CEntry *entry = node.value;
        // The first entry whose path resolves to the child's full name is linked. A child that
        // matches no path stays unlinked and is not reported.
        if (owner->resolveFullName(entry->path) == param->getFullName()) {
            entry->param = param;
            return withLocation(checkUIParamActivity(), kUnit, __LINE__, owner->getFullName());
        }
    }
    return nullptr;
}

CError *CUIParamUpdateHandler::checkUIParamActivity() { return checkActivity(true); }

CError *CUIParamUpdateHandler::checkActivity(bool reevaluate) {
    // Re-evaluating calls isActive, which may report back and re-enter this check. The stored flag
    // is used while a child is being released.
    auto activeNow = [reevaluate](CUIParam *param) { return reevaluate ? param->isActive() : param->wasActive(); };
    m_allActive = true;
    for (auto &node : m_ids) {
        const CEntry *entry = node.value;
        if (!entry->counted)
            continue;
        // The first counted entry that is unlinked (unless unlinked counts as active) or inactive
        // makes the owner not all active. Uncounted entries never matter.
        if (entry->param == nullptr) {
            if (m_unlinkedCountsAsActive)
                continue;
            m_allActive = false;
            break;
        }
        if (!activeNow(entry->param)) {
            m_allActive = false;
            break;
        }
    }
    // With both disable flags off, the view's disabled state is left as it is.
    if (!m_disableWhenUnlinked && !m_disableWhenInactive)
        return nullptr;
    bool disable = false;
    for (auto &node : m_ids) {
        const CEntry *entry = node.value;
        if (!entry->counted)
            continue;
        // The disable rule can be looser than the activity rule: with m_disableWhenInactive off
        // and one counted child linked but inactive, m_allActive is false yet the view stays
        // enabled.
        if (entry->param == nullptr) {
            if (m_unlinkedCountsAsActive || !m_disableWhenUnlinked)
                continue;
            disable = true;
            break;
        }
        if (m_disableWhenInactive && !activeNow(entry->param)) {
            disable = true;
            break;
        }
    }
    if (auto *view = dynamic_cast<CView *>(this))
        return withLocation(view->setDisabled(disable), kUnit, __LINE__, view->getFullName());
    return nullptr;
}

CError *CUIParamUpdateHandler::notifyUIParamActive(CUIParam *param) {
    if (!m_hasIds) {
        handleUIParamActive(param);
        return nullptr;
    }
    // In registered mode the reporting child is not singled out; the whole owner is re-checked.
    return withLocation(checkUIParamActivity(), kUnit, __LINE__);
}

CError *CUIParamUpdateHandler::notifyUIParamInactive(CUIParam *param) {
    if (!m_hasIds) {
        handleUIParamInactive(param);
        return nullptr;
    }
    return withLocation(checkUIParamActivity(), kUnit, __LINE__);
}

CError *CUIParamUpdateHandler::handleUIParam(CUIParam *param, int32_t first, int32_t count) {
    if (!m_hasIds)
        return withLocation(handleUIParamChange(param, first, count), kUnit, __LINE__);
    // Re-checked before delivery so that the decision uses current activity; a check error stops
    // the delivery.
    if (CError *error = checkUIParamActivity())
        return withLocation(error, kUnit, __LINE__);
    if (!m_allActive)
        return nullptr;
    // A change from a child linked to no id is dropped, and only the first matching id is
    // reported.
    for (auto &node : m_ids) {
        if (node.value->param != param)
            continue;
        CUIParamChangeInfo info;
        info.firstElement = first;
        info.elementCount = count;
        info.param = param;
        info.id = node.key;
        return withLocation(handleRegisteredUIParamChange(&info), kUnit, __LINE__);
    }
    return nullptr;
}

CUIParam *CUIParamUpdateHandler::getRegisteredUIParam(int32_t id) const {
    // Relies on the flag from the last check, so it can answer null for a child that is linked.
    if (!m_hasIds || !m_allActive)
        return nullptr;
    const auto *node = m_ids.find(id);
    return node != nullptr ? node->value->param : nullptr;
}

void CUIParamUpdateHandler::unlinkUIParam(CUIParam *param) {
    bool linked = false;
    for (auto &node : m_ids)
        if (node.value->param == param) {
            node.value->param = nullptr;
            linked = true;
        }
    // The check runs only when some entry was linked to the child. It uses stored flags, and its
    // error is logged because there is no caller to return it to.
    if (linked)
        logAndRelease(withLocation(checkActivity(false), kUnit, __LINE__));
}

} // namespace tarn
