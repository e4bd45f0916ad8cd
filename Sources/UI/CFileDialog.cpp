/*
 * Runs system file and folder dialogs for views. createDialog stores a request under a new id
 * together with an owner window, then sends that window a message. windowProc hands the message to
 * handleEvent, which shows the dialog and passes the results to sendResult. sendResult turns the
 * choice into path, filename and extension attributes, remembers the folder in local data and
 * notifies the requesting view by server id and full name. The entry table is shared under m_lock;
 * handlers work on copies of entries, and removeEntry ends each request and destroys its window.
 */
#include "UI/CFileDialog.h"

#include "Core/Application.h"
#include "Core/CApplicationData.h"
#include "Core/CArray.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CNotifyServer.h"
#include "Core/CSystem.h"
#include "Platform/CFloatControlGuard.h"
#include "Platform/FileDialog.h"
#include "UI/CView.h"

namespace tarn {

// Set up with the library's static objects, after the timer window class (106).
__attribute__((init_priority(107))) CFileDialog fileDialog;

namespace {

const char *const kUnit = "Sources/UI/CFileDialog";

// The settings item of a folder holds one stream string.
CError *checkFolderItem(const CMemoryBlock &data, void *) {
    CMemoryReader reader(data.data(), data.size());
    CString folder;
    // A read error is the store's sign that the block does not hold a whole string.
    return reader.readString(folder);
}

// The remembered folder, or false when there is none. A damaged item is logged by the store, which then
// tries its other sources: it never makes a request fail.
bool readFolderItem(const CString &name, CString &folder) {
    CLocalData *store = CLocalData::get();
    if (store == nullptr)
        return false;
    CMemoryBlock data;
    store->readChecked(name, data, CApplicationData::kTypeData, &checkFolderItem, nullptr);
    // An empty block means no remembered folder; the request then keeps the folder it came with.
    if (data.isEmpty())
        return false;
    CMemoryReader reader(data.data(), data.size());
    if (CError *error = reader.readString(folder)) {
        logAndRelease(withLocation(error, kUnit, __LINE__, name));
        return false;
    }
    return true;
}

void writeFolderItem(const CString &name, const CString &folder, const void *writer) {
    CLocalData *store = CLocalData::get();
    if (store == nullptr)
        return;
    CMemoryWriteBuffer buffer;
    if (CError *error = buffer.writeString(folder)) {
        // A folder that is not remembered only costs the user a click.
        logAndRelease(withLocation(error, kUnit, __LINE__, name));
        return;
    }
    CMemoryBlock data;
    buffer.getContents(data, true);
    // The writer pointer goes to the store with the data; sendResult passes the dialog object
    // itself.
    store->write(name, data, writer, CApplicationData::kTypeData);
}

// The start folder as the dialogs take it: none for "." or empty, and none for one that does not fit the
// dialog's buffer with its terminator, rather than a cut path that would name another folder.
bool startFolder(const CString &folder, CString &out) {
    // The length test leaves room for the terminator: a folder of exactly kFolderChars characters
    // is refused.
    if (folder.isEmpty() || folder == "." || folder.length() >= CFileDialog::kFolderChars)
        return false;
    out = folder;
    // Widened so that text16 yields the UTF-16 text the dialog reads.
    out.widen();
    return true;
}

void appendText(CArray<char16_t, 0> &text, const CString &piece) {
    for (int32_t i = 0; i < piece.length(); ++i)
        text.append(static_cast<char16_t>(piece.charAt(i)));
}

// "description (*.ext)", NUL, "*.ext", NUL per filter and a final NUL; the index of the default extension's
// filter, counted from 1, or 0. A filter that would not fit the dialog's text is left out with those after it.
void buildFilter(const CFileDialog::CRequest &request, CArray<char16_t, 0> &text, uint32_t &index) {
    // Example: one filter, key "wav" with description "Wave", and default "wav". The text becomes
    // "Wave (*.wav)", NUL, "*.wav", NUL, NUL, and index is 1.
    index = 0;
    uint32_t position = 0;
    for (auto it = request.filters.begin(); it != request.filters.end(); ++it) {
        CString label = it->value;
        label.append(" (*.");
        label.append(it->key);
        label.append(")");
        CString pattern;
        // An empty key gives an empty pattern, so that filter's entry is its label followed by a
        // lone terminator.
        if (!it->key.isEmpty()) {
            pattern = "*.";
            pattern.append(it->key);
        }
        // Both texts with their terminators, and the final terminator, must still fit.
        if (text.count() + label.length() + pattern.length() + 3 > CFileDialog::kFilterChars)
            break;
        appendText(text, label);
        text.append(0);
        appendText(text, pattern);
        text.append(0);
        ++position;
        // The first filter whose key equals the default extension sets the index; a later one with
        // the same key does not move it.
        if (index == 0 && it->key == request.defaultExtension)
            index = position;
    }
    // The final terminator is appended even with no filters; the size test above already counted
    // it.
    text.append(0);
}

// The text after the last "." of a name, or empty.
CString extensionOf(const CString &name) {
    // Example: "take.final.wav" gives "wav"; a name with no dot gives an empty extension.
    const int32_t dot = name.findLast(".", 1);
    return dot < 0 ? CString() : name.substring(dot + 1);
}

// A name without extension gets the default one.
void completeName(const CFileDialog::CRequest &request, CString &name, CString &extension) {
    extension = extensionOf(name);
    if (extension.isEmpty() && !request.defaultExtension.isEmpty()) {
        extension = request.defaultExtension;
        name.append(".");
        name.append(request.defaultExtension);
    }
}

// An existing key is overwritten, so a request attribute of the same name gives way to the result.
void setText(CAttrMap &map, const CString &key, const CString &text) { map.findOrInsert(key)->value.setFromText(text); }

// Example: ("filename", 2) gives "filename2".
CString numbered(const char *name, int32_t n) {
    CString key(name);
    key.append(CString::fromInt(n));
    return key;
}

} // namespace

CFileDialog::~CFileDialog() {
    // Only a class this instance registered is unregistered; one that already existed is left
    // alone.
    if (m_isClassRegistered)
        platform::unregisterWindowClass(m_className.text16(), moduleHandle);
}

CError *CFileDialog::init(const CString &prefix) {
    m_windowClass = platform::WindowClassRecord();
    m_windowClass.procedure = &windowProc;
    m_windowClass.instance = moduleHandle;
    m_className = prefix;
    m_className.append("FileDialog");
    m_className.widen();
    m_windowClass.name = m_className.text16();
    platform::SystemError result = platform::registerWindowClass(m_windowClass);
    // A class that already exists counts as success, but m_isClassRegistered stays false, so the
    // destructor leaves it registered.
    if (result == 0)
        m_isClassRegistered = true;
    else if (result != platform::errorClassAlreadyExists)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileDialog_init_RegClassError Unable to register window class '%1' (error %2).",
                        m_className, CString::fromInt(static_cast<int32_t>(result)));
    return nullptr;
}

CError *CFileDialog::createDialog(CView *view, CRequest request) {
    // Read before the window exists, so that nothing has to be undone; a damaged item is passed over.
    if (!request.folderItemName.isEmpty()) {
        CString remembered;
        // A remembered folder replaces the one the caller gave.
        if (readFolderItem(request.folderItemName, remembered))
            request.folder = remembered;
    }
    int32_t left = 0;
    int32_t top = 0;
    // The owner window is created at the screen corner of the view's window; without a view a null
    // handle is passed.
    platform::windowScreenCorner(view != nullptr ? view->getWindowHandle() : nullptr, left, top);
    platform::SystemError systemError = 0;
    platform::WindowHandle window =
        platform::createDialogOwnerWindow(m_className.text16(), moduleHandle, left, top, &systemError);
    if (window == nullptr)
        return addError(nullptr, kUnit, __LINE__, emptyString,
                        "@tarnstr_CFileDialog_createDialog_CreateWin Unable to create new window (error %1).",
                        CString::fromInt(static_cast<int32_t>(systemError)));
    // windowProc finds this instance through the window's user data.
    platform::setWindowUserData(window, this);

    CEntry *entry = new CEntry();
    entry->window = window;
    entry->request = request;
    if (view != nullptr) {
        // The view is kept by full name and notify-server id, not by pointer, for sendResult to
        // address it once the dialog returns.
        entry->target = view->getFullName();
        if (CNotifyServer *server = view->getNotifyServer())
            entry->serverId = server->getId();
    }
    CRequest &own = entry->request;
    // Each character of the list is replaced by a space in a proposed save name; for example
    // "mix/take?" becomes "mix take ".
    if (own.mode == kModeSave)
        for (char character : {'|', '\\', '/', '*', '"', '>', '<', '?'})
            own.fileName.replaceChar(static_cast<unsigned char>(character), ' ');
    // Without a default extension, the key of the first filter in the map's order becomes it.
    if (own.defaultExtension.isEmpty() && !own.filters.isEmpty())
        own.defaultExtension = own.filters.begin()->key;

    int32_t id = 0;
    {
        // The id is given out and the entry inserted under the same lock that every table access
        // takes.
        CCriticalSectionLock hold(m_lock);
        id = m_nextId++;
        entry->id = id;
        m_entries.findOrInsert(id)->value = entry;
    }
    if (CError *error = CSystem::sendEvent(window, kMessage, id)) {
        // The message will never come: the request must not stay behind with its window.
        removeEntry(id);
        return withLocation(error, kUnit, __LINE__);
    }
    return nullptr;
}

CError *CFileDialog::handleEvent(int32_t id) {
    // A copy is taken, so the lock is not held while the dialog is open.
    CEntry entry;
    // A request that is already removed is ignored.
    if (!findEntry(id, entry))
        return nullptr;
    const CRequest &request = entry.request;
    CStringList results;
    platform::FileDialogOutcome outcome = platform::FileDialogOutcome::cancelled;
    uint32_t extendedError = 0;
    if (request.mode == kModeFolder) {
        char16_t path[platform::kMaxFolderChars] = {};
        // The previous value is saved and restored, so a nested folder dialog hands browseCallback
        // back the outer instance once it returns.
        CFileDialog *const outer = s_browsing;
        s_browsing = this;
        // The request id travels as the callback data that browseCallback uses to find the entry.
        outcome = platform::showFolderDialog(entry.window, &browseCallback, id, path, &extendedError);
        s_browsing = outer;
        if (outcome == platform::FileDialogOutcome::chosen)
            results.add(CString(path));
    } else if (request.mode == kModeOpen || request.mode == kModeSave) {
        CArray<char16_t, 0> filter;
        platform::FileDialogSetup setup;
        buildFilter(request, filter, setup.filterIndex);
        // The proposed name is cut to what the dialog may use.
        char16_t file[kFileChars] = {};
        // Example: a proposed name of kFileChars characters is cut to kFileChars - 1, and the last
        // slot keeps the terminator.
        const int32_t nameLength =
            request.fileName.length() < kFileChars - 1 ? request.fileName.length() : kFileChars - 1;
        for (int32_t i = 0; i < nameLength; ++i)
            file[i] = static_cast<char16_t>(request.fileName.charAt(i));
        // Declared at this level so the pointer from folder.text16() stays valid until
        // showFileDialog returns.
        CString folder;
        setup.kind = request.mode == kModeSave ? platform::FileDialogKind::save : platform::FileDialogKind::open;
        setup.owner = entry.window;
        setup.instance = moduleHandle;
        setup.filter = filter.data();
        setup.fileBuffer = file;
        setup.fileBufferChars = kFileChars;
        setup.startFolder = startFolder(request.folder, folder) ? folder.text16() : nullptr;
        // Multiple selection is only offered when opening; a save request asking for it still gets
        // a single file.
        setup.isMultiSelect = request.mode == kModeOpen && request.isMultiSelect;
        outcome = platform::showFileDialog(setup, &extendedError);
        if (outcome == platform::FileDialogOutcome::chosen) {
            if (!setup.isMultiSelect) {
                results.add(CString(file));
            } else {
                // The folder, then the names, each ended by a terminator, up to an empty one; one piece alone
                // is the full path of the one file.
                for (int32_t at = 0; at < kFileChars && file[at] != 0;) {
                    CString piece(file + at);
                    results.add(piece);
                    // The step passes the piece and its terminator. For example "C:\dir", "a.wav",
                    // "b.wav" gives three results and stops at the empty piece.
                    at += piece.length() + 1;
                }
            }
        }
    } else {
        // An unknown mode ends the request without notifying the view.
        removeEntry(id);
        return addError(nullptr, kUnit, __LINE__, entry.target,
                        "@tarnstr_CFileDialog_handleEvent_InvalidMode Invalid file dialog mode.");
    }
    // A cancel is the user's answer; a dialog that could not run says why.
    if (outcome == platform::FileDialogOutcome::failed)
        logAndRelease(addError(nullptr, kUnit, __LINE__, entry.target,
                               "@tarnstr_CFileDialog_handleEvent_DialogError The file dialog failed (error %1).",
                               CString::fromInt(static_cast<int32_t>(extendedError))));
    // A cancel or a failure hands over no results; sendResult then only ends the request.
    sendResult(id, results);
    return nullptr;
}

void CFileDialog::sendResult(int32_t id, const CStringList &results) {
    CEntry entry;
    if (!findEntry(id, entry))
        return;
    const CRequest &request = entry.request;
    // No result, or an empty first one, counts as a cancel: nothing is notified or remembered, and
    // the entry just goes.
    if (results.count() > 0 && !results[0]->isEmpty()) {
        CString path = *results[0];
        // Separators are turned into forward slashes before the path is split or sent.
        path.replaceChar('\\', '/');
        // The request's attributes are copied, so the event carries the caller's values alongside
        // the results.
        CAttrMap map(request.attributes);
        // Example: "C:/dir", "a", "b.wav" with default "wav" gives path "C:/dir/", filename1
        // "a.wav", filename2 "b.wav", both with extension "wav", and filecount 2.
        if (results.count() > 1) {
            path.append("/");
            int32_t n = 0;
            for (int32_t i = 1; i < results.count(); ++i) {
                if (results[i]->isEmpty())
                    continue;
                CString name = *results[i];
                CString extension;
                completeName(request, name, extension);
                // n counts only the names that are not empty, so the numbered keys have no gaps.
                ++n;
                setText(map, numbered("filename", n), name);
                setText(map, numbered("extension", n), extension);
            }
            map.findOrInsert("filecount")->value.setInt(n);
        } else {
            CString name;
            CString extension;
            if (request.mode != kModeFolder) {
                // Example: "C:/dir/take.wav" gives path "C:/dir/", name "take.wav" and extension
                // "wav"; a path without a slash becomes the name alone.
                const int32_t slash = path.findLast("/", 1);
                if (slash < 0) {
                    name = path;
                    path = CString();
                } else {
                    name = path.substring(slash + 1);
                    path = path.substring(0, slash + 1);
                }
                if (!name.isEmpty())
                    completeName(request, name, extension);
            }
            // A multi-select request that got one file still uses the numbered keys and filecount,
            // so the receiver reads one form.
            if (request.isMultiSelect) {
                map.findOrInsert("filecount")->value.setInt(1);
                setText(map, "filename1", name);
                setText(map, "extension1", extension);
            } else {
                setText(map, "filename", name);
                setText(map, "extension", extension);
            }
        }
        setText(map, "path", path);
        // In file modes the remembered path is the file's folder; in folder mode it is the chosen
        // folder itself.
        if (!request.folderItemName.isEmpty())
            writeFolderItem(request.folderItemName, path, this);
        // A failed notification is only logged; the entry is removed either way.
        if (CError *error = CNotifyServer::notifyById(entry.serverId, entry.target, request.eventName, map))
            logAndRelease(withLocation(error, kUnit, __LINE__, entry.target));
    }
    // Removing the entry also destroys its owner window.
    removeEntry(id);
}

int CFileDialog::browseCallback(platform::WindowHandle window, uint32_t message, intptr_t, intptr_t data) {
    // Only the initialisation message is acted on; every message returns 0.
    if (message != platform::folderBrowserInitialized)
        return 0;
    // With no dialog running through handleEvent, the global instance is asked.
    CFileDialog *self = s_browsing != nullptr ? s_browsing : &fileDialog;
    CEntry entry;
    if (!self->findEntry(static_cast<int32_t>(data), entry))
        return 0;
    CString folder;
    // Without a usable start folder the browser keeps its own choice.
    if (!startFolder(entry.request.folder, folder))
        return 0;
    // The browser is given backslash separators.
    folder.replaceChar('/', '\\');
    platform::selectBrowserFolder(window, folder.text16());
    return 0;
}

int32_t CFileDialog::pendingCount() {
    CCriticalSectionLock hold(m_lock);
    return m_entries.count();
}

intptr_t CFileDialog::windowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                                 intptr_t longParameter) {
    platform::CFloatControlGuard floatGuard;
    if (message == kMessage) {
        CFileDialog *self = static_cast<CFileDialog *>(platform::windowUserData(window));
        // A window without user data falls back to the global instance.
        if (self == nullptr)
            self = &fileDialog;
        // The id arrives as the long parameter, as createDialog sent it with kMessage.
        logAndRelease(self->handleEvent(static_cast<int32_t>(longParameter)));
        return 0;
    }
    return platform::defaultWindowProcedure(window, message, wordParameter, longParameter);
}

bool CFileDialog::findEntry(int32_t id, CEntry &entry) {
    CCriticalSectionLock hold(m_lock);
    const auto *node = m_entries.find(id);
    // An entry without a value counts as missing.
    if (node == nullptr || node->value == nullptr)
        return false;
    entry = *node->value;
    return true;
}

void CFileDialog::removeEntry(int32_t id) {
    platform::WindowHandle window = nullptr;
    {
        CCriticalSectionLock hold(m_lock);
        auto *node = m_entries.find(id);
        if (node == nullptr)
            return;
        window = node->value != nullptr ? node->value->window : nullptr;
        // The window is destroyed only after the lock is released, so destroyWindow never runs
        // while m_lock is held.
        m_entries.removeNode(node);
    }
    if (window != nullptr)
        platform::destroyWindow(window);
}

} // namespace tarn
