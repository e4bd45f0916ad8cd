/*
 * Keeps and shows the date of the last version check. initChilds links the child URL opener, saves
 * the loaded "title" as the template, reads the stored date text from local data and renders it.
 * onCheck opens the page, stores today's formatted date and renders again. updateTitle is the only
 * writer of "title": it fills every placeholder in the template with the date, or clears the text
 * while no date is known.
 */
#include "UI/Controls/CLastCheckDate.h"

#include "Core/CApplicationData.h"
#include "Core/CLocalData.h"
#include "Core/CMemoryBlock.h"
#include "Core/CMemoryReader.h"
#include "Core/CObjectClass.h"
#include "Core/PassOn.h"
#include "Platform/LocalDate.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CLastCheckDate";
const char *const kHeader = "Sources/UI/Controls/CLastCheckDate";
const char *const kItem = "last-check-date";
const char *const kPlaceholder = "%date%";
// Length of the placeholder text, used both to search for it and to cut it out.
constexpr int32_t kPlaceholderLength = 6;

} // namespace

CLastCheckDate::~CLastCheckDate() = default;

CObject *CLastCheckDate::create(CObjectClass *record) {
    auto *label = new CLastCheckDate();
    if (label != nullptr)
        label->setClassRecord(record);
    return label;
}

void CLastCheckDate::buildAttrTable(CObjectClass *record) {
    CTextView::buildAttrTable(record);
    record->addEvent("check", TARN_EVENT_WRAPPER(CLastCheckDate, onCheck, kHeader));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("title", CAttrType::text);
}

CString CLastCheckDate::formatDate(int year, int month, int day) {
    // Fixed English names: the stored text must not depend on the system's language.
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Guards the table index: month 0 or 13 gives an empty text, which onCheck refuses to store.
    if (month < 1 || month > 12)
        return CString();
    CString text(months[month - 1]);
    text.append(" ");
    text.append(CString::fromInt(day, 0, 10));
    text.append(", ");
    text.append(CString::fromInt(year, 4, 10));
    return text;
}

CError *CLastCheckDate::initChilds() {
    TARN_PASS_ON(CTextView::initChilds());
    m_urlOpener.bind(this, ".url-opener", emptyString, nullptr, emptyString);
    m_urlOpener.setReportMissing(true);
    // Read before updateTitle overwrites "title"; read later, it would already hold the filled-in
    // text.
    m_titleTemplate = getAttrString("title");

    m_lastCheckDate = CString();
    CMemoryBlock block;
    if (CLocalData *store = CLocalData::get())
        store->read(kItem, block, CApplicationData::kTypeText, false);
    if (!block.isEmpty()) {
        CString stored;
        CMemoryReader reader(block.data(), block.size());
        // An unreadable stored value is logged, not returned, so initialisation goes on with no
        // date and an empty label.
        if (CError *error = reader.readString(stored))
            logAndRelease(withLocation(error, kUnit, __LINE__, getFullName()));
        else
            m_lastCheckDate = stored;
    }
    return withLocation(updateTitle(), kUnit, __LINE__, getFullName());
}

CError *CLastCheckDate::onCheck() {
    // The opener is optional here: without it the date is still stored and shown.
    if (CURLOpener *opener = m_urlOpener.get()) {
        CAttrMap params;
        opener->runEventBridged(getFullName(), "open-url", params);
    }
    platform::LocalDate today{};
    // If the local date is not available, or its month is out of range, the kept date and the
    // shown text stay as they were.
    if (platform::localDate(today)) {
        const CString text = formatDate(today.year, today.month, today.day);
        if (!text.isEmpty()) {
            m_lastCheckDate = text;
            if (CLocalData *store = CLocalData::get())
                store->writeString(kItem, text, this);
        }
    }
    return withLocation(updateTitle(), kUnit, __LINE__, getFullName());
}

CError *CLastCheckDate::updateTitle() {
    // With no date yet, the label is blanked rather than showing the raw template.
    if (m_lastCheckDate.isEmpty())
        return withLocation(setAttrText("title", emptyString, true), kUnit, __LINE__, getFullName());
    CString title(m_titleTemplate);
    int32_t at = title.findString(kPlaceholder, kPlaceholderLength, 0);
    while (at >= 0) {
        // The date goes in after the search point, so it can never make a new match.
        CString joined = title.substring(0, at);
        joined.append(m_lastCheckDate);
        joined.append(title.substring(at + kPlaceholderLength));
        title = joined;
        // With template "Last: %date%" and a 12-character date, the placeholder is found at 6 and
        // the next search starts at 18, just past the inserted date.
        at = title.findString(kPlaceholder, kPlaceholderLength, at + m_lastCheckDate.length());
    }
    return withLocation(setAttrText("title", title, true), kUnit, __LINE__, getFullName());
}

} // namespace tarn
