#include "UI/Controls/CWinDrag.h"

#include "Core/CObjectClass.h"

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
    if (CError *error = CFrame::init())
        return withLocation(error, kUnit, __LINE__, getFullName());
    CView *root = rootCView() != nullptr ? rootCView() : this;
    m_window.bind(root, emptyString, emptyString, nullptr, "window");
    m_isDraggable = root->getAttrBool("is-window-draggable");
    return nullptr;
}

CError *CWinDrag::onMousePress(CAttrMap &params) {
    if (CError *error = CFrame::onMousePress(params))
        return withLocation(error, kUnit, __LINE__, getFullName());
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
    if (CError *error = CFrame::onMouseMove(params))
        return withLocation(error, kUnit, __LINE__, getFullName());
    m_dragInfo.update(false);
    CObject *window = m_window.find();
    if (window == nullptr)
        return nullptr;
    if (CError *error = window->setAttrReal("x", m_startX + m_dragInfo.posX, true))
        return withLocation(error, kUnit, __LINE__, getFullName());
    return withLocation(window->setAttrReal("y", m_startY + m_dragInfo.posY, true), kUnit, __LINE__, getFullName());
}

CError *CWinDrag::onMouseRelease(CAttrMap &params) {
    if (CError *error = CFrame::onMouseRelease(params))
        return withLocation(error, kUnit, __LINE__, getFullName());
    if (!m_isDraggable)
        return nullptr;
    m_isDragging = false;
    CObject *window = m_window.find();
    if (window == nullptr || window->getClassRecord() == nullptr ||
        window->getClassRecord()->findEvent("constrain-window") == nullptr)
        return nullptr;
    // The window goes back onto its monitor's work area.
    return withLocation(window->runEvent("constrain-window"), kUnit, __LINE__, getFullName());
}

} // namespace tarn
