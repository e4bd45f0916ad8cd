/*
 * Tests the error chain that every read in these tests returns. addError with null makes a new
 * CError, and with an existing one adds to it and returns the same pointer. The first entry is the
 * formatted message, and each call adds one location entry of the form "path( line )", followed by
 * " // context" when a context is given. A message starting with "@" loses everything up to its
 * first space, and %1 to %9 are filled from the arguments. The tests also check which entries
 * getErrorText, logError, logAndRelease and withLocation put out, and whether they free the error.
 */
#include "Core/CError.h"
#include "Core/DebugLog.h"
#include "Support/DebugLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tarn;

namespace {

// Copies each character as a 16-bit unit, so narrow and wide strings compare the same way.
std::u16string units(const CString &s) {
    std::u16string out;
    for (int32_t i = 0; i < s.length(); ++i)
        out.push_back(static_cast<char16_t>(s.charAt(i)));
    return out;
}

std::vector<std::u16string> entries(const CError *error) {
    std::vector<std::u16string> out;
    for (const CString *entry : *error)
        out.push_back(units(*entry));
    return out;
}

const CString P("Sources/Core/CTimer");

// Only the first call has a message; the later calls have an empty one, so each adds just its
// location. That gives one message entry followed by three locations in call order.
TEST(CError, TheWorkedExampleGrowsOneLocationPerCaller) {
    CError *error =
        addError(nullptr, P, 246, "main.timer", "@tarnstr_CTimer_initTimer_createTimer Timer creation error %1.", "5");
    EXPECT_EQ(error->marker, 1);
    EXPECT_EQ(addError(error, P, 179, "main.timer", emptyString), error);
    EXPECT_EQ(addError(error, P, 100, emptyString, emptyString), error);
    EXPECT_EQ(entries(error), (std::vector<std::u16string>{
                                  u"Timer creation error 5.", u"Sources/Core/CTimer( 246 ) // main.timer",
                                  u"Sources/Core/CTimer( 179 ) // main.timer", u"Sources/Core/CTimer( 100 )"}));
    delete error;
}

TEST(CError, MessagesLoseTheirIdentifierOnlyWhenTheyHaveOne) {
    struct Case {
        const char *message;
        const char *stored;
    } cases[] = {
        {"@tarnstr_CFileReader_open_OpenError Unable to open file '%1' for reading (error %2, flags %3).",
         "Unable to open file 'a.bin' for reading (error 2, flags 0)."},
        {"@tarnstr_NoSpaceAtAll", "@tarnstr_NoSpaceAtAll"}, // kept whole, identifier included
        {"@tarnstr_TrailingSpace ", ""},                    // an empty message entry
        {"Plain %1 and %2", "Plain a.bin and 2"},           // no identifier: formatted whole
        {"@ %3%%", "0%"},
        {"x@id %1", "x@id a.bin"}, // "@" must come first
        {"%6%7%8%9|%4%5|", "||"},  // unused and missing arguments insert nothing
    };
    // Arguments are "a.bin", "2" and "0". For "@ %3%%", the identifier "@" is dropped up to the
    // space, %3 becomes "0" and %% a single "%", giving "0%".
    for (const Case &c : cases) {
        CError *error = addError(nullptr, P, 1, emptyString, c.message, "a.bin", "2", "0");
        ASSERT_EQ(error->count(), 2) << c.message;
        EXPECT_TRUE(error->at(0)->equals(c.stored)) << c.message;
        delete error;
    }
}

TEST(CError, LocationsTable) {
    struct Case {
        int32_t line;
        const char *context;
        const char *location;
    } cases[] = {
        {0, "", "Sources/Core/CTimer( 0 )"},
        {-5, "", "Sources/Core/CTimer( -5 )"},
        {2147483647, "plugin.modMain", "Sources/Core/CTimer( 2147483647 ) // plugin.modMain"},
        {12, "x", "Sources/Core/CTimer( 12 ) // x"},
    };
    for (const Case &c : cases) {
        CError *error = addError(nullptr, P, c.line, c.context, emptyString);
        // A message that is empty becomes no entry at all, unlike a message that is empty only
        // after its identifier is dropped, which keeps an empty entry.
        ASSERT_EQ(error->count(), 1); // no message: the location alone
        EXPECT_TRUE(error->at(0)->equals(c.location)) << c.location;
        EXPECT_FALSE(error->at(0)->isWide());
        delete error;
    }
}

TEST(CError, SixteenBitTextsMakeSixteenBitEntries) {
    // A single 16-bit character makes the entry 16-bit: the euro sign in the context widens the
    // location, and the omega argument widens the message.
    CString context(u"ui.\u20ac-knob");
    CString argument(u"\u03a9");
    CError *error = addError(nullptr, P, 7, context, "@tarnstr_X_y_Z Value %1 refused.", argument);
    ASSERT_EQ(error->count(), 2);
    EXPECT_TRUE(error->at(0)->isWide());
    EXPECT_EQ(units(*error->at(0)), u"Value \u03a9 refused.");
    EXPECT_TRUE(error->at(1)->isWide());
    EXPECT_EQ(units(*error->at(1)), u"Sources/Core/CTimer( 7 ) // ui.\u20ac-knob");
    delete error;
}

TEST(CError, GetErrorTextGivesTheFirstEntryOrAllAndConsumesTheError) {
    CString text("left over");
    // For null, getErrorText returns false and empties the text it was given.
    EXPECT_FALSE(getErrorText(nullptr, text, true));
    EXPECT_EQ(text.length(), 0);

    auto make = [] {
        CError *e = addError(nullptr, P, 10, "obj", "@id First failure.");
        return addError(e, P, 20, emptyString, emptyString);
    };
    // With false only the first entry is returned, with true every entry, and each entry ends in
    // CR LF.
    ASSERT_TRUE(getErrorText(make(), text, false)); // three entries; ASan reports the error if it survived
    EXPECT_TRUE(text.equals("First failure.\r\n"));
    ASSERT_TRUE(getErrorText(make(), text, true));
    EXPECT_TRUE(text.equals("First failure.\r\nSources/Core/CTimer( 10 ) // obj\r\nSources/Core/CTimer( 20 )\r\n"));

    CString wide(u"\u20ac");
    ASSERT_TRUE(getErrorText(new CError, wide, true)); // no entries: nothing but the emptied text
    EXPECT_EQ(wide.length(), 0);
    EXPECT_TRUE(wide.isWide()); // the output keeps its width
}

// logError writes each entry as a line and keeps the error, so it is deleted here; an error with
// no entries writes nothing.
TEST(CError, LogErrorWritesEachEntryAsALineAndKeepsTheError) {
    test::DebugLogCapture capture;
    CError *error = addError(nullptr, P, 3, "root.child", "@id Broken %1.", "thing");
    logError(error);
    ASSERT_EQ(error->count(), 2);
    delete error;
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Broken thing.", "Sources/Core/CTimer( 3 ) // root.child"}));

    CError empty;
    logError(&empty);
    EXPECT_EQ(capture.lines().size(), 2u);
}

// logAndRelease ignores null and otherwise logs every entry before freeing the error.
TEST(CError, LogAndReleaseLogsEveryEntryAndLeavesSuccessAlone) {
    test::DebugLogCapture capture;
    logAndRelease(nullptr);
    EXPECT_TRUE(capture.lines().empty());
    logAndRelease(addError(nullptr, P, 7, emptyString, "Lost.")); // leak-checked: the error is gone
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Lost.", "Sources/Core/CTimer( 7 )"}));
}

TEST(CError, WithLocationPassesAnErrorOnAndKeepsSuccessNull) {
    // withLocation returns null unchanged, and otherwise adds a location entry to the same error
    // and returns it.
    EXPECT_EQ(withLocation(nullptr, P, 9), nullptr);
    CError *error = addError(nullptr, P, 1, emptyString, "Inner.");
    EXPECT_EQ(withLocation(error, P, 9), error);
    EXPECT_EQ(withLocation(error, P, 12, "a.b"), error);
    EXPECT_EQ(entries(error),
              (std::vector<std::u16string>{u"Inner.", u"Sources/Core/CTimer( 1 )", u"Sources/Core/CTimer( 9 )",
                                           u"Sources/Core/CTimer( 12 ) // a.b"}));
    delete error;
}

} // namespace
