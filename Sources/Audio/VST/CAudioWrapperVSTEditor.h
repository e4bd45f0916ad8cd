#pragma once
// The plug-in's editor as the host sees it: a rectangle to ask for, and open, close, idle and wheel calls.
// Opening builds a tree of its own for the editor from the embedded description "UserInterface.xml", joined
// to the engine instance through the root's "BaseConnectorRootPtr" and to the host's window through its
// "ParentWindow"; the editor is open only when that tree holds the window renderer
// "ui.main-window.window-renderer". Closing releases the tree; the engine runs on unaffected.
//
// The host binding wires the host's editor calls to these operations; everything runs on the host's
// user-interface thread.
#include "Core/CError.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CHostDrivenView;
class CObject;

// The host's editor rectangle: top, left, bottom, right, in the host's own layout.
struct CEditorRect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

class CAudioWrapperVSTEditor {
public:
    // The description the editor tree is built from, and the path of its window renderer.
    static constexpr const char *kDescription = "UserInterface.xml";
    static constexpr const char *kRendererPath = "ui.main-window.window-renderer";
    static constexpr const char *kPluginTech = "VST PlugIn Technology by Steinberg";

    // An editor of the instance whose root the engine-root slot will hold, for a window of that size.
    CAudioWrapperVSTEditor(int32_t width, int32_t height);
    // Releases an editor tree that is still open.
    virtual ~CAudioWrapperVSTEditor();
    CAudioWrapperVSTEditor(const CAudioWrapperVSTEditor &) = delete;
    CAudioWrapperVSTEditor &operator=(const CAudioWrapperVSTEditor &) = delete;

    // The engine instance's root; the editor tree reaches it through "BaseConnectorRootPtr".
    void setEngineRoot(CObject *root) { m_engineRoot = root; }
    CObject *getEngineRoot() const { return m_engineRoot; }

    // The host's size change: right := width, bottom := height.
    void setSize(int32_t width, int32_t height);
    // Hands the host the editor's rectangle; true.
    bool getRect(const CEditorRect **rect);
    const CEditorRect &getRect() const { return m_rect; }

    // Builds the editor tree under the host's window; true when the tree and its window renderer exist. An
    // editor that is open answers false and stays as it is.
    bool open(void *window);
    // Releases the editor tree; nothing when closed.
    void close();
    // True while a host window is recorded (from open to close).
    bool isOpen() const { return m_systemWindow != nullptr; }
    // With a window renderer: its host idle.
    void idle();
    // With a window renderer: its host wheel, delta -1 for a negative distance and +1 otherwise; else false.
    bool onWheel(float distance);

    void *getSystemWindow() const { return m_systemWindow; }
    CObject *getEditorRoot() const { return m_editorRoot; }
    CHostDrivenView *getWindowRenderer() const { return m_renderer; }

protected:
    // Shows an error of root creation or description loading to the user, and deletes it. Tests replace it:
    // they never open the window.
    virtual void showFatalError(CError *error);

private:
    void releaseEditorRoot();

    void *m_systemWindow = nullptr;
    CEditorRect m_rect;
    // The slot "BaseConnectorRootPtr" points at.
    CObject *m_engineRoot = nullptr;
    CObject *m_editorRoot = nullptr;
    CHostDrivenView *m_renderer = nullptr;
};

} // namespace tarn
