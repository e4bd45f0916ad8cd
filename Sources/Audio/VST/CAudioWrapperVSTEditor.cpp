/*
 * Builds the editor's own object tree under the host's window, keeps the host rectangle in 16-bit
 * extents, and passes idle and wheel calls to the window renderer found in that tree. open makes
 * an empty root through the application, sets the engine-root, parent-window and plug-in
 * technology attributes, then loads the description. A failure to load or to find the renderer
 * releases the root again. close and the destructor both release the tree and clear the renderer.
 */
#include "Audio/VST/CAudioWrapperVSTEditor.h"

#include "Core/CApplication.h"
#include "Core/CAttrValue.h"
#include "Core/CObject.h"
#include "Core/CSystem.h"
#include "Core/DebugLog.h"
#include "UI/CHostDrivenView.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/VST/CAudioWrapperVSTEditor";

// Fits the int16_t fields of the rectangle: 40000 becomes 32767 and -5 becomes 0.
int16_t clampExtent(int32_t value) {
    if (value < 0)
        return 0;
    return value > 0x7FFF ? static_cast<int16_t>(0x7FFF) : static_cast<int16_t>(value);
}

} // namespace

CAudioWrapperVSTEditor::CAudioWrapperVSTEditor(int32_t width, int32_t height) { setSize(width, height); }

CAudioWrapperVSTEditor::~CAudioWrapperVSTEditor() { releaseEditorRoot(); }

void CAudioWrapperVSTEditor::setSize(int32_t width, int32_t height) {
    m_rect.right = clampExtent(width);
    m_rect.bottom = clampExtent(height);
}

bool CAudioWrapperVSTEditor::getRect(const CEditorRect **rect) {
    if (rect != nullptr)
        *rect = &m_rect;
    return true;
}

void CAudioWrapperVSTEditor::showFatalError(CError *error) { CSystem::showFatalError(error); }

void CAudioWrapperVSTEditor::releaseEditorRoot() {
    m_renderer = nullptr;
    if (m_editorRoot == nullptr)
        return;
    // The member is cleared before the release, so a call reached during releaseObject finds no
    // root and cannot release it a second time.
    CObject *root = m_editorRoot;
    m_editorRoot = nullptr;
    releaseObject(root);
}

bool CAudioWrapperVSTEditor::open(void *window) {
    if (m_editorRoot != nullptr)
        return false;
    m_systemWindow = window;

    // An empty root first: the attributes must be in place before the description builds the tree that reads
    // them.
    CObject *root = nullptr;
    CError *error = application == nullptr
                        ? addError(nullptr, kUnit, __LINE__, emptyString,
                                   "@tarnstr_CAudioWrapperVSTEditor_open_NoApplication No application object.")
                        : application->initRootObject(&root, emptyString);
    if (error != nullptr) {
        showFatalError(withLocation(error, kUnit, __LINE__));
        return false;
    }
    m_editorRoot = root;

    CAttrValue value;
    value.setPointer(&m_engineRoot);
    // Attribute errors are only logged; a failed attribute does not stop the open.
    logAndRelease(withLocation(root->setAttrValue("BaseConnectorRootPtr", value, true), kUnit, __LINE__));
    value.setPointer(window);
    logAndRelease(withLocation(root->setAttrValue("ParentWindow", value, true), kUnit, __LINE__));
    logAndRelease(withLocation(root->setAttrText("plugin-tech", CString(kPluginTech), true), kUnit, __LINE__));

    if (CError *loadError = root->loadDescription(CString(kDescription), true)) {
        releaseEditorRoot();
        showFatalError(withLocation(loadError, kUnit, __LINE__));
        return false;
    }
    // A missing renderer fails the open with no error window, and the tree built so far is
    // dropped.
    m_renderer = dynamic_cast<CHostDrivenView *>(root->findObject(CString(kRendererPath)));
    if (m_renderer == nullptr) {
        releaseEditorRoot();
        return false;
    }
    return true;
}

void CAudioWrapperVSTEditor::close() {
    releaseEditorRoot();
    m_systemWindow = nullptr;
}

void CAudioWrapperVSTEditor::idle() {
    // The host's user-interface thread, often: what the audio thread kept for the log goes out here.
    flushDeferredDebugLog();
    if (m_renderer != nullptr)
        m_renderer->onHostIdle();
}

bool CAudioWrapperVSTEditor::onWheel(float distance) {
    if (m_renderer == nullptr)
        return false;
    // Only the sign reaches the renderer: -0.5 and -20 both pass true, while 0 passes false.
    return m_renderer->onHostWheel(distance < 0);
}

} // namespace tarn
