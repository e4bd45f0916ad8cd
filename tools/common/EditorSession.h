#pragma once
// The editor as the plug-in opens it, headless: an engine instance made in this process by the plug-in core's
// own routines (no host), and an editor tree loaded from the editor description and joined to that engine,
// whose main window opens stand-alone in a headless window. The host-state readings the editor follows are
// written into the engine as the host binding writes them.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarn {
class CAudioWrapper;
class CError;
class CObject;
class CView;
class CWindowRenderer;
} // namespace tarn

namespace ember {

class EditorSession {
public:
    EditorSession();
    ~EditorSession();
    EditorSession(const EditorSession &) = delete;
    EditorSession &operator=(const EditorSession &) = delete;

    // The classes the library's start-up registers: the timers', the editor windows' and the file dialog's.
    // Once per process.
    static tarn::CError *registerWindowClasses();

    // Needs the shared root (runHeadless). Makes the engine instance, then the editor tree from the compiled
    // description (a resource name, or a file); an engine that cannot be made leaves the editor without one.
    tarn::CError *open(const char *description);

    // Writes a host-derived parameter of the engine ("host-offline", "host-latency-change"...), element 0;
    // false with a message for a name the engine does not know.
    bool setReading(const std::string &name, double value, std::string &error);
    // Sets a host parameter as a host does: by its name (as the host lists it) or its index, to a normalised
    // value; false with a message for a parameter the engine does not have or a value outside 0 to 1.
    bool setHostParameter(const std::string &name, double value, std::string &error);
    // What a host reads of every parameter: "NAME VALUE DISPLAY" (the normalised value, the display text), in
    // the host's order.
    std::vector<std::string> readHostParameters() const;

    // Where the host calls of the engine go, one line each ("begin-edit 4", "automate 4 0.7", "end-edit 4");
    // none while empty.
    void setHostLog(std::function<void(const std::string &)> log);

    // Opens a window of the editor and renders its first frame: a root view of the description ("main-window")
    // or a window template ("ui:win-settings"), made below the main window as the window opener makes it for a
    // view there. The window is created on the first "content-ready".
    tarn::CError *openWindow(const char *window, tarn::CView *&rootView, tarn::CWindowRenderer *&renderer,
                             const std::vector<std::pair<std::string, std::string>> &attrs = {});
    // Makes a window template below the main window ("ui.main-window.popup") as the window opener makes it for a
    // view there, with the attributes a popup request passes; made stays null when there is no main window.
    tarn::CError *makeWindowTemplate(const char *window, tarn::CObject *&made,
                                     const std::vector<std::pair<std::string, std::string>> &attrs = {});

    tarn::CObject *editorRoot() const { return m_editor; }
    // The engine instance the editor is joined to (its blocks run as a host runs them), or null.
    tarn::CAudioWrapper *engine() const;
    // The root view of a window of the description ("main-window" is "ui.main-window"), or null.
    tarn::CView *windowRoot(const char *name) const;
    static tarn::CWindowRenderer *rendererOf(tarn::CView *rootView);
    // The windows openWindow opens: the root views of the description with a window renderer ("main-window"),
    // then the window templates (those whose root view is marked "is-root-view"), each in tree order.
    std::vector<std::string> windowNames() const;

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
    tarn::CObject *m_engineRoot = nullptr;
    tarn::CObject *m_editor = nullptr;
};

} // namespace ember
