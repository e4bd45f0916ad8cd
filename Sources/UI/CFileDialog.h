#pragma once
// The system's open-file, save-file and folder dialogs on behalf of a view. A request is handed over at once
// and runs a little later on the same thread, from a private message posted to a hidden window made for that
// one request, once the handler that asked for it has returned to the message loop. The choice comes back as
// an event of the requesting view, posted through its tree's notification server; the folder last chosen can
// be remembered in a settings item of the product's store.
#include "Core/CError.h"
#include "Core/CObjectClass.h"
#include "Core/CString.h"
#include "Core/CStringList.h"
#include "Core/CTreeMap.h"
#include "Core/PoolAlloc.h"
#include "Platform/CCriticalSection.h"
#include "Platform/Window.h"

#include <cstdint>

namespace tarn {

class CView;

class CFileDialog {
public:
    static constexpr int32_t kModeOpen = 0;
    static constexpr int32_t kModeSave = 1;
    static constexpr int32_t kModeFolder = 2;
    // The private message that runs a request: word parameter 0, long parameter the request id.
    static constexpr uint32_t kMessage = 0x1403;
    // The dialog's buffers: the filter text with every terminator, the file name with its terminator, the
    // start folder with its terminator.
    static constexpr int32_t kFilterChars = 2048;
    static constexpr int32_t kFileChars = 520;
    static constexpr int32_t kFolderChars = 260;

    // Copies are deep: strings keep their width, attribute values their type.
    class CRequest {
    public:
        CRequest() : folder(".") {}
        CRequest(const CRequest &) = default;
        CRequest &operator=(const CRequest &) = default;

        int32_t mode = kModeOpen;
        CString folder; // start folder; "." or empty: none
        CString fileName;
        CString defaultExtension;           // without the dot: added to chosen names without one, selects its filter
        CTreeMap<CString, CString> filters; // extension without the dot -> description, in key order
        bool isMultiSelect = false;         // several files; the result's attributes are numbered
        CString eventName;
        CAttrMap attributes;    // copied into the result event
        CString folderItemName; // settings item remembering the last chosen folder; empty: none

        static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
        static void operator delete(void *block) noexcept { poolFree(block); }
    };

    CFileDialog() = default;
    ~CFileDialog();
    CFileDialog(const CFileDialog &) = delete;
    CFileDialog &operator=(const CFileDialog &) = delete;

    // Registers prefix + "FileDialog" for the library module. A class that exists already counts as
    // registered (and stays at unload).
    CError *init(const CString &prefix);

    const CString &getClassName() const { return m_className; }
    bool isClassRegistered() const { return m_isClassRegistered; }

    // Starts a dialog for the view (its full name becomes the result's sender) and returns at once.
    CError *createDialog(CView *view, CRequest request);
    // Runs the dialog of a request and delivers its result; an unknown id does nothing.
    CError *handleEvent(int32_t id);
    // Delivers the result event of the chosen paths (none: nothing is delivered), then removes the request
    // with its window.
    void sendResult(int32_t id, const CStringList &results);
    // The folder browser's callback: preselects the request's start folder when the browser is up.
    static int browseCallback(platform::WindowHandle window, uint32_t message, intptr_t longParameter, intptr_t data);

    // Requests created and not yet finished.
    int32_t pendingCount();

    // The procedure of the hidden dialog windows.
    static intptr_t windowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                               intptr_t longParameter);

private:
    struct CEntry {
        int32_t id = 0;
        platform::WindowHandle window = nullptr;
        CRequest request;
        CString target; // full name of the requesting view
        int32_t serverId = 0;

        static void *operator new(std::size_t size) noexcept { return poolAlloc(size); }
        static void operator delete(void *block) noexcept { poolFree(block); }
    };

    // A copy of the entry of the id, taken under the lock; false when there is none.
    bool findEntry(int32_t id, CEntry &entry);
    // Destroys the entry's window and removes the entry.
    void removeEntry(int32_t id);

    // The instance whose folder browser is up (the browser's data is only the request id).
    static inline CFileDialog *s_browsing = nullptr;

    platform::WindowClassRecord m_windowClass;
    CString m_className;
    bool m_isClassRegistered = false;
    CTreeMap<int32_t, CEntry *, true> m_entries;
    CCriticalSection m_lock;
    int32_t m_nextId = 1;
};

// The one instance, set up before start-up and destroyed at unload.
extern CFileDialog fileDialog;

} // namespace tarn
