/*
 * Opens the address held in the "url" attribute when the "open-url" event fires. onOpenURL ignores
 * an empty attribute and refuses, with a logged error, anything that is not an http or https
 * address. Otherwise it passes a UTF-16 address, percent-encoded by encodeAddress, to the
 * platform's openWebPage together with reportFailure, which writes a debug log line when the page
 * cannot be opened.
 */
#include "UI/CURLOpener.h"

#include "Core/CError.h"
#include "Core/CObjectClass.h"
#include "Core/CaseFold.h"
#include "Core/DebugLog.h"
#include "Platform/WebPage.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CURLOpener";
const char *const kHeader = "Sources/UI/CURLOpener";

bool startsWithNoCase(const CString &text, const char *prefix) {
    const CString start(prefix);
    return text.length() >= start.length() && equalsIgnoringCase(text.substring(0, start.length()), start);
}

void appendEscaped(std::u16string &out, uint32_t byte) {
    // Writes the low eight bits as two upper-case hex digits: 0xE9 gives "%E9".
    static const char digits[] = "0123456789ABCDEF";
    out.push_back(u'%');
    out.push_back(static_cast<char16_t>(digits[(byte >> 4) & 15]));
    out.push_back(static_cast<char16_t>(digits[byte & 15]));
}

void appendUtf8Escaped(std::u16string &out, uint32_t code) {
    // Encodes the code point as UTF-8 and escapes each byte: U+00E9 gives 0xC0|(0xE9>>6)=0xC3 and
    // 0x80|(0xE9&0x3F)=0xA9, so "%C3%A9". A control character such as tab takes the one-byte
    // branch and becomes "%09".
    if (code < 0x80) {
        appendEscaped(out, code);
    } else if (code < 0x800) {
        appendEscaped(out, 0xC0 | (code >> 6));
        appendEscaped(out, 0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        appendEscaped(out, 0xE0 | (code >> 12));
        appendEscaped(out, 0x80 | ((code >> 6) & 0x3F));
        appendEscaped(out, 0x80 | (code & 0x3F));
    } else {
        appendEscaped(out, 0xF0 | (code >> 18));
        appendEscaped(out, 0x80 | ((code >> 12) & 0x3F));
        appendEscaped(out, 0x80 | ((code >> 6) & 0x3F));
        appendEscaped(out, 0x80 | (code & 0x3F));
    }
}

// Runs on the opening thread when the shell failed: offline, or no browser to take the page.
void reportFailure(const char16_t *address, platform::SystemError error) {
    CString line("Unable to open web page '");
    line.append(CString(address));
    line.append("' (system error ");
    line.append(CString::fromInt(static_cast<int32_t>(error), 0, 10));
    line.append(").");
    writeDebugLog(line);
}

} // namespace

CObject *CURLOpener::create(CObjectClass *record) {
    auto *opener = new CURLOpener();
    if (opener != nullptr)
        opener->setClassRecord(record);
    return opener;
}

void CURLOpener::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addEvent("open-url", TARN_EVENT_WRAPPER(CURLOpener, onOpenURL, kHeader));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("url", CAttrType::text);
}

bool CURLOpener::encodeAddress(const CString &url, std::u16string &out) {
    // Cleared first so that a refused address leaves the output empty.
    out.clear();
    if (!startsWithNoCase(url, "http://") && !startsWithNoCase(url, "https://"))
        return false;
    const int32_t length = url.length();
    for (int32_t i = 0; i < length; ++i) {
        uint32_t code = url.charAt(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && url.charAt(i + 1) >= 0xDC00 &&
            url.charAt(i + 1) <= 0xDFFF) {
            // A high and low surrogate pair is joined into one code point: 0xD83D, 0xDE00 gives
            // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which is later written as four escaped
            // bytes.
            code = 0x10000 + ((code - 0xD800) << 10) + (url.charAt(i + 1) - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            // Half a pair stands for no character: the replacement character goes in its place.
            code = 0xFFFD;
        }
        // Printable ASCII other than space is copied unchanged, including "%", "?" and "#", so
        // existing escapes are not escaped twice. Everything else is escaped as UTF-8.
        if (code == ' ')
            out.append(u"%20");
        else if (code > ' ' && code < 0x7F)
            out.push_back(static_cast<char16_t>(code));
        else
            appendUtf8Escaped(out, code);
    }
    return true;
}

CError *CURLOpener::onOpenURL() {
    const CString &url = getAttrString("url");
    if (url.isEmpty())
        return nullptr;
    std::u16string address;
    if (!encodeAddress(url, address)) {
        // The refusal is logged and released rather than returned, so the event itself does not
        // fail.
        logAndRelease(addError(nullptr, kUnit, __LINE__, getFullName(),
                               "@tarnstr_CURLOpener_onOpenURL_NotWeb Refused to open '%1': not an http or https "
                               "address.",
                               url));
        return nullptr;
    }
    platform::openWebPage(address.c_str(), reportFailure);
    return nullptr;
}

} // namespace tarn
