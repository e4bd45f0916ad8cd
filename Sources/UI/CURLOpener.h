#pragma once
// Registry type "ui:url-opener": opens the web page of its attribute "url" in the user's default browser on
// the event "open-url" (buttons run it through a view command). Only "http://" and "https://" addresses (in
// any letter case) leave the editor; anything else is refused and logged, and an empty "url" does nothing.
// The address goes out as 16-bit text: blanks become "%20", characters outside printable ASCII are
// percent-encoded as their UTF-8 bytes, everything else, "%" included, stays as written. Opening never
// blocks the editor (Platform/WebPage.h); a page that cannot be opened gives one debug-log line.
#include "Core/CObject.h"

#include <string>

namespace tarn {

class CURLOpener : public CObject {
public:
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    // Always succeeds: a refused address is logged, not passed on.
    virtual CError *onOpenURL();

    // The address as it goes to the browser, or false (out empty) when it is no http or https address.
    static bool encodeAddress(const CString &url, std::u16string &out);

protected:
    CURLOpener() = default;
};

} // namespace tarn
