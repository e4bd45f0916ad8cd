#pragma once
// Where the window shared data hands a popup request: the window opener creates the popup later, once the
// popup it replaces has gone. The window opener implements it.
#include "Core/CError.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"

namespace tarn {

class CPopupQueue {
public:
    virtual ~CPopupQueue() = default;

    // opener: full name of the asking view; templateName: run-time template of the popup's root view;
    // popupName: the new window's name; params: its attributes; replaced: full name of the popup it replaces
    // (empty: none); showErrors: whether a failure is shown in an error window.
    virtual CError *queuePopup(const CString &opener, const CString &templateName, const CString &popupName,
                               const CAttrMap &params, const CString &replaced, bool showErrors) = 0;
};

} // namespace tarn
