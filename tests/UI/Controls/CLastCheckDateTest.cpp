// The version-check label: the stored date shown in the title template after loading, a check that opens the
// page through the opener (later, through the event bridge) and stores today's date in a fixed English form,
// whatever the day, and what a missing opener or an unknown date leave behind. A fixed date source and a
// recording web-page opener stand in for the system's, so nothing reaches a browser or the network.
#include "UI/Controls/CLastCheckDate.h"

#include "Support/DeliveringBridge.h"
#include "Support/ScratchStores.h"
#include "Support/ViewTree.h"

#include "Core/CLocalData.h"
#include "Platform/LocalDate.h"
#include "Platform/ThreadId.h"
#include "Platform/WebPage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::test {
namespace {

const char *const kCheckAddress = "https://www.example.com/update-check/?product=Emberline&version=2.0&from=Emberline";

platform::LocalDate today{1980, 1, 2};
bool dateKnown = true;

bool fixedDate(platform::LocalDate &date) {
    if (dateKnown)
        date = today;
    return dateKnown;
}

std::vector<std::u16string> &opened() {
    static std::vector<std::u16string> list;
    return list;
}

void recordingOpener(const char16_t *address, platform::WebPageFailure) { opened().emplace_back(address); }

class LastCheckDate : public Views {
protected:
    void SetUp() override {
        Views::SetUp();
        root->setEventBridge(&delivering, platform::currentThreadId());
        today = {1980, 1, 2};
        dateKnown = true;
        opened().clear();
        platform::setLocalDateSource(fixedDate);
        platform::setWebPageOpener(recordingOpener);
    }
    void TearDown() override {
        platform::setWebPageOpener(nullptr);
        platform::setLocalDateSource(nullptr);
        delivering.queued.clear();
        Views::TearDown();
    }

    std::string loadLabel(const char *title, bool withOpener = true) {
        std::vector<TestElement> children;
        if (withOpener)
            children.push_back(element("ui:url-opener", "url-opener", {{"url", kCheckAddress}}));
        return load(
            {element("ui:last-check-date", "last-check-date",
                     {{"placement", "overlay"}, {"is-read-only", "true"}, {"title", title}}, std::move(children))});
    }
    CLastCheckDate *label() { return dynamic_cast<CLastCheckDate *>(root->findObject("main.last-check-date")); }
    std::string title() { return attr(label(), "title"); }
    std::string check() { return errorMessage(label()->runEvent("check")); }
    static std::string stored() { return str(CLocalData::get()->readString("last-check-date", "<none>")); }

    ScratchStores stores;
    CDeliveringBridge delivering;
};

TEST_F(LastCheckDate, NothingIsShownBeforeTheFirstCheck) {
    ASSERT_EQ(loadLabel("(last checked on %date%)"), "");
    EXPECT_EQ(title(), "");
    EXPECT_EQ(str(label()->titleTemplate()), "(last checked on %date%)");
}

TEST_F(LastCheckDate, ACheckOpensThePageAfterTheClickAndStoresToday) {
    ASSERT_EQ(loadLabel("(last checked on %date%)"), "");
    EXPECT_EQ(check(), "");
    EXPECT_EQ(stored(), "Jan 2, 1980");
    EXPECT_EQ(title(), "(last checked on Jan 2, 1980)");
    // The page opens when the bridge delivers, not inside the click.
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(delivering.deliver(root), "");
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(str(CString(opened()[0].c_str())), kCheckAddress);
}

TEST_F(LastCheckDate, TheDateHasAFixedEnglishForm) {
    ASSERT_EQ(loadLabel("%date%"), "");
    struct Case {
        platform::LocalDate date;
        const char *text;
    } cases[] = {
        {{2013, 3, 12}, "Mar 12, 2013"}, {{1999, 12, 31}, "Dec 31, 1999"}, {{2024, 9, 1}, "Sep 1, 2024"},
        {{2026, 5, 9}, "May 9, 2026"},   {{987, 7, 4}, "Jul 4, 0987"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        today = c.date;
        EXPECT_EQ(check(), "");
        EXPECT_EQ(stored(), c.text);
        EXPECT_EQ(title(), c.text);
    }
    // A date the system cannot tell, or a month that does not exist, stores nothing: the last date stays.
    dateKnown = false;
    EXPECT_EQ(check(), "");
    today = {2030, 13, 1};
    dateKnown = true;
    EXPECT_EQ(check(), "");
    EXPECT_EQ(stored(), "Jul 4, 0987");
    EXPECT_EQ(title(), "Jul 4, 0987");
}

TEST_F(LastCheckDate, TheStoredDateFillsEveryPlaceholderAfterLoading) {
    struct Case {
        const char *title;
        const char *shown;
    } cases[] = {
        {"(last checked on %date%)", "(last checked on Mar 12, 2013)"},
        {"%date% and %date%", "Mar 12, 2013 and Mar 12, 2013"},
        {"%DATE% %date", "%DATE% %date"},
        {"%date%date%", "Mar 12, 2013date%"},
    };
    CLocalData::get()->writeString("last-check-date", "Mar 12, 2013", nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        ASSERT_EQ(loadLabel(c.title), "");
        EXPECT_EQ(title(), c.shown);
        releaseObject(root->findObject("main"));
        releaseObject(root->findObject("ui"));
    }
}

TEST_F(LastCheckDate, WithoutAnOpenerACheckStillStoresTheDate) {
    ASSERT_EQ(loadLabel("%date%", false), "");
    EXPECT_EQ(check(), "");
    EXPECT_EQ(delivering.deliver(root), "");
    EXPECT_TRUE(opened().empty());
    EXPECT_EQ(stored(), "Jan 2, 1980");
    bool reported = false;
    for (const std::string &line : logLines)
        reported = reported || line.find("Target object not found") != std::string::npos;
    EXPECT_TRUE(reported);
}

} // namespace
} // namespace tarn::test
