// ember host-test --editor: opens the plug-in's editor as a host does. The instance is made and resumed, the
// host makes a top-level window of the editor's size and hands it to the editor's open call, then idles the
// editor 30 times a second (the host's idle call and the thread's messages) until the time is up, the window
// is closed, or the process is ended. It prints where the editor's own window (the host window's child) has
// its client area on the screen, which is where a screenshot finds the editor's pixels, and what the editor
// reports to the host, one line each, as it comes: edits (begin-edit, automate, end-edit) and new sizes of
// the editor (size-window, which the host window follows). It also reads every parameter as a host's
// automation lane would, once when the editor is open and again after each idle call whose reads differ from
// the last printed ones: "host params" and the normalised values in parameter order.
//
// Where windows cannot be seen (the headless backend of the Linux build) there is no window to give: the
// editor opens on its own in the plug-in's headless desktop and is idled the same way.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "PluginHost.h"
#include "PluginRun.h"
#include "ToolText.h"

#include "Platform/Clock.h"
#include "Platform/Window.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ember {

namespace {

using namespace tarn;
using namespace tarn::vst;

constexpr char16_t kHostClass[] = u"Tarnwell ember editor host";
constexpr char16_t kHostTitle[] = u"Emberline editor";
// Where the host window stands on the screen: clear of the corner, on any desktop of 1024 x 768 or more.
constexpr int32_t kWindowX = 100;
constexpr int32_t kWindowY = 100;
constexpr uint32_t kIdleMilliseconds = 33;

bool hostWindowClosed = false;
platform::WindowHandle hostWindow = nullptr;

std::intptr_t hostWindowProcedure(platform::WindowHandle window, std::uint32_t message, std::uintptr_t word,
                                  std::intptr_t value) {
    if (message == platform::windowMessageClose || message == platform::windowMessageDestroy)
        hostWindowClosed = true;
    if (message == platform::windowMessageClose)
        return 0;
    return platform::defaultWindowProcedure(window, message, word, value);
}

void printHostEvent(const HostEvent &event) {
    switch (event.opcode) {
    case kHostBeginEdit:
        std::printf("host begin-edit %d\n", event.index);
        break;
    case kHostEndEdit:
        std::printf("host end-edit %d\n", event.index);
        break;
    case kHostAutomate:
        std::printf("host automate %d %.6f\n", event.index, static_cast<double>(event.value));
        break;
    case kHostSizeWindow:
        if (hostWindow != nullptr)
            platform::setWindowPos(
                hostWindow, platform::windowInsertTop(), 0, 0, event.index, static_cast<int32_t>(event.amount),
                platform::windowPosNoMove | platform::windowPosNoZOrder | platform::windowPosNoActivate);
        std::printf("host size-window %d %d\n", event.index, static_cast<int>(event.amount));
        break;
    default:
        return;
    }
    std::fflush(stdout);
}

// The host's reads of the parameters as last printed.
struct PrintedParams {
    bool any = false;
    std::vector<float> values;
};

// Prints the host's reads of all parameters when they differ from the last printed ones.
void printParamsWhenChanged(PluginInstance &plugin, PrintedParams &printed) {
    const int32_t count = plugin.record().numParams;
    std::vector<float> reads;
    reads.reserve(count > 0 ? static_cast<size_t>(count) : 0);
    for (int32_t i = 0; i < count; ++i)
        reads.push_back(plugin.getParam(i));
    if (printed.any && reads == printed.values)
        return;
    printed.any = true;
    printed.values = reads;
    std::printf("host params");
    for (float value : reads)
        std::printf(" %.6f", static_cast<double>(value));
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int runHostEditor(const COptionParser &options, double seconds) {
    const char *path = options.positional(0) != nullptr ? options.positional(0) : defaultPluginPath();

    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::load(path, error);
    if (!library) {
        std::fprintf(stderr, "ember host-test: %s\n", error.c_str());
        return 1;
    }
    const HostSettings host = HostSettings::realtime(48000.0);
    std::unique_ptr<PluginInstance> plugin = PluginInstance::create(*library, host, error);
    if (!plugin) {
        std::fprintf(stderr, "ember host-test: %s\n", error.c_str());
        return 1;
    }
    offerChannelCount(*plugin, 2);
    // Resumed as a host has it before the editor opens: the latency has been told.
    plugin->start(false);

    Rect *rect = nullptr;
    plugin->dispatch(kEffEditGetRect, 0, 0, &rect);
    const int32_t width = rect != nullptr ? rect->right - rect->left : 0;
    const int32_t height = rect != nullptr ? rect->bottom - rect->top : 0;
    std::printf("editor size %dx%d\n", width, height);

    platform::WindowHandle window = nullptr;
    if (platform::windowsAreVisible()) {
        platform::WindowClassRecord record;
        record.name = kHostClass;
        record.procedure = &hostWindowProcedure;
        record.instance = platform::currentModule();
        record.arrowCursor = true;
        const platform::SystemError classError = platform::registerWindowClass(record);
        if (classError != 0 && classError != platform::errorClassAlreadyExists) {
            std::fprintf(stderr, "ember host-test: the host window class is refused (error %d)\n",
                         static_cast<int>(classError));
            return 1;
        }
        platform::WindowCreation creation;
        creation.className = kHostClass;
        creation.instance = platform::currentModule();
        creation.style = platform::windowStylePopup;
        creation.x = kWindowX;
        creation.y = kWindowY;
        creation.width = width > 0 ? width : 1;
        creation.height = height > 0 ? height : 1;
        platform::SystemError windowError = 0;
        window = platform::createWindow(creation, &windowError);
        if (window == nullptr) {
            std::fprintf(stderr, "ember host-test: the host window cannot be made (error %d)\n",
                         static_cast<int>(windowError));
            return 1;
        }
        platform::setWindowText(window, kHostTitle);
        platform::showWindow(window, platform::showCommandShow);
    }

    hostWindow = window;
    PluginInstance::setHostEventListener(&printHostEvent);
    hostWindowClosed = false;
    if (plugin->dispatch(kEffEditOpen, 0, 0, window) == 0) {
        std::fprintf(stderr, "ember host-test: the editor does not open\n");
        PluginInstance::setHostEventListener(nullptr);
        hostWindow = nullptr;
        if (window != nullptr)
            platform::destroyWindow(window);
        return 1;
    }
    // The editor's window is the child it made in the host's window; an editor drawing into the host's window
    // itself starts at that window's client area.
    platform::WindowHandle editorWindow = window != nullptr ? platform::firstChildWindow(window) : nullptr;
    int32_t originX = 0;
    int32_t originY = 0;
    if (window != nullptr && platform::clientOrigin(editorWindow != nullptr ? editorWindow : window, originX, originY))
        std::printf("editor origin %d,%d\n", originX, originY);
    else
        std::printf("editor origin headless\n");
    std::fflush(stdout);
    PrintedParams printedParams;
    printParamsWhenChanged(*plugin, printedParams);

    const uint64_t start = platform::systemTickCount();
    while (!hostWindowClosed) {
        if (seconds >= 0.0 && static_cast<double>(platform::systemTickCount() - start) >= seconds * 1000.0)
            break;
        plugin->dispatch(kEffEditIdle);
        printParamsWhenChanged(*plugin, printedParams);
        // The thread's messages until the next idle is due.
        const uint64_t due = platform::systemTickCount() + kIdleMilliseconds;
        for (uint64_t now = platform::systemTickCount(); now < due && !hostWindowClosed;
             now = platform::systemTickCount()) {
            platform::waitForMessages(static_cast<uint32_t>(due - now));
            platform::pumpMessages();
        }
    }
    plugin->dispatch(kEffEditClose);
    PluginInstance::setHostEventListener(nullptr);
    hostWindow = nullptr;
    std::printf("editor closed\n");
    if (window != nullptr && !hostWindowClosed)
        platform::destroyWindow(window);
    plugin->stop();
    return 0;
}

} // namespace ember
