#pragma once
// Registry type "ui:window-drag": a frame that moves its whole window while the user drags on it with the
// mouse, when its window allows it ("is-window-draggable" on the root view). It is the root view of most
// windows and also makes draggable areas inside them; the error window and the preset manager derive from it.
#include "Core/CTarget.h"
#include "UI/CDragInfo.h"
#include "UI/Controls/CFrame.h"

namespace tarn {

class CWinDrag : public CFrame {
public:
    // A drag still active ends before the view's other parts go, which gives the cursor back.
    ~CWinDrag() override;

    static CObject *create(CObjectClass *record);

    CError *init() override;
    CError *onMouseMove(CAttrMap &params) override;
    CError *onMousePress(CAttrMap &params) override;
    CError *onMouseRelease(CAttrMap &params) override;

    const CDragInfo &dragInfo() const { return m_dragInfo; }
    bool isDragging() const { return m_isDragging; }
    bool isDraggable() const { return m_isDraggable; }

protected:
    CWinDrag() = default;

private:
    // Declared before the window link, so that the link goes first.
    CDragInfo m_dragInfo;
    // The window renderer the root view's "window" names.
    CTarget<CObject *> m_window;
    bool m_isDraggable = false;
    bool m_isDragging = false;
    // The window's screen position at the press.
    double m_startX = 0.0;
    double m_startY = 0.0;
};

} // namespace tarn
