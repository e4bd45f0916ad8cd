#pragma once
// Registry type "ui:last-check-date": a text label that shows when the user last opened the version-check
// page, and opens it. On "check" it has its child ".url-opener" open the page (posted through the event
// bridge, so the click returns first), stores today's local date in the product setting "last-check-date"
// ("Jan 2, 1980": English month, day without padding, four-digit year, whatever the system's language) and
// shows it. The shown text is the "title" the label had when loaded, with every "%date%" replaced by the
// date; before the first check the label is empty.
#include "Core/CTarget.h"
#include "UI/CTextView.h"
#include "UI/CURLOpener.h"

namespace tarn {

class CLastCheckDate : public CTextView {
public:
    ~CLastCheckDate() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Links the opener, keeps the title as the template and shows the stored date.
    CError *initChilds() override;
    virtual CError *onCheck();
    // Sets "title" from the template and the date.
    CError *updateTitle();

    // "Mar 12, 2013"; empty for a month outside 1 to 12.
    static CString formatDate(int year, int month, int day);

    const CString &lastCheckDate() const { return m_lastCheckDate; }
    const CString &titleTemplate() const { return m_titleTemplate; }

protected:
    CLastCheckDate() = default;

private:
    CString m_lastCheckDate;
    CString m_titleTemplate;
    CTarget<CURLOpener *> m_urlOpener;
};

} // namespace tarn
