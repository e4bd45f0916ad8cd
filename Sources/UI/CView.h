#pragma once
// Registry type "ui:view": the base of every visible element of the editor and a plain grouping view of its
// own. It binds its layout node's rectangles to draw slots and the sector map, keeps its colour set, image
// set and brush, answers the window and popup events and offers the cursor services of its window.
#include "Core/CTarget.h"
#include "UI/CPixelRect.h"
#include "UI/CPoint.h"
#include "UI/CViewAreaUpdateHandler.h"
#include "UI/CViewBase.h"
#include "UI/CViewDrawSlot.h"

namespace tarn {

class CBrush;
class CBrushSet;
class CColor;
class CDynListObject;
class CImage;
class CImageLayer;
class CImageSet;
class CLinearBitmap;
class CViewColorSet;
class CWindowSharedData;

class CView : public CViewBase, public CViewAreaUpdateHandler {
public:
    using CObject::operator new;
    using CObject::operator delete;

    // The window drops the next mouse-move event after the program moved the cursor itself, when it reports
    // the point the cursor was moved to (ignoredMovePoint, screen pixels): that is the system's echo of the
    // move. A system that sends no echo delivers the hand's next move elsewhere, and that one counts.
    static bool ignoreNextMouseMove;
    static CPoint ignoredMovePoint;

    CView();
    ~CView() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *init() override;
    CError *initAttrs() override;
    CError *initChilds() override;
    void detachFromParent() override;

    CError *relayout() override;
    CViewAreaUpdateHandler *areaHandler() override { return this; }

    virtual CError *attrBrushSet(CAttrValue &value);
    virtual CError *attrColor(CAttrValue &value);
    virtual CError *attrImageSet(CAttrValue &value);
    virtual CError *attrImageSetRange(CAttrValue &value);
    virtual CError *attrIsGradientAnimated(CAttrValue &value);
    virtual CError *attrPalette(CAttrValue &value);
    virtual CError *onCloseWindow();
    virtual CError *onDynamicPaletteUpdated();
    virtual CError *onGradientTimer();
    virtual CError *onPreCloseWindow(CAttrMap &params);
    virtual CError *onPopupClosed();
    virtual CError *onPopupCreated(CAttrMap &params);
    virtual CError *onPopupToggle(CAttrMap &params);
    virtual CError *onPopupResult(CAttrMap &params);
    virtual CError *onRequestViewAreaUpdates();
    virtual void draw();
    virtual bool prepareDraw(int32_t frame);

    CError *handleViewAreaUpdate(const CRect &total, const CRect &clip) override;

    // Answers a close request of the window closer: confirmed or denied.
    CError *answerCloseWindow(CAttrMap &params, bool confirm);
    // Shows an error (consumed) in the error-message window over this view, in place of the view's popup;
    // false for no error. Never fails: a window that cannot be asked for is written to the debug log.
    bool showErrorMessage(CError *error, const CString &title, bool isCopyEnabled);
    // Applies "palette" on a root view.
    CError *updatePalette();
    // Hands a wheel event to the vertical scroll bar of a scrollable view, its pointer position made the bar's.
    CError *forwardMouseWheel(CAttrMap &params);
    // Binds link to the dynamic list that the attribute attrName names; a value list named there is served
    // through a child "dynlist-value-list" made from the template "dynlist-value-list-tag" names. eventName
    // (may be empty) runs when the list changes or is replaced; with isRequired a list that cannot be found is
    // an error, else the link stays bound and resolves on later use.
    CError *findListByAttr(CTarget<CDynListObject *> &link, const CString &attrName, const CString &eventName,
                           bool isRequired);

    // Cursor and window services.
    void *getWindowHandle();
    bool getCursorPos(CPoint &point, bool useClip);
    CPoint getScreenCursorPos();
    void setScreenCursorPos(const CPoint &point, bool ignoreNextMove);
    void setCursorPos(const CPoint &point, bool ignoreNextMove);
    void showCursor(bool show);
    CError *updateScroller();
    bool prepareDrawOnce(int32_t frame);
    // Draws the view into a sector bitmap, inside clip (sector pixels): through the opacity layer when the
    // view is partly transparent, as a cross-fade of two looks while its look morphs.
    void render(CLinearBitmap &bitmap, int32_t column, int32_t row, const CPixelRect &clip);
    // The part of a slot inside the sector clip, in sector pixels; false when there is none.
    bool slotPart(int32_t slot, CPixelRect &part) const;
    // Fills the slot's part in ramp entry rampIndex of the colour (the disabled colour when drawn disabled).
    bool fillDrawSlot(int32_t slot, const CColor *color, int32_t rampIndex);
    // Appends an empty slot clipped by slot 0 and returns its index.
    int32_t addDrawSlot();
    // Places an added slot (above the fixed ones) at a rectangle in view coordinates; clearing empties it.
    void setDrawSlotRect(int32_t slot, const CRect &rect);
    void clearDrawSlot(int32_t slot);
    // Image index of the view's image set, moved by the current range when useRange is set; null when the
    // set has no such image or the image no layer.
    const CImage *lookUpImage(int32_t image, bool useRange) const;
    // Draws every layer of an image at (x, y) window pixels inside a slot, repeated at its own size along the
    // tiled axes; fullStrength ignores the opacities.
    void drawImage(int32_t image, bool useRange, int32_t x, int32_t y, int32_t slot, double opacity, bool tileX,
                   bool tileY, bool fullStrength);
    // Draws one layer at (x, y) window pixels inside a slot in the given colour (the disabled colour, or with
    // disabledAsText the disabled text colour, when drawn disabled); fullStrength ignores the opacities.
    void drawImageLayer(const CImageLayer &layer, int32_t x, int32_t y, int32_t slot, const CColor *colour,
                        double opacity, bool disabledAsText, bool fullStrength);
    // Inverts the slot's part: XOR with 255 for byte 3, red and green, 64 for blue.
    void invertDrawSlot(int32_t slot);
    // Strokes a polyline (window coordinates) with the view's brush inside its total rectangle. With trim the
    // points are one per pixel column from the first one's x, and only those that can reach the sector's part
    // are handed on.
    void drawPolyline(const CPoint *points, int32_t count, double opacity, const CColor *colour, int32_t rampIndex,
                      bool trim);
    // The points of a one-per-column polyline from firstX that a stroke of brushSize inside part (sector
    // pixels of the sector at originX) can need: skipped leading points and the count of those to draw
    // (0: none).
    static int32_t trimPolyline(double firstX, int32_t count, double brushSize, const CPixelRect &part, int32_t originX,
                                int32_t &skipped);
    // The window position of an image aligned in a slot: -1 left or top, 0 centred, 1 right or bottom.
    void getAlignedImageCoords(int32_t image, bool useRange, int32_t alignH, int32_t alignV, int32_t slot, int32_t &x,
                               int32_t &y) const;
    void getImageSize(int32_t image, bool useRange, double &width, double &height) const;
    // The colour of an image's first layer in the current colour state and its first ramp entry; null and 0
    // without such an image.
    void getImageColor(int32_t image, bool useRange, const CColor *&colour, int32_t &rampIndex);
    // The view "redirect-get-view-at" names, or null.
    CView *redirectGetViewAt() { return m_redirectGetViewAt.isBound() ? m_redirectGetViewAt.find() : nullptr; }
    // The target of the drawing routines while a view draws; null outside a render.
    CLinearBitmap *drawTarget() const { return m_drawTarget; }
    const CPixelRect &sectorClip() const { return m_sectorClip; }
    int32_t sectorColumn() const { return m_sectorColumn; }
    int32_t sectorRow() const { return m_sectorRow; }
    int32_t sectorOriginX() const { return m_sectorOriginX; }
    int32_t sectorOriginY() const { return m_sectorOriginY; }
    bool isDrawnDisabled() const { return m_isDrawnDisabled; }
    const CString &stateImageSetRange() const { return m_stateImageSetRange; }
    // The range the use-range flag applies: the state's when it names one, else "image-set-range".
    const CString &imageRangeName() const {
        return m_stateImageSetRange.isEmpty() ? m_imageSetRange : m_stateImageSetRange;
    }

    CView *parentCView() const { return m_parentCView; }
    CView *rootCView() const { return m_rootCView; }
    CViewColorSet *colorSet() const { return m_colorSet; }
    bool isColorSetBorrowed() const { return m_isColorSetBorrowed; }
    const CArray<CViewDrawSlot *, 32, true> &drawSlots() const { return m_drawSlots; }
    int32_t lastFixedDrawSlot() const { return m_lastFixedDrawSlot; }
    CBrushSet *brushSet() const { return m_brushSet; }
    const CBrush *brush() const { return m_brush; }
    double brushSize() const { return m_brushSize; }
    // Wants strokes of this width: picks the brush of the view's brush set nearest to it (none without a set).
    void setBrushSize(double size);
    CImageSet *imageSet() const { return m_imageSet; }
    const CString &imageSetRange() const { return m_imageSetRange; }
    bool isGradientAnimated() const { return m_isGradientAnimated; }
    double gradientStartTime() const { return m_gradientStartTime; }
    bool isAutoRatio() const { return m_isAutoRatio; }
    bool isPopupOpen() const { return m_isPopupOpen; }
    const CString &popupName() const { return m_popupName; }
    bool isViewAreaUpdateRequested() const { return m_isViewAreaUpdateRequested; }
    bool isWindowDraggable() const { return m_isWindowDraggable; }
    const CRect &lastClipRect() const { return m_lastClipRect; }
    const CRect &lastTotalRect() const { return m_lastTotalRect; }
    CLinearBitmap *layerBitmap(int32_t index) const {
        return index >= 0 && index < 3 ? m_layerBitmaps[index] : nullptr;
    }
    CTarget<CWindowSharedData *> &windowSharedData() { return m_windowSharedData; }

protected:
    // Views that lay out from image sizes ahead of a render take the range the render will draw with.
    void setStateImageSetRange(const CString &range) { m_stateImageSetRange = range; }
    // For views that draw an image set of their own making; the view does not own it.
    void setImageSet(CImageSet *set) { m_imageSet = set; }
    // For views that keep their own colours under a disabled ancestor (a shadow is no surface to grey out).
    void setDisabledLookIgnored(bool ignored) { m_isDisabledLookIgnored = ignored; }

private:
    void chooseBrush();
    // The colour an image layer is drawn in: the disabled colour when drawn disabled, else the image-layer
    // colour table's entry of its slot in the current state.
    const CColor *layerColor(const CImageLayer &layer);
    // The object the root view's "window" names, or null.
    CObject *findWindow() const;
    // Makes a colour state current on an own colour set.
    void selectColorState(const CString &state);

    bool m_isDebugArea = false;
    int32_t m_lastFixedDrawSlot = 0;
    CTarget<CWindowSharedData *> m_windowSharedData;
    CBrushSet *m_brushSet = nullptr;
    CLinearBitmap *m_drawTarget = nullptr;
    CArray<CViewDrawSlot *, 32, true> m_drawSlots;
    CViewColorSet *m_colorSet = nullptr;
    int32_t m_sectorColumn = 0;
    int32_t m_sectorRow = 0;
    int32_t m_sectorOriginX = 0;
    int32_t m_sectorOriginY = 0;
    int32_t m_sectorWidth = 0;
    int32_t m_sectorHeight = 0;
    CPixelRect m_sectorClip;
    const CBrush *m_brush = nullptr;
    double m_brushSize = 1.0;
    double m_gradientStartTime = 0.0;
    CImageSet *m_imageSet = nullptr;
    CString m_stateImageSetRange;
    CString m_imageSetRange;
    bool m_isAutoRatio = false;
    bool m_isColorSetBorrowed = false;
    bool m_isDrawnDisabled = false;
    bool m_isDisabledLookIgnored = false;
    bool m_isGradientAnimated = false;
    bool m_isPopupOpen = false;
    bool m_prepareDrawResult = false;
    bool m_isViewAreaUpdateRequested = false;
    bool m_isWindowDraggable = false;
    // Set while this view passes a popup result on, so that a result coming back round stops here.
    bool m_isPassingPopupResult = false;
    CRect m_lastClipRect;
    CRect m_lastTotalRect;
    CView *m_parentCView = nullptr;
    CString m_popupName;
    CTarget<CView *> m_redirectGetViewAt;
    CView *m_rootCView = nullptr;
    CTarget<CView *> m_horizontalScrollBar;
    CTarget<CView *> m_verticalScrollBar;
    CLinearBitmap *m_layerBitmaps[3] = {nullptr, nullptr, nullptr};
};

} // namespace tarn
