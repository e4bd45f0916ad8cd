/*
 * Moves the window named by the root view's "window" link while the mouse is dragged on this
 * frame. The press records the window's position and starts the drag info. Each move sets the
 * window to that position plus the drag's offset. The release ends the drag and lets the window
 * constrain itself. Draggability is read only once, in init, so a later change of
 * "is-window-draggable" is not seen by this code.
 */
#include "UI/Controls/CWinDrag.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CWinDrag";

} // namespace

CWinDrag::~CWinDrag() = default;

CObject *CWinDrag::create(CObjectClass *record) {
    auto *view = new CWinDrag();
    if (view != nullptr)
        view->setClassRecord(record);
    return view;
}

CError *CWinDrag::init() {
    TARN_PASS_ON(CFrame::init());
    // Without a root view the frame serves as its own root.
    CView *root = rootCView() != nullptr ? rootCView() : this;
    m_window.bind(root, emptyString, emptyString, nullptr, "window");
    m_isDraggable = root->getAttrBool("is-window-draggable");
    return nullptr;
}

CError *CWinDrag::onMousePress(CAttrMap &params) {
    TARN_PASS_ON(CFrame::onMousePress(params));
    // Without draggability or a window, the press does only what the frame itself does.
    CObject *window = m_isDraggable ? m_window.find() : nullptr;
    if (window == nullptr)
        return nullptr;
    m_isDragging = true;
    m_startX = window->getAttrReal("actual-x");
    m_startY = window->getAttrReal("actual-y");
    return withLocation(m_dragInfo.beginDrag(this, nullptr, false, false, false), kUnit, __LINE__, getFullName());
}

CError *CWinDrag::onMouseMove(CAttrMap &params) {
    // Outside a drag not even the commands run.
    if (!m_isDragging || !m_isDraggable)
        return nullptr;
    TARN_PASS_ON(CFrame::onMouseMove(params));
    m_dragInfo.update(false);
    CObject *window = m_window.find();
    if (window == nullptr)
        return nullptr;
    TARN_PASS_ON(window->setAttrReal("x", m_startX + m_dragInfo.posX, true));
    return withLocation(window->setAttrReal("y", m_startY + m_dragInfo.posY, true), kUnit, __LINE__, getFullName());
}

CError *CWinDrag::onMouseRelease(CAttrMap &params) {
    TARN_PASS_ON(CFrame::onMouseRelease(params));
    if (!m_isDraggable)
        return nullptr;
    m_isDragging = false;
    CObject *window = m_window.find();
    // Only windows whose class declares the event are constrained; any other window stays where
    // the drag left it.
    if (window == nullptr || window->getClassRecord() == nullptr ||
        window->getClassRecord()->findEvent("constrain-window") == nullptr)
        return nullptr;
    // The window goes back onto its monitor's work area.
    return withLocation(window->runEvent("constrain-window"), kUnit, __LINE__, getFullName());
}

} // namespace tarn
