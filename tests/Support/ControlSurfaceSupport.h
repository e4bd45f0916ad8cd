#pragma once
// What the control surface's tests share: the surface images at the shipped sizes, a window that takes the
// focus notice of a release, and the two range and display sources the editor has no class for: a min-max
// range ("test:min-max") and a spectrum container ("test:spectrum") that counts its resets.
#include "Support/DrawnImageSet.h"
#include "Support/WindowTree.h"

#include "Core/CObjectClass.h"
#include "UI/Controls/CControlSurfaceBase.h"
#include "UI/Controls/CMinMax.h"
#include "UI/Controls/CSpectrumContainer.h"

namespace tarn::test {

// The slider images at the sizes of the shipped set: thumb 40 x 25, caps 10 x 25, body 480 x 25 (horizontal),
// the same turned for vertical sliders, 20 x 20 points with their variants and rings, 30 x 30 anchors, and
// the selection-area edges.
inline void drawSurfaceImages(DrawnImageSet &set) {
    for (int32_t i = 0; i < 4; ++i)
        set.addSolid(i, i & 1 ? 21 : 20, i & 2 ? 21 : 20);
    for (int32_t i = 10; i < 24; ++i)
        set.addSolid(i, 20, 20);
    for (int32_t base : {30, 40, 70})
        for (int32_t i = 0; i < 4; ++i)
            set.addSolid(base + i, 30, 30);
    set.addSolid(50, 53, 2);
    set.addSolid(60, 2, 53);
    const int32_t h[] = {40, 40, 10, 480, 10, 40};
    for (int32_t i = 0; i < 6; ++i) {
        set.addSolid(200 + i, h[i], 25);
        set.addSolid(100 + i, 25, h[i]);
    }
}

// The test window with the focus notice a release gives its window.
class CFocusWindow : public CTestWindow {
public:
    static CObject *create(CObjectClass *record) {
        auto *window = new CFocusWindow();
        window->setClassRecord(record);
        return window;
    }
    static void buildAttrTable(CObjectClass *record) {
        CTestWindow::buildAttrTable(record);
        record->addEvent("focus-lost", static_cast<CEventHandler>([](CObject *) -> CError * { return nullptr; }));
    }
};

// A range: "min", "max" (1 when missing), "exponent" (1 when missing), "is-logarithmic". Its event "changed"
// tells its listeners "min-max-update", as a range object does after a change.
class CSurfaceMinMax : public CObject, public CMinMax {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CSurfaceMinMax();
        object->setClassRecord(record);
        return object;
    }
    static void buildAttrTable(CObjectClass *record) {
        CObject::buildAttrTable(record);
        record->addEvent("changed", static_cast<CEventHandler>(
                                        [](CObject *object) -> CError * { return object->notify("min-max-update"); }));
    }
    bool isLogarithmic() const override { return getAttrBool("is-logarithmic"); }
    double getMinValue() const override { return getAttrReal("min"); }
    double getMaxValue() const override { return getAttrString("max").isEmpty() ? 1.0 : getAttrReal("max"); }
    double getExponent() const override { return getAttrString("exponent").isEmpty() ? 1.0 : getAttrReal("exponent"); }
};

// A spectrum container that counts the resets of its displays.
class CSurfaceSpectrum : public CObject, public CSpectrumContainer {
public:
    static CObject *create(CObjectClass *record) {
        auto *object = new CSurfaceSpectrum();
        object->setClassRecord(record);
        return object;
    }
    void resetDisplays() override { ++resets; }
    int32_t resets = 0;
};

// The surface's own view and gesture state, for the tests that set it up or read it where no gesture or
// frame reaches it (the surface keeps it to itself otherwise).
struct SurfaceProbe {
    CControlSurfaceBase &surface;
    CRect &graphRect() { return surface.graphRect; }
    CControlSurfaceSweep &sweep() { return surface.sweep; }
    CArray<CTarget<CView *> *, 32, true> &hairlineViews() { return surface.hairlineViews; }
    bool &scrollRequestPending() { return surface.scrollRequestPending; }
    CArray<CTarget<CRuler *> *, 32, true> &rulerLinks() { return surface.rulerLinks; }
    int32_t &crosshairSlotB() { return surface.crosshairSlotB; }
    bool &segmentMismatch() { return surface.segmentMismatch; }
    double &scrollRequestX() { return surface.scrollRequestX; }
    bool &isSliderMode() { return surface.isSliderMode; }
    CTarget<CObject *> &holdTimerLink() { return surface.holdTimerLink; }
    CTarget<CObject *> &updateTimerLink() { return surface.updateTimerLink; }
    CArray<CControlSurfaceStructs::AutoBandType *, 32, true> &autoBandTypes() { return surface.autoBandTypes; }
    bool &isFreehandModeAllowed() { return surface.isFreehandModeAllowed; }
    CControlSurfaceStructs::PointRef &sliderPointUnderCursor() { return surface.sliderPointUnderCursor; }
    int32_t &dragSegment() { return surface.dragSegment; }
};

inline SurfaceProbe probe(CControlSurfaceBase *surface) { return SurfaceProbe{*surface}; }

inline void registerSurfaceTestTypes() {
    static const CRegistryRecord types[] = {
        {"test:cs-window", CFocusWindow::create, CFocusWindow::buildAttrTable},
        {"test:min-max", CSurfaceMinMax::create, CSurfaceMinMax::buildAttrTable},
        {"test:spectrum", CSurfaceSpectrum::create, CObject::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(types);
}

} // namespace tarn::test
