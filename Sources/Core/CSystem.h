#pragma once
// Services of the operating system that the framework needs in many places: folder chains, posted window
// messages, the fatal error window, the module's own path, and clipboard text.
#include "Core/CError.h"
#include "Platform/WindowMessage.h"

#include <cstdint>

namespace tarn {

// Full path of the library module with "/" separators (16-bit once recorded), and the same up to and
// including its last "/". Empty until CSystem::getModulePath has run.
extern CString modulePath;
extern CString moduleFolder;

class CSystem {
public:
    // Makes every folder of the path exist ("\" or "/" separators; a path relative to the current
    // directory works from there). True when all of them exist afterwards; false for an empty path or when
    // a folder cannot be created, the folders made so far staying. Never changes the current directory.
    static bool createDirectories(const CString &path);

    // Posts the message to the window's queue (word parameter 0) and returns at once; the error
    // "Post message error %1." carries the system's error number when that fails. Any thread.
    static CError *sendEvent(platform::WindowHandle window, uint32_t message, intptr_t parameter);

    // The last resort of the library's entry points: logs the error, shows it in the fatal error window
    // until the user closes it (the calling thread runs the window's message loop meanwhile) and deletes it.
    // Null shows "<no details>". The caller's pointer is dangling afterwards. Where no window can be shown,
    // the title and the explanation go to the debug log as well.
    static void showFatalError(CError *error);
    // The fatal error window's texts, for showFatalError and for tests, which must never open the window.
    static const char *fatalErrorTitle();
    static CString fatalErrorExplanation();
    // Logs the error, turns it into the details text (every entry and CR LF) and deletes it.
    static void takeFatalErrorDetails(CError *error, CString &details);
    // Window procedure of the fatal error window: closing it ends its message loop.
    static intptr_t errorWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                                    intptr_t longParameter);

    // Records modulePath and moduleFolder from the system; when it cannot tell, both keep their values.
    static void getModulePath();
    // Records them from a file name as the system spells it (every "\" becomes "/"); the folder keeps its
    // value when the name has no "/".
    static void recordModulePath(const CString &systemName);
};

// The clipboard's Unicode text as a 16-bit string; the empty 8-bit string when there is none or the
// clipboard cannot be opened.
void getClipboardText(CString &text);
// Replaces the clipboard's content with the string as Unicode text; nothing happens when the clipboard
// cannot be opened.
void setClipboardText(const CString &text);

} // namespace tarn
