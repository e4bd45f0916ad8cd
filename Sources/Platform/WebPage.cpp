/*
 * Sends openWebPage to a test's opener held in a process-wide atomic, or to the system's opener
 * when none is installed.
 */
#include "Platform/WebPage.h"

#include <atomic>

namespace tarn::platform {

namespace {
std::atomic<WebPageOpener> installedOpener{nullptr};
}

void openWebPage(const char16_t *address, WebPageFailure onFailure) {
    // One read, so the null test and the call see the same opener.
    WebPageOpener opener = installedOpener.load(std::memory_order_acquire);
    if (opener != nullptr)
        opener(address, onFailure);
    else
        systemOpenWebPage(address, onFailure);
}

void setWebPageOpener(WebPageOpener opener) { installedOpener.store(opener, std::memory_order_release); }

} // namespace tarn::platform
