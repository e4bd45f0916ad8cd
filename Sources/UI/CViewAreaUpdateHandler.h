#pragma once
// What a layout area needs of its view: where to send the view's new total and clip rectangles, and whom to
// ask for a new content size. Every view implements it as a second base.
#include "Core/CCheckedObject.h"
#include "Core/CError.h"
#include "Core/CString.h"
#include "UI/CRect.h"

namespace tarn {

class CViewAreaUpdateHandler : public CCheckedObject {
public:
    CViewAreaUpdateHandler() = default;
    ~CViewAreaUpdateHandler() override;

    // The area's new rectangles (both empty while the area is hidden). The default writes a debug-log line
    // while the log switch is on.
    virtual CError *handleViewAreaUpdate(const CRect &total, const CRect &clip);
    // Asked in the layout pass after the area was queued for a content-size update; the default does
    // nothing. A view that sizes itself from its content sets its compact size here.
    virtual CError *updateContentSize();

    bool isLogOn = false;
    CString name;
    // Appended to the log line as " // context" when not empty.
    CString logContext;
};

} // namespace tarn
