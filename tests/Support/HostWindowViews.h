#pragma once
// Views under a host window on the headless backend (POSIX builds only): the window classes registered, the
// headless input cleared, and a visible host window of 400 x 300 at (kHostX, kHostY) that a main window can be
// opened in, as a plug-in host gives its editor one.
#include "Support/ViewTree.h"
#include "Support/WindowTestSupport.h"

#include "Platform/HeadlessInput.h"
#include "Platform/Window.h"
#include "Platform/posix/MessageQueue.h"
#include "UI/CWindowClass.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tarn::test {

class HostedViews : public Views {
protected:
    static constexpr int32_t kHostX = 100;
    static constexpr int32_t kHostY = 50;

    void SetUp() override {
        Views::SetUp();
        ensureWindowClasses();
        platform::resetHeadlessInput();
        CString className = windowClass.getUIWindowClassName();
        className.widen();
        platform::WindowCreation creation;
        creation.className = className.text16();
        creation.style = platform::windowStylePopup | platform::windowStyleVisible;
        creation.x = kHostX;
        creation.y = kHostY;
        creation.width = 400;
        creation.height = 300;
        platform::SystemError error = 0;
        host = platform::createWindow(creation, &error);
        ASSERT_NE(host, nullptr);
    }

    void TearDown() override {
        Views::TearDown();
        if (host != nullptr)
            platform::destroyWindow(host);
        platform::resetHeadlessInput();
        // A quit request the test left in the thread's queue must not reach the next one.
        int32_t code = 0;
        while (platform::takeQuitMessage(code)) {
        }
    }

    // The main window the next load makes opens in the host window.
    void openInHost() {
        CAttrValue parent;
        parent.setPointer(host);
        EXPECT_EQ(root->setAttrValue("ParentWindow", parent, true), nullptr);
    }

    platform::WindowHandle host = nullptr;
};

} // namespace tarn::test
