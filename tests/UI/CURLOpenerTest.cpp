// The web-page opener: which addresses leave the editor and in what form, what an empty or foreign address
// does, and the log line of a page the shell could not open. A recording opener stands in for the system's,
// so no test reaches a browser or the network.
#include "UI/CURLOpener.h"

#include "Support/ObjectTreeFixture.h"
#include "Support/SharedTreeLoader.h"

#include "Platform/WebPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

std::vector<std::u16string> &opened() {
    static std::vector<std::u16string> list;
    return list;
}

platform::SystemError failWith = 0;

void recordingOpener(const char16_t *address, platform::WebPageFailure onFailure) {
    opened().emplace_back(address);
    if (failWith != 0 && onFailure != nullptr)
        onFailure(address, failWith);
}

TEST(URLOpenerAddress, OnlyWebAddressesPassEncodedAsUtf16) {
    struct Case {
        const char16_t *url;
        const char16_t *sent; // null: refused
    } cases[] = {
        {u"https://www.example.com/update-check/?product=Emberline&version=2.0&from=Emberline",
         u"https://www.example.com/update-check/?product=Emberline&version=2.0&from=Emberline"},
        {u"http://h/a  b ", u"http://h/a%20%20b%20"},
        {u"HTTPS://H/%20%", u"HTTPS://H/%20%"},
        {u"hTtP://h/\u00fc", u"hTtP://h/%C3%BC"},
        {u"https://h/\u0100", u"https://h/%C4%80"},
        {u"https://h/\u20ac", u"https://h/%E2%82%AC"},
        {u"https://h/\U0001D11E", u"https://h/%F0%9D%84%9E"},
        {u"https://h/\xd834x", u"https://h/%EF%BF%BDx"},
        {u"https://h/a\tb", u"https://h/a%09b"},
        {u"file:///c:/windows/system32/calc.exe", nullptr},
        {u"javascript:alert(1)", nullptr},
        {u"mailto:someone@example.com", nullptr},
        {u"C:\\Windows\\notepad.exe", nullptr},
        {u" https://h/", nullptr},
        {u"http:/h", nullptr},
        {u"https", nullptr},
    };
    for (const Case &c : cases) {
        const CString url(c.url);
        SCOPED_TRACE(str(url));
        std::u16string sent;
        const bool passed = CURLOpener::encodeAddress(url, sent);
        EXPECT_EQ(passed, c.sent != nullptr);
        EXPECT_EQ(sent, c.sent != nullptr ? std::u16string(c.sent) : std::u16string());
    }
    // An 8-bit text with a character above ASCII is encoded like its 16-bit form.
    std::u16string sent;
    ASSERT_TRUE(CURLOpener::encodeAddress(CString("http://h/\xfc"), sent));
    EXPECT_EQ(sent, u"http://h/%C3%BC");
}

class URLOpener : public ObjectTree {
protected:
    void SetUp() override {
        ObjectTree::SetUp();
        opened().clear();
        failWith = 0;
        platform::setWebPageOpener(recordingOpener);
    }
    void TearDown() override {
        platform::setWebPageOpener(nullptr);
        ObjectTree::TearDown();
    }
    // Loads openers "o0", "o1", ... with these urls (null: no "url" attribute) and runs "open-url" on one.
    std::string open(const char *url) {
        TestElement description;
        TestElement opener = element("ui:url-opener", "opener");
        if (url != nullptr)
            opener.attrs.push_back({"url", url});
        description.children.push_back(opener);
        std::string message = errorMessage(loader.load(root, description));
        if (!message.empty())
            return message;
        CObject *made = root->getChild(root->getChildCount() - 1);
        message = errorMessage(made->runEvent("open-url"));
        releaseObject(made);
        return message;
    }
    bool logged(const char *part) const {
        for (const std::string &line : logLines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    DescriptionLoader loader;
};

TEST_F(URLOpener, AWebAddressIsHandedToTheBrowser) {
    EXPECT_EQ(open("https://www.example.com/vendor/a b"), "");
    EXPECT_EQ(opened(), std::vector<std::u16string>{u"https://www.example.com/vendor/a%20b"});
    EXPECT_FALSE(logged("Refused"));
}

TEST_F(URLOpener, AnEmptyAddressDoesNothingAndAForeignOneIsRefusedAndLogged) {
    EXPECT_EQ(open(nullptr), "");
    EXPECT_EQ(open(""), "");
    EXPECT_TRUE(opened().empty());
    EXPECT_FALSE(logged("Refused"));

    EXPECT_EQ(open("file:///etc/passwd"), "");
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(logged("Refused to open 'file:///etc/passwd': not an http or https address."));
}

TEST_F(URLOpener, APageThatCannotBeOpenedGivesOneLogLine) {
    failWith = 2;
    EXPECT_EQ(open("http://www.example.com/"), "");
    ASSERT_EQ(opened().size(), 1u);
    int count = 0;
    for (const std::string &line : logLines)
        count += line == "Unable to open web page 'http://www.example.com/' (system error 2).";
    EXPECT_EQ(count, 1);
}

#if !defined(_WIN32)
// Without an opener of the test's own, the POSIX backend records the request and opens nothing.
TEST_F(URLOpener, ThePosixBackendRecordsTheRequest) {
    platform::setWebPageOpener(nullptr);
    platform::clearRecordedWebPages();
    EXPECT_EQ(open("https://www.example.com/survey"), "");
    EXPECT_EQ(platform::recordedWebPages(), std::vector<std::u16string>{u"https://www.example.com/survey"});
    platform::clearRecordedWebPages();
}
#endif

} // namespace
} // namespace tarn::test
