/*
 * Computes where editor windows and popups go. It aligns a new window against its opener, the
 * cursor or the desktop, clamps a window to a work area, and turns an opener's parameters into
 * popup attributes. It also names, writes and reads stored positions, kept as unscaled text
 * offsets from an owner window. The functions keep no state: callers pass geometry in and get back
 * points, names or attribute maps.
 */
#include "UI/WindowPlacement.h"

#include "Core/CApplicationData.h"
#include "Core/CStringList.h"
#include "Core/DebugLog.h"
#include "Core/EventParams.h"
#include "Core/Nearest.h"
#include "UI/CView.h"
#include "UI/CWindowSharedData.h"

#include <algorithm>
#include <iterator>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/WindowPlacement";

// These are the only alignment names accepted; any other makes alignWindow return an error.
const char *const kAlignments[] = {"bottom", "bottom-center", "bottom-local-center", "center", "center-overlay", "left",
                                   "right",  "cursor"};

// These parameters are consumed by the popup placement and stripped from what reaches the popup
// itself.
const char *const kPlacementParams[] = {"do-showerror", "is-manual-coords", "is-same-width", "shift-x", "shift-y",
                                        "tag",          "width-modif"};

} // namespace

CError *alignWindow(const CWindowAlignInput &input, CWindowAlignResult &result) {
    result = CWindowAlignResult();
    // The result is reset first, so a window under one unit wide or high comes back unaligned with
    // no error.
    if (input.width < 1.0 || input.height < 1.0)
        return nullptr;
    const CString &a = input.alignment;
    if (std::none_of(std::begin(kAlignments), std::end(kAlignments), [&a](const char *name) { return a.equals(name); }))
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CWindow_createWindow_InvalidWinAlign Invalid window alignment '%1'", a);
    result.isAligned = true;
    result.x = input.window.x;
    result.y = input.window.y;

    if (a.equals("cursor")) {
        // The cursor wins over every other rule, the desktop centring included.
        result.x = input.cursor.x + 5.0;
        result.y = input.cursor.y + 3.0;
        result.isXSet = result.isYSet = true;
        return nullptr;
    }

    // "bottom" takes no opener rule. "center" sets both axes through two of the branches below.
    if (!a.equals("bottom") && input.hasOpener) {
        const CRect &o = input.opener;
        const double w = input.window.x;
        const double h = input.window.y;
        // With W and H at the opening view's bottom-left corner, W - O.x and H - O.y - O.h are the opening
        // window's left and top.
        if (a.equals("bottom-center") || a.equals("center")) {
            // This centres the new root across the opening window. For example, with W = 100, O.x
            // = 20, an opener root 600 wide and a new root 200 wide, x = 80 + 200 = 280.
            result.x = w - o.x + (input.openerRootWidth - input.rootWidth) / 2.0;
            result.isXSet = true;
        }
        if (a.equals("bottom-local-center")) {
            result.x = w + (o.width - input.rootWidth) / 2.0;
            result.isXSet = true;
        }
        if (a.equals("center")) {
            result.y = h - o.y - o.height + (input.openerRootHeight - input.rootHeight) / 2.0;
            result.isYSet = true;
        }
        if (a.equals("center-overlay")) {
            result.x = w + (o.width - input.rootWidth) / 2.0;
            result.y = h + (o.height - input.rootHeight) / 2.0;
            result.isXSet = result.isYSet = true;
        }
        if (a.equals("left") || a.equals("right")) {
            // "left" puts the new window's right edge on the opening window's left edge, and
            // "right" puts its left edge on the opening window's right edge. Both align the tops.
            result.x = a.equals("left") ? w - input.rootWidth - o.x : w - o.x + input.openerRootWidth;
            result.y = h - o.y - o.height;
            result.isXSet = result.isYSet = true;
        }
    }

    // Only a popup with a non-negative constrainY and a bottom alignment is moved; a negative
    // constrainY means there is none.
    if (input.isPopup && input.constrainY >= 0.0 && (a.equals("bottom") || a.equals("bottom-local-center"))) {
        // The popup's bottom edge stays at the place above the opening view.
        result.y = input.constrainY - input.height;
        result.isYSet = true;
    }

    // A standalone main window is centred on the desktop last, overriding every rule above except
    // the cursor, which has already returned.
    if (input.isStandaloneMain) {
        const CPoint centre = centreOnDesktop(input.desktopRight, input.desktopBottom, input.width, input.height);
        result.x = centre.x;
        result.y = centre.y;
        result.isXSet = result.isYSet = true;
    }
    return nullptr;
}

// The size is rounded, then halved with integer division: right 1921 and width 800.4 give (1921 -
// 800) / 2 = 560.
CPoint centreOnDesktop(int32_t desktopRight, int32_t desktopBottom, double width, double height) {
    return CPoint{static_cast<double>((desktopRight - nearest(width)) / 2),
                  static_cast<double>((desktopBottom - nearest(height)) / 2)};
}

CString storedPositionName(const CString *ownerId, const CString &id) {
    CString name("winpos-");
    if (ownerId != nullptr) {
        name.append(*ownerId);
        name.append("-");
    }
    name.append(id);
    return name;
}

// Returns an empty name and no error when the renderer has no root view, or when the owner
// window's root has an empty id (that case is logged). Only an empty id on the window itself is an
// error.
CError *storedPositionNameOf(CObject *renderer, CString &name) {
    name = emptyString;
    CView *root = CWindowSharedData::windowRootView(renderer);
    if (root == nullptr)
        return nullptr;
    CView *ownerRoot = CWindowSharedData::windowRootView(CWindowSharedData::findOwnerWindow(renderer));
    if (ownerRoot != nullptr && ownerRoot->getAttrString("window-position-id").isEmpty()) {
        debugLog(renderer->getFullName(), "Parent window position ID is empty.");
        return nullptr;
    }
    const CString &id = root->getAttrString("window-position-id");
    if (id.isEmpty())
        return addError(nullptr, kUnit, __LINE__, renderer->getFullName(),
                        "@tarnstr_CWindowRenderer_restoreWindowPosition_NoWinPosId Window position ID is empty.");
    // An owned window's name carries the owner's id, so the same window id gets a separate stored
    // place for each owner.
    name = storedPositionName(ownerRoot != nullptr ? &ownerRoot->getAttrString("window-position-id") : nullptr, id);
    return nullptr;
}

// The text must be exactly two space-separated words; any other count leaves x and y untouched.
bool parseStoredPosition(const CString &text, int32_t &x, int32_t &y) {
    CStringList words;
    text.split(words, ' ', true);
    if (words.count() != 2)
        return false;
    x = words[0]->toInt(0);
    y = words[1]->toInt(0);
    return true;
}

// Stored offsets are unscaled: an offset of 100 at scale 2 from an owner at 50 gives 250.
CPoint storedPositionPlace(const CPoint &ownerOrigin, int32_t x, int32_t y, double scale) {
    return CPoint{ownerOrigin.x + x * scale, ownerOrigin.y + y * scale};
}

// This is the inverse of storedPositionPlace: a window at 250 with its owner at 50 and scale 2
// gives "100".
CString storedPositionText(const CPoint &window, const CPoint &owner, double scale) {
    CString text = CString::fromReal((window.x - owner.x) / scale, 0);
    text.append(" ");
    text.append(CString::fromReal((window.y - owner.y) / scale, 0));
    return text;
}

bool readStoredPosition(CApplicationData *store, const CString &name, const CPoint &ownerOrigin, double scale,
                        CPoint &place) {
    if (store == nullptr)
        return false;
    int32_t x = 0;
    int32_t y = 0;
    if (!parseStoredPosition(store->readString(name, emptyString), x, y))
        return false;
    place = storedPositionPlace(ownerOrigin, x, y, scale);
    return true;
}

// min is applied before max, so a window larger than the work area is pinned to its left or top
// edge. On a 1000-wide area starting at 0, x 900 with width 1200 gives 0, and width 200 gives
// min(800, 900) = 800.
CPoint keepOnWorkArea(const CPixelRect &work, const CPixelRect &window) {
    const int32_t right = work.x + work.width;
    const int32_t bottom = work.y + work.height;
    return CPoint{static_cast<double>(std::max(work.x, std::min(right - window.width, window.x))),
                  static_cast<double>(std::max(work.y, std::min(bottom - window.height, window.y)))};
}

CPopupPlacement placePopup(const CAttrMap &params, const CPoint &windowOrigin, const CRect &view, double rootHeight,
                           double scale) {
    CPopupPlacement placement;
    const double sx = readParamReal(params, "shift-x") * scale;
    const double sy = readParamReal(params, "shift-y") * scale;
    if (readParamBool(params, "is-manual-coords")) {
        placement.windowX = windowOrigin.x + sx;
        placement.windowY = windowOrigin.y + sy;
    } else {
        placement.windowX = windowOrigin.x + view.x + sx;
        placement.windowY = windowOrigin.y + view.y + view.height + sy;
        // A view whose middle lies in the root's lower half also gets a constrainY above the view.
        // For example, view y 300 and height 40 in a root 400 high give 320 > 200.
        if (view.y + view.height * 0.5 > rootHeight * 0.5) {
            // The shift is taken off twice: once to undo it below the view, once more above it.
            placement.hasConstrainY = true;
            placement.constrainY = windowOrigin.y + view.y - sy - sy;
        }
    }
    placement.isSameWidth = readParamBool(params, "is-same-width");
    if (placement.isSameWidth)
        placement.popupWidth = (view.width + readParamReal(params, "width-modif") * scale) / scale;
    return placement;
}

void popupAttributes(const CAttrMap &params, const CString &opener, const CPopupPlacement &placement, CAttrMap &out) {
    // Every other parameter passes through to the popup unchanged. popup-width is either a number
    // or "compact", and constrain-y is written only when the placement set one.
    out = params;
    for (const char *name : kPlacementParams)
        out.remove(CString(name));
    out.findOrInsert("opener")->value.setFromText(opener);
    out.findOrInsert("window-x")->value.setReal(placement.windowX);
    out.findOrInsert("window-y")->value.setReal(placement.windowY);
    if (placement.hasConstrainY)
        out.findOrInsert("constrain-y")->value.setReal(placement.constrainY);
    if (placement.isSameWidth)
        out.findOrInsert("popup-width")->value.setReal(placement.popupWidth);
    else
        out.findOrInsert("popup-width")->value.setFromText("compact");
}

} // namespace tarn
