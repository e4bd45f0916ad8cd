// A reader of the editor-wide settings reads the settings object's fields at the moment of use: the drag
// tracker's fine steps follow the shift-key factor of a "ui:global-settings" object as it changes.
#include "UI/CDragInfo.h"
#include "UI/CGlobalSettings.h"

#include "Support/WindowTree.h"

#include "UI/CView.h"

#include <gtest/gtest.h>

namespace tarn::test {
namespace {

class GlobalSettingsReaders : public WindowTrees {
protected:
    void SetUp() override {
        WindowTrees::SetUp();
        ASSERT_EQ(loadWindows({boxWindow()}), "");
        box = viewAt("main.box");
        moveCursor(shared(), 500, 500);
    }
    void TearDown() override {
        drag.endDrag();
        drag.settings.unbind();
        WindowTrees::TearDown();
    }
    // One fine step of 20 pixels to the right.
    double fineStep() {
        moveCursor(shared(), shared()->hid.x + 20, shared()->hid.y);
        drag.update(true);
        return drag.deltaX;
    }

    CView *box = nullptr;
    CDragInfo drag;
};

TEST_F(GlobalSettingsReaders, FineDragStepsFollowTheSettingsObjectAtEveryStep) {
    ASSERT_EQ(errorMessage(drag.beginDrag(box, nullptr, false, false, false)), "");
    EXPECT_NEAR(fineStep(), 20 * 0.2581989, 1e-6) << "no settings object: the default precision";

    auto *settings =
        dynamic_cast<CGlobalSettings *>(add(root->findObject("ui"), "ui:global-settings", "global-settings"));
    ASSERT_NE(settings, nullptr);
    const struct {
        const char *text;
        double factor;
    } cases[] = {{"1", 0.1}, {"0", 2.0 / 3.0}, {"0.8", 0.1461443}, {"-1000", 2.0 / 3.0}, {"fine", 2.0 / 3.0}};
    for (const auto &c : cases) {
        ASSERT_EQ(errorMessage(settings->setAttr("shift-key-precision", c.text, true)), "");
        EXPECT_NEAR(fineStep(), 20 * c.factor, 2e-6) << c.text;
    }
    moveCursor(shared(), shared()->hid.x + 20, shared()->hid.y);
    drag.update(false);
    EXPECT_EQ(drag.deltaX, 20) << "outside fine mode the step is the movement";
}

} // namespace
} // namespace tarn::test
