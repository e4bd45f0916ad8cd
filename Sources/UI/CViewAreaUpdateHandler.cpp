/*
 * Default bodies of the area hooks a view inherits: the rectangle hook only formats a log line,
 * and the content-size hook is empty; both always return no error.
 */
#include "UI/CViewAreaUpdateHandler.h"

#include "Core/DebugLog.h"
#include "UI/CViewArea.h"

namespace tarn {

CViewAreaUpdateHandler::~CViewAreaUpdateHandler() = default;

CError *CViewAreaUpdateHandler::handleViewAreaUpdate(const CRect &total, const CRect &clip) {
    if (!isLogOn)
        return nullptr;
    const bool same = CViewArea::sameRect(total, clip);
    const CString totalText = CViewArea::rectToText(total);
    // The clip prints as "no" when it equals the total rectangle.
    const CString clipText = same ? CString("no") : CViewArea::rectToText(clip);
    CString nameText = name;
    // The name is narrowed on a copy, so the handler's own name is left as it was.
    nameText.narrow();
    debugLog(logContext, "handleViewAreaUpdate \"%s\" Total=%s Clip=%s", nameText.text8(), totalText.text8(),
             clipText.text8());
    return nullptr;
}

CError *CViewAreaUpdateHandler::updateContentSize() { return nullptr; }

} // namespace tarn
