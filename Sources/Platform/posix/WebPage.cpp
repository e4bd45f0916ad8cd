/*
 * Records each requested web page address in a list under a lock instead of opening it, so the
 * failure callback is never used. A null address is recorded as empty text. recordedWebPages
 * returns a copy of the list, and clearRecordedWebPages empties it.
 */
#include "Platform/WebPage.h"

#include <mutex>

namespace tarn::platform {

namespace {

std::mutex &recordLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::u16string> &record() {
    static std::vector<std::u16string> addresses;
    return addresses;
}

} // namespace

void systemOpenWebPage(const char16_t *address, WebPageFailure) {
    std::lock_guard<std::mutex> guard(recordLock());
    record().emplace_back(address != nullptr ? address : u"");
}

std::vector<std::u16string> recordedWebPages() {
    std::lock_guard<std::mutex> guard(recordLock());
    return record();
}

void clearRecordedWebPages() {
    std::lock_guard<std::mutex> guard(recordLock());
    record().clear();
}

} // namespace tarn::platform
