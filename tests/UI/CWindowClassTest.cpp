/*
 * Tests window-class holders that register classes named from a prefix plus a fixed suffix. When a
 * class already exists, the holder uses it and leaves it registered. A holder unregisters only the
 * classes it registered itself, when it is destroyed. Each check uses both the holder's getters
 * and the platform's query of whether a class exists. On non-Windows builds, over-long prefixes
 * make registration fail, and the tests inspect the returned error's message and location entries.
 */
#include "UI/CFileDialog.h"
#include "UI/CWindowClass.h"
#include "Core/CTimer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarn;

namespace {

// Truncates each character code to a char, which is enough for the plain ASCII class names
// compared here.
std::string narrow(const CString &text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i)
        out.push_back(static_cast<char>(text.charAt(i)));
    return out;
}

// Builds the wide form of the name, since the platform query takes 16-bit text.
bool classExists(const char *name) {
    CString wide(name);
    wide.widen();
    return platform::windowClassExists(wide.text16(), nullptr);
}

TEST(CWindowClass, RegistersTheUIWindowAndBridgeClassesAndUnregistersThemAtTheEnd) {
    {
        CWindowClass classes;
        EXPECT_EQ(classes.init("Tarnwell Test "), nullptr);
        EXPECT_EQ(narrow(classes.getUIWindowClassName()), "Tarnwell Test UIWindow");
        EXPECT_EQ(narrow(classes.getBridgeClassName()), "Tarnwell Test Bridge");
        EXPECT_TRUE(classes.getUIWindowClassName().isWide());
        EXPECT_TRUE(classes.isUIWindowRegistered());
        EXPECT_TRUE(classes.isBridgeRegistered());
        EXPECT_TRUE(classExists("Tarnwell Test UIWindow"));
        EXPECT_TRUE(classExists("Tarnwell Test Bridge"));
    }
    // The holder has gone out of scope, and its destructor removed both classes it had registered.
    EXPECT_FALSE(classExists("Tarnwell Test UIWindow"));
    EXPECT_FALSE(classExists("Tarnwell Test Bridge"));
}

TEST(CWindowClass, ClassesThatExistAlreadyAreUsedAndLeftInPlace) {
    auto first = std::make_unique<CWindowClass>();
    ASSERT_EQ(first->init("Tarnwell Test "), nullptr);
    {
        CWindowClass second;
        EXPECT_EQ(second.init("Tarnwell Test "), nullptr);
        // The second holder found both classes already present, so it reports success without
        // owning them.
        EXPECT_FALSE(second.isUIWindowRegistered());
        EXPECT_FALSE(second.isBridgeRegistered());
    }
    // Destroying the second holder must not remove classes it did not register.
    EXPECT_TRUE(classExists("Tarnwell Test UIWindow"));
    EXPECT_TRUE(classExists("Tarnwell Test Bridge"));
    // Destroying the first holder, which registered the classes, removes them.
    first.reset();
    EXPECT_FALSE(classExists("Tarnwell Test UIWindow"));
}

// A class name over the system's limit of 255 characters makes a registration fail. Only the headless
// backend is asked to: wine's class table does not survive such names.
#ifndef _WIN32
std::vector<std::string> entries(CError *error) {
    // Takes ownership of the error and deletes it after copying its entries. A null error yields
    // an empty list.
    std::vector<std::string> out;
    if (error == nullptr)
        return out;
    for (int32_t i = 0; i < error->count(); ++i)
        out.push_back(narrow(*error->at(i)));
    delete error;
    return out;
}

TEST(CWindowClass, AFailedUIWindowClassNamesItsCodeAndLeavesTheBridgeClassUntried) {
    // A 300-character prefix plus "UIWindow" goes past the 255-character limit, so registration
    // fails.
    std::string prefix(300, 'x');
    CWindowClass classes;
    std::vector<std::string> error = entries(classes.init(prefix.c_str()));
    ASSERT_EQ(error.size(), 2u);
    const std::string start = "Unable to register window class '" + prefix + "UIWindow' (error ";
    EXPECT_EQ(error[0].substr(0, start.size()), start);
    EXPECT_EQ(error[0].substr(error[0].size() - 2), ").");
    // The text between "(error " and the closing ")." must be a non-empty, nonzero run of decimal
    // digits.
    const std::string code = error[0].substr(start.size(), error[0].size() - start.size() - 2);
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
    EXPECT_NE(code, "0");
    // The second entry is the fixed source location where the failure was recorded.
    EXPECT_EQ(error[1], "Sources/UI/CWindowClass( 66 )");
    EXPECT_FALSE(classes.isUIWindowRegistered());
    EXPECT_FALSE(classes.isBridgeRegistered());
    // The bridge name stays empty because the bridge class is never tried once the UI window class
    // fails.
    EXPECT_TRUE(classes.getBridgeClassName().isEmpty());
}

TEST(CFileDialog, AClassThatCannotBeRegisteredIsReported) {
    std::string prefix(300, 'z');
    CFileDialog failing;
    std::vector<std::string> error = entries(failing.init(prefix.c_str()));
    ASSERT_EQ(error.size(), 2u);
    EXPECT_EQ(error[0].rfind("Unable to register window class '" + prefix + "FileDialog' (error ", 0), 0u);
    EXPECT_EQ(error[1].rfind("Sources/UI/CFileDialog( ", 0), 0u);
    EXPECT_FALSE(failing.isClassRegistered());
}

TEST(CTimerClass, AClassThatCannotBeRegisteredIsReported) {
    std::string prefix(300, 'w');
    CTimerClass failing;
    std::vector<std::string> error = entries(failing.init(prefix.c_str()));
    ASSERT_EQ(error.size(), 2u);
    EXPECT_EQ(error[0].rfind("Unable to register timer window class '" + prefix + "Timer': error ", 0), 0u);
    // Unlike the window-class message, this one ends with a period right after the error code.
    EXPECT_EQ(error[0].back(), '.');
    EXPECT_EQ(error[1].rfind("Sources/Core/CTimer( ", 0), 0u);
    EXPECT_FALSE(failing.isRegistered());
}
#endif

TEST(CFileDialog, RegistersItsClassOnceAndUnregistersIt) {
    {
        CFileDialog dialog;
        EXPECT_EQ(dialog.init("Tarnwell Test vst "), nullptr);
        EXPECT_EQ(narrow(dialog.getClassName()), "Tarnwell Test vst FileDialog");
        EXPECT_TRUE(dialog.isClassRegistered());
        EXPECT_TRUE(classExists("Tarnwell Test vst FileDialog"));
        CFileDialog again;
        EXPECT_EQ(again.init("Tarnwell Test vst "), nullptr);
        // The class already exists from the first dialog, so this one does not own it.
        EXPECT_FALSE(again.isClassRegistered());
    }
    EXPECT_FALSE(classExists("Tarnwell Test vst FileDialog"));
}

TEST(CTimerClass, RegistersTheTimerClassOnceAndUnregistersIt) {
    {
        CTimerClass timers;
        EXPECT_EQ(timers.init("Tarnwell Test vst "), nullptr);
        EXPECT_EQ(narrow(timers.getClassName()), "Tarnwell Test vst Timer");
        EXPECT_TRUE(timers.isRegistered());
        CTimerClass again; // another copy of the library in the process
        EXPECT_EQ(again.init("Tarnwell Test vst "), nullptr);
        EXPECT_FALSE(again.isRegistered());
    }
    // Leaving the scope destroys both holders, and only the registering one removes the class.
    EXPECT_FALSE(classExists("Tarnwell Test vst Timer"));
}

} // namespace
