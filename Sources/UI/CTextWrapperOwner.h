#pragma once
// What a text wrapper asks of the view that owns it: its draw slots refreshed from the wrapper's caret,
// selection and paragraph bands before a redraw, a part of it marked for redraw, and a new measurement in the
// next layout pass. A wrapper without an owner (tools, benchmarks) asks nobody.
#include "UI/CRect.h"

namespace tarn {

class CTextWrapperOwner {
public:
    virtual ~CTextWrapperOwner() = default;

    // Copies the wrapper's caret, selection rectangles and hover and selected bands into the draw slots.
    virtual void updateDrawSlots() = 0;
    // Marks a rectangle in the wrapper's (the view's own) coordinates for redraw.
    virtual void invalidateTextRect(const CRect &rect) = 0;
    // Marks the whole view for redraw.
    virtual void invalidateAll() = 0;
    // The text's size may have changed: the view's area update must run again in the next layout pass.
    virtual void requestMeasure() = 0;
};

} // namespace tarn
