#pragma once
// Where a window stands, as computations on numbers: the position its alignment asks for, the stored
// position item ("winpos-..."), the pull onto a monitor's work area and the place a popup asks for under the
// view that opens it. The window renderer hands in what only the system knows (cursor, desktop, work area,
// window origins), so that every rule here is testable without a window.
#include "Core/CError.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"
#include "UI/CPixelRect.h"
#include "UI/CPoint.h"
#include "UI/CRect.h"

#include <cstdint>

namespace tarn {

class CApplicationData;

// What the alignment of a window reads.
struct CWindowAlignInput {
    // The root view's "window-alignment".
    CString alignment;
    // The root view's window-x and window-y: for a popup, the point under the opening view.
    CPoint window;
    // The root view's size from its layout; the window is created with it.
    double width = 0.0;
    double height = 0.0;
    // The size of the root view's rectangle.
    double rootWidth = 0.0;
    double rootHeight = 0.0;
    // The opening view's rectangle in its own window, and the size of that window's root view.
    bool hasOpener = false;
    CRect opener;
    double openerRootWidth = 0.0;
    double openerRootHeight = 0.0;
    // The editor's cursor position in screen pixels.
    CPoint cursor;
    bool isPopup = false;
    // The root view's constrain-y; below 0 none.
    double constrainY = -1.0;
    // A main window that is not embedded in a host window: centred on the desktop.
    bool isStandaloneMain = false;
    // The right and bottom edge of the desktop window's rectangle.
    int32_t desktopRight = 0;
    int32_t desktopBottom = 0;
};

struct CWindowAlignResult {
    // False when the window has no size yet: nothing was computed and the requested position stays.
    bool isAligned = false;
    // The requested position.
    double x = 0.0;
    double y = 0.0;
    // Which coordinates are to be set as the renderer's "x" and "y".
    bool isXSet = false;
    bool isYSet = false;
};

// The requested position of a window from its alignment. An alignment that is not one of "bottom",
// "bottom-center", "bottom-local-center", "center", "center-overlay", "left", "right" and "cursor" (the
// empty one included) is an error, unless the window has no size yet.
CError *alignWindow(const CWindowAlignInput &input, CWindowAlignResult &result);
// The top-left corner that centres a window of that size on a desktop with that right and bottom edge: the
// size rounded to whole pixels, the halves of the remaining space dropped.
CPoint centreOnDesktop(int32_t desktopRight, int32_t desktopBottom, double width, double height);

// The name of a stored window position: "winpos-", the owner root view's window-position-id and "-" when
// the window has an owner (ownerId not null), then the window's own window-position-id.
CString storedPositionName(const CString *ownerId, const CString &id);
// The name of a window's stored position from the tree: storedPositionName with the window-position-id of
// its owner's root view (CWindowSharedData::findOwnerWindow) and of its own. An owner without an id stores
// nothing: name is left empty and the debug log says so. A window without an id of its own is an error. A
// window without an owner is named by its own id alone, its offset taken from the screen's origin.
CError *storedPositionNameOf(CObject *renderer, CString &name);
// The two integers of a stored position text, split at spaces (empty words skipped), each in the integer
// syntax of parseInt (a word that is not a number counts as 0). False unless there are exactly two.
bool parseStoredPosition(const CString &text, int32_t &x, int32_t &y);
// The screen position a stored offset stands for: the owner's origin plus the offset times the ui-scale.
CPoint storedPositionPlace(const CPoint &ownerOrigin, int32_t x, int32_t y, double scale);
// The text stored for a window at `window` owned by a window at `owner`: the offset divided by the ui-scale,
// each rounded half away from zero, joined by one space.
CString storedPositionText(const CPoint &window, const CPoint &owner, double scale);
// Reads the stored position of that name from the store and places it at the owner's origin; false (place
// untouched) when the store is missing or its text does not hold exactly two numbers.
bool readStoredPosition(CApplicationData *store, const CString &name, const CPoint &ownerOrigin, double scale,
                        CPoint &place);

// The top-left corner that moves a window onto a work area: each edge pulled in, the left and top edge
// winning for a window larger than the work area. Rectangles are in screen pixels.
CPoint keepOnWorkArea(const CPixelRect &work, const CPixelRect &window);

// Where a popup opened from a view asks to stand.
struct CPopupPlacement {
    double windowX = 0.0;
    double windowY = 0.0;
    // Set when the view lies in the lower half of its window: the place above the view that the popup's
    // alignment may use instead.
    bool hasConstrainY = false;
    double constrainY = 0.0;
    // With "is-same-width", the popup's width in unscaled units; otherwise the popup is "compact".
    bool isSameWidth = false;
    double popupWidth = 0.0;
};

// The placement from the popup request's parameters ("is-manual-coords", "shift-x", "shift-y",
// "is-same-width", "width-modif"), the screen origin of the view's window, the view's total rectangle, the
// height of its window's root view and the ui-scale.
CPopupPlacement placePopup(const CAttrMap &params, const CPoint &windowOrigin, const CRect &view, double rootHeight,
                           double scale);
// The attributes of the new popup window: the request's parameters without the ones that steered the
// placement ("do-showerror", "is-manual-coords", "is-same-width", "shift-x", "shift-y", "tag",
// "width-modif"), with "opener", "window-x", "window-y", "popup-width" and, when placed, "constrain-y".
void popupAttributes(const CAttrMap &params, const CString &opener, const CPopupPlacement &placement, CAttrMap &out);

} // namespace tarn
