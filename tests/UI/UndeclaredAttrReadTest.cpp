// Every attribute the code reads by name is declared by the class of the object it reads it from: the shipped
// editor opens headless with an engine instance, each of its windows (the main window and every window
// template) opens in turn and is driven as a user would (the pointer over every view, a click on each, the
// wheel, a right-click, keys), the engine runs audio blocks throughout, and no read of an attribute that the object's class
// does not declare may happen on the way. Runs in the build with the read recorder (the tests' build).
#ifndef _WIN32
#include "EditorSession.h"
#include "HeadlessUi.h"

#include "Support/ObjectTreeFixture.h"
#include "Support/ScratchStores.h"

#include "Audio/CAudioWrapper.h"
#include "Core/AttrReadRecorder.h"
#include "Core/CObject.h"
#include "Core/CResourceReader.h"
#include "Platform/Clock.h"
#include "Platform/FileDialog.h"
#include "Platform/HeadlessInput.h"
#include "Platform/Input.h"
#include "Platform/WindowMessage.h"
#include "Platform/posix/MessageQueue.h"
#include "UI/CView.h"
#include "UI/CViewArea.h"
#include "UI/CWindowRenderer.h"
#include "UI/CWindowSharedData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tarn::test {

namespace {

// The undeclared reads seen: "<type> '<attribute>'" -> the full name of one object it was read from.
std::mutex readsLock;
std::map<std::string, std::string> &undeclaredReads() {
    static std::map<std::string, std::string> reads;
    return reads;
}

void recordRead(const CObject *object, const CString &name) {
    std::lock_guard<std::mutex> guard(readsLock);
    undeclaredReads().emplace(str(object->getTag()) + " '" + str(name) + "'", str(object->getFullName()));
}

// Passes over one window at most (each click that closes the window takes one).
constexpr int32_t kMaxPasses = 64;

// The frame clock: a thirtieth of a second a frame, as the render timers run.
uint64_t frameTicks = 0;
uint64_t frameClock() { return frameTicks; }

class EditorDriver {
public:
    EditorDriver(ember::EditorSession &session, CWindowRenderer *renderer)
        : m_session(session), m_renderer(renderer), m_rendererName(renderer->getFullName()) {
        CAudioWrapper *engine = session.engine();
        if (engine != nullptr) {
            engine->setSampleRate(48000.0);
            engine->resumeEngine(kBlock, 2, 2, false);
        }
    }

    // One frame: the clock moves, the messages are taken, every open window of the editor renders, and the
    // engine runs a block of a sine.
    std::string frame() {
        frameTicks += 33;
        platform::pumpMessages();
        std::vector<CWindowRenderer *> windows;
        collectWindows(m_session.editorRoot(), windows);
        for (CWindowRenderer *window : windows)
            if (CError *error = window->renderFrame())
                return str(window->getFullName()) + ": " + errorMessage(error);
        platform::pumpMessages();
        if (CAudioWrapper *engine = m_session.engine()) {
            float left[kBlock], right[kBlock], outLeft[kBlock], outRight[kBlock];
            for (int32_t i = 0; i < kBlock; ++i)
                left[i] = right[i] = 0.25f * static_cast<float>(std::sin(0.05 * static_cast<double>(m_phase++)));
            const float *inputs[] = {left, right};
            float *outputs[] = {outLeft, outRight};
            engine->runBlock(reinterpret_cast<const void *const *>(inputs), reinterpret_cast<void *const *>(outputs),
                             kBlock, false);
        }
        return "";
    }

    // False once the driven window has closed.
    bool isOpen() const {
        CObject *found = m_session.editorRoot()->findObject(m_rendererName);
        return found == m_renderer && m_renderer->isWindowCreated() && m_renderer->windowHandle != nullptr;
    }

    // The screen point at the centre of a view of the driven window.
    bool centreOf(const CView *view, int32_t &x, int32_t &y) const {
        const CViewArea *area = view->viewArea();
        if (area == nullptr || !area->isShown())
            return false;
        const CRect clip = area->clipRect();
        if (clip.width < 1.0 || clip.height < 1.0)
            return false;
        x = static_cast<int32_t>(m_renderer->windowOrigin().x + clip.x + clip.width / 2);
        y = static_cast<int32_t>(m_renderer->windowOrigin().y + clip.y + clip.height / 2);
        return true;
    }

    std::string move(int32_t x, int32_t y) {
        platform::moveMouse(x, y, 0);
        return frame();
    }

    // A click of the left button, or of the right one.
    std::string click(int32_t x, int32_t y, bool right = false) {
        platform::moveMouse(x, y, 0);
        platform::clickMouse(right ? platform::windowMessageRightButtonDown : platform::windowMessageLeftButtonDown, x,
                             y, right ? platform::mouseKeyRightButton : platform::mouseKeyLeftButton, 0);
        std::string problem = frame();
        platform::clickMouse(right ? platform::windowMessageRightButtonUp : platform::windowMessageLeftButtonUp, x, y,
                             0, 0);
        return problem.empty() ? frame() : problem;
    }

    std::string wheel(int32_t x, int32_t y, int32_t delta) {
        platform::turnWheel(x, y, delta, 0);
        return frame();
    }

    std::string key(uint32_t virtualKey) {
        platform::pressKey(virtualKey, true);
        std::string problem = frame();
        platform::pressKey(virtualKey, false);
        return problem.empty() ? frame() : problem;
    }

    static constexpr int32_t kBlock = 256;

private:
    static void collectWindows(CObject *object, std::vector<CWindowRenderer *> &windows) {
        for (CObject *child : object->getChildren()) {
            auto *window = dynamic_cast<CWindowRenderer *>(child);
            if (window != nullptr && window->isWindowCreated() && window->windowHandle != nullptr)
                windows.push_back(window);
            collectWindows(child, windows);
        }
    }

    ember::EditorSession &m_session;
    CWindowRenderer *m_renderer;
    CString m_rendererName;
    int64_t m_phase = 0;
};

// Every view of a window, in tree order.
void collectViews(CObject *object, std::vector<CView *> &views) {
    if (auto *view = dynamic_cast<CView *>(object))
        views.push_back(view);
    for (CObject *child : object->getChildren())
        collectViews(child, views);
}

// How a window is driven: the views clicked so far (by the view a click at a view's centre reaches), over the
// passes; a click that closes the window ends its pass and the next pass opens the window again.
struct DriveState {
    std::set<std::string> clicked;
    bool hovered = false;
    bool closed = false;
};

// One pass over a window of a fresh editor; "" or what went wrong. The first pass moves the pointer over every
// view; each pass clicks, turns the wheel over and right-clicks every view not clicked before that a click at its
// centre reaches, and types into a view that took the key focus; a pass that ends with the window open presses a few
// keys more.
std::string drivePass(const std::string &name, DriveState &state) {
    state.closed = false;
    ember::EditorSession session;
    if (CError *error = session.open("UserInterface.xml"))
        return "the editor: " + errorMessage(error);
    CView *rootView = nullptr;
    CWindowRenderer *renderer = nullptr;
    if (CError *error = session.openWindow(name.c_str(), rootView, renderer))
        return errorMessage(error);
    EditorDriver driver(session, renderer);
    std::string problem = driver.frame();
    std::vector<CView *> views;
    collectViews(rootView, views);
    std::vector<std::string> paths;
    for (CView *view : views)
        paths.push_back(str(view->getFullName()));
    const auto viewAt = [&session](const std::string &path) {
        return dynamic_cast<CView *>(session.editorRoot()->findObject(CString(path.c_str())));
    };
    const auto shared = [&session]() {
        return dynamic_cast<CWindowSharedData *>(session.editorRoot()->findObject("ui.window-shared-data"));
    };

    for (const std::string &path : paths) {
        CView *view = viewAt(path);
        int32_t x = 0, y = 0;
        if (!state.hovered && problem.empty() && driver.isOpen() && view != nullptr && driver.centreOf(view, x, y))
            problem = driver.move(x, y);
    }
    state.hovered = true;
    for (const std::string &path : paths) {
        if (!problem.empty() || !driver.isOpen())
            break;
        CView *view = viewAt(path);
        int32_t x = 0, y = 0;
        CWindowSharedData *data = shared();
        if (view == nullptr || data == nullptr || !driver.centreOf(view, x, y))
            continue;
        CView *hit = data->findViewAtPoint(x, y, 0);
        if (hit == nullptr || !state.clicked.insert(str(hit->getFullName())).second)
            continue;
        const CView *focusBefore = data->getKeyFocusView();
        problem = driver.click(x, y);
        if (problem.empty() && driver.isOpen())
            problem = driver.wheel(x, y, 120);
        if (problem.empty() && driver.isOpen())
            problem = driver.wheel(x, y, -120);
        if (problem.empty() && driver.isOpen())
            problem = driver.click(x, y, true);
        data = shared();
        if (problem.empty() && driver.isOpen() && data != nullptr && data->getKeyFocusView() != nullptr &&
            data->getKeyFocusView() != focusBefore)
            for (uint32_t key : {uint32_t('5'), platform::virtualKeyBack, platform::virtualKeyLeft,
                                 platform::virtualKeyRight, platform::virtualKeyReturn})
                if (problem.empty() && driver.isOpen())
                    problem = driver.key(key);
    }
    for (uint32_t key : {platform::virtualKeyTab, platform::virtualKeyDown, platform::virtualKeyUp,
                         platform::virtualKeySpace, platform::virtualKeyEscape})
        if (problem.empty() && driver.isOpen())
            problem = driver.key(key);
    for (int32_t i = 0; i < 10 && problem.empty(); ++i)
        problem = driver.frame();
    state.closed = !driver.isOpen();
    return problem;
}

// Drives one window until a pass ends with it open (every view clicked); "" or what went wrong.
std::string driveWindow(const std::string &name) {
    DriveState state;
    for (int32_t pass = 0; pass < kMaxPasses; ++pass) {
        const size_t before = state.clicked.size();
        const std::string problem = drivePass(name, state);
        if (!problem.empty())
            return "window " + name + ": " + problem;
        if (!state.closed || state.clicked.size() == before)
            return "";
    }
    return "window " + name + ": still closing after " + std::to_string(kMaxPasses) + " passes";
}

} // namespace

TEST(UndeclaredAttrRead, NoShippedWindowReadsAnAttributeItsObjectsClassDoesNotDeclare) {
    if (!recordsUndeclaredReads())
        GTEST_SKIP() << "built without the read recorder";
    ScratchStores stores;
    const bool hadIndex = CResourceReader::indexCount() > 0;
    CResourceReader::buildIndex();
    platform::resetHeadlessInput();
    platform::setHeadlessDesktop(1920, 1080, 0);
    platform::setTickSource(&frameClock);
    // A file dialog a click opens is cancelled at once.
    platform::setFileDialogScript(true);
    ASSERT_EQ(errorMessage(ember::EditorSession::registerWindowClasses()), "");
    undeclaredReads().clear();
    setUndeclaredReadRecorder(&recordRead);

    std::vector<std::string> problems;
    std::vector<std::string> windows;
    const int result = ember::runHeadless("test", 1.0, [&](CObject *) {
        {
            ember::EditorSession session;
            if (CError *error = session.open("UserInterface.xml")) {
                problems.push_back(errorMessage(error));
                return 1;
            }
            windows = session.windowNames();
        }
        for (const std::string &window : windows) {
            const std::string problem = driveWindow(window);
            if (!problem.empty())
                problems.push_back(problem);
        }
        return 0;
    });

    setUndeclaredReadRecorder(nullptr);
    platform::setFileDialogScript(false);
    platform::setTickSource(nullptr);
    platform::resetHeadlessInput();
    CResourceReader::clearIndex();
    if (hadIndex)
        CResourceReader::buildIndex();

    EXPECT_EQ(result, 0);
    EXPECT_TRUE(problems.empty()) << problems.front();
    // The main window and the window templates: settings, preset manager, what's new, popups, keyboards...
    EXPECT_GE(windows.size(), 8u);
    std::string listed;
    for (const auto &[read, example] : undeclaredReads())
        listed += "\n  " + read + " (on " + example + ")";
    EXPECT_TRUE(undeclaredReads().empty())
        << undeclaredReads().size() << " attribute(s) read by name that the class does not declare:" << listed;
}

} // namespace tarn::test
#endif
