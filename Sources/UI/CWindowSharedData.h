#pragma once
// Registry type "ui:window-shared-data": what the windows of one editor share. Here it holds what views use:
// the three scratch layer bitmaps (opacity layer, first and second cross-fade layer), the input state
// (cursor position, the position before it, whether the cursor is shown, whom to tell when the program moves
// the cursor), the list of open windows and the popup counter. The window issue adds hit testing, hover and
// the window opener.
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CStringList.h"
#include "UI/CLinearBitmap.h"
#include "UI/CPoint.h"

#include <cstdint>

namespace tarn {

class CHIDInfoUpdateHandler;
class CView;

class CWindowSharedData : public CObject {
public:
    static constexpr int32_t kLayerCount = 3;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CLinearBitmap *layer(int32_t index) { return index >= 0 && index < kLayerCount ? &m_layers[index] : nullptr; }

    // The topmost view under a screen point over the editor's windows; null while no window lists views.
    CView *findViewAtPoint(double x, double y, int32_t mode);
    // Makes a view the hover view; the windows send "mouse-exit" and "mouse-enter" along the parent chains.
    CError *setHoverView(CView *view);

    // Tells every registered handler, in order, that the program moved the cursor.
    void tellCursorWarp();
    void addWarpHandler(CHIDInfoUpdateHandler *handler) { m_warpHandlers.append(handler); }
    void removeWarpHandler(CHIDInfoUpdateHandler *handler);

    CPoint cursor;
    CPoint previousCursor;
    bool isCursorShown = true;
    // Full names of the open window renderers, in window order.
    CStringList windows;
    // Views increment it before they name a popup.
    int32_t popupCounter = 0;

private:
    CWindowSharedData() = default;

    CLinearBitmap m_layers[kLayerCount];
    CArray<CHIDInfoUpdateHandler *> m_warpHandlers;
};

} // namespace tarn
