/*
 * Checks that UTF-16 text written to the system clipboard reads back unchanged, and that an
 * embedded zero ends the text.
 */
#include "Platform/Clipboard.h"

#include <gtest/gtest.h>

using namespace tarn::platform;

namespace {

TEST(PlatformClipboard, TextRoundTrips) {
    const std::u16string texts[] = {u"plain", u"gr\u00f6\u00dfer \u20ac \U0001D11E", u"two\r\nlines", u""};
    for (const std::u16string &text : texts) {
        ASSERT_TRUE(writeClipboardText(text.data(), text.size()));
        // Starting from stale shows the read replaces the string, down to the empty text.
        std::u16string read = u"stale";
        EXPECT_TRUE(readClipboardText(read));
        EXPECT_EQ(read, text);
    }
}

TEST(PlatformClipboard, TextEndsAtItsFirstZero) {
    const char16_t text[] = u"before\0after";
    ASSERT_TRUE(writeClipboardText(text, sizeof text / sizeof text[0] - 1));
    std::u16string read;
    EXPECT_TRUE(readClipboardText(read));
    EXPECT_EQ(read, u"before");
}

} // namespace
