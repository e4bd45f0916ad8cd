// What a dialog was given is kept whether a script answered it or the system's dialog ran, so that a tool can
// show where the system's dialog started. The system's dialog runs only where there is none to see: on the
// headless backend it fails to open.
#include "Platform/FileDialog.h"
#include "Platform/Window.h"

#include <gtest/gtest.h>

using namespace tarn::platform;

namespace {

class PlatformFileDialog : public ::testing::Test {
protected:
    void TearDown() override { setFileDialogScript(false); }
};

TEST_F(PlatformFileDialog, TheSystemDialogIsRecordedLikeAScriptedOne) {
    if (windowsAreVisible())
        GTEST_SKIP() << "the system's dialog would wait for a user here";
    setFileDialogScript(false);
    FileDialogShown shown;
    EXPECT_FALSE(lastFileDialogShown(shown));

    const char16_t filter[] = u"Presets (*.cpf)\0*.cpf\0";
    char16_t buffer[16] = u"Mine";
    FileDialogSetup setup;
    setup.kind = FileDialogKind::save;
    setup.filter = filter;
    setup.filterIndex = 1;
    setup.fileBuffer = buffer;
    setup.fileBufferChars = 16;
    setup.startFolder = u"D:/Presets/";
    std::uint32_t error = 0;
    EXPECT_EQ(showFileDialog(setup, &error), FileDialogOutcome::failed);
    EXPECT_NE(error, 0u);
    ASSERT_TRUE(lastFileDialogShown(shown));
    EXPECT_EQ(shown.kind, FileDialogKind::save);
    EXPECT_EQ(shown.filter, std::u16string(u"Presets (*.cpf)\0*.cpf\0\0", 23));
    EXPECT_EQ(shown.fileName, u"Mine");
    EXPECT_EQ(shown.fileNameChars, 15u);
    ASSERT_TRUE(shown.hasStartFolder);
    EXPECT_EQ(shown.startFolder, u"D:/Presets/");

    // The folder browser too.
    char16_t path[kMaxFolderChars] = {};
    EXPECT_EQ(showFolderDialog(nullptr, nullptr, 0, path, &error), FileDialogOutcome::failed);
    ASSERT_TRUE(lastFileDialogShown(shown));
    EXPECT_EQ(shown.kind, FileDialogKind::folder);

    // Switching the script on or off forgets it.
    setFileDialogScript(true);
    EXPECT_FALSE(lastFileDialogShown(shown));
}

} // namespace
