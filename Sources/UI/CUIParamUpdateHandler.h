#pragma once
// What every owner of "ui:ui-param" children implements beside its object base: the UI parameters report to
// their parent through it when they link, turn usable or unusable, and when their values change.
//
// Direct mode (no registerUIParam): every child reports to the virtual operations at once.
// Registered mode: the owner registers, in its init, the relative paths of the children it cares about under
// ids 0, 1, 2 ...; only a child whose full name matches a path is linked. Activity changes re-check the
// owner's activity (and, for a view, its disabled state); value changes arrive with the id, and only while
// every counted UI parameter is active. A released child unlinks itself and the owner re-checks.
//
// Editor thread only; no lock. Checks may re-enter through CUIParam::isActive; the nested run completes first.
#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "Core/CString.h"
#include "Core/CTreeMap.h"

#include <cstdint>

namespace tarn {

class CUIParam;

struct CUIParamChangeInfo {
    int32_t firstElement = 0;
    int32_t elementCount = 0;
    CUIParam *param = nullptr;
    int32_t id = -1;
};

class CUIParamUpdateHandler : public CCheckedObject {
public:
    struct CEntry {
        bool counted = false;
        CString path;
        CUIParam *param = nullptr;
    };

    CUIParamUpdateHandler() = default;
    ~CUIParamUpdateHandler() override;

    virtual void handleUIParamRegistered(CUIParam *param);
    virtual void handleUIParamActive(CUIParam *param);
    virtual void handleUIParamInactive(CUIParam *param);
    virtual CError *handleUIParamChange(CUIParam *param, int32_t first, int32_t count);
    virtual CError *handleRegisteredUIParamChange(CUIParamChangeInfo *info);

    // Registers a child path relative to the owner under the next id, which it returns.
    int32_t registerUIParam(const CString &path, bool counted);
    CError *performRegisterUIParam(CUIParam *param);
    CError *checkUIParamActivity();
    CError *notifyUIParamActive(CUIParam *param);
    CError *notifyUIParamInactive(CUIParam *param);
    CError *handleUIParam(CUIParam *param, int32_t first, int32_t count);
    // The UI parameter linked to the id while the owner is all active; else null.
    CUIParam *getRegisteredUIParam(int32_t id) const;
    // Called by a UI parameter that is being released: clears every link to it and, when there was one,
    // re-checks the owner from the activity flags the other linked UI parameters last reported.
    virtual void unlinkUIParam(CUIParam *param);

    bool isAllActive() const { return m_allActive; }
    bool hasIds() const { return m_hasIds; }

protected:
    bool m_allActive = false;
    bool m_disableWhenUnlinked = true;
    bool m_disableWhenInactive = true;
    bool m_unlinkedCountsAsActive = false;

private:
    // The check itself; with reevaluate false the linked UI parameters' stored flags are used.
    CError *checkActivity(bool reevaluate);

    bool m_hasIds = false;
    int32_t m_nextId = 0;
    CTreeMap<int32_t, CEntry *, true> m_ids;
};

} // namespace tarn
