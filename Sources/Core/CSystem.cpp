#include "Core/CSystem.h"

#include "Core/DebugLog.h"
#include "Platform/Clipboard.h"
#include "Platform/FatalErrorWindow.h"
#include "Platform/File.h"
#include "Platform/Folders.h"

#include <string>
#include <vector>

namespace tarn {

CString modulePath;
CString moduleFolder;

namespace {

constexpr const char *kSourcePath = "Sources/Core/CSystem";

constexpr const char *kSupportAddress = "support@tarnwell.example";

bool isSeparator(uint32_t c) { return c == '/' || c == '\\'; }

std::u16string unitsOf(const CString &text) {
    std::u16string units;
    units.reserve(static_cast<std::size_t>(text.length()));
    for (int32_t i = 0; i < text.length(); ++i)
        units.push_back(static_cast<char16_t>(text.charAt(i)));
    return units;
}

std::u16string systemPathOf(const CString &path) {
    std::u16string units = unitsOf(path);
    return platform::systemPath(units.data(), units.size());
}

// The explanation's paragraphs, shown one below the other.
std::vector<CString> explanationParagraphs() {
    CString request("If this issue persists please contact Tarnwell support staff as soon as possible. Please copy the "
                    "following information to the clipboard by selecting its text and pressing Ctrl+Insert, and send "
                    "it via e-mail to ");
    request.append(kSupportAddress);
    request.append(". Use Shift+Insert to insert information from the clipboard into your e-mail message.");
    return {CString("An issue has happened when executing Tarnwell application."), request};
}

} // namespace

bool CSystem::createDirectories(const CString &path) {
    if (path.isEmpty())
        return false;

    // The path with "/" separators as far as each folder name, one entry per folder of the chain. A run of
    // separators after a name leaves two "/", a leading one a single "/"; a leading pair (a network path)
    // stays a pair, so that "\\server\share" keeps naming the share.
    std::vector<CString> chain;
    CString working;
    int32_t run = 0;
    const int32_t length = path.length();
    int32_t position = 0;
    if (length >= 2 && isSeparator(path.charAt(0)) && isSeparator(path.charAt(1))) {
        working.append("//");
        run = 2;
        position = 2;
    }
    while (position < length) {
        if (isSeparator(path.charAt(position))) {
            if (run == 0)
                working.appendChar('/');
            ++run;
            ++position;
            continue;
        }
        int32_t end = position;
        while (end < length && !isSeparator(path.charAt(end)))
            ++end;
        working.append(path.substring(position, end - position));
        chain.push_back(working);
        working.appendChar('/');
        run = 0;
        position = end + 1;
    }

    // Only the missing trailing folders are created: the search for the deepest existing one goes from the
    // end, so roots that cannot be tested (a network server) or read (a parent without access) are never
    // tried when a folder below them exists.
    std::size_t existing = chain.size();
    while (existing > 0 && !platform::folderExists(systemPathOf(chain[existing - 1]).c_str()))
        --existing;
    for (std::size_t i = existing; i < chain.size(); ++i)
        if (platform::createFolder(systemPathOf(chain[i]).c_str()) != 0)
            return false;
    return true;
}

CError *CSystem::sendEvent(platform::WindowHandle window, uint32_t message, intptr_t parameter) {
    platform::SystemError error = platform::postWindowMessage(window, message, 0, parameter);
    if (error == 0)
        return nullptr;
    return addError(nullptr, kSourcePath, __LINE__, emptyString,
                    "@tarnstr_CSystem_sendEvent_PostMessage Post message error %1.",
                    CString::fromInt(static_cast<int32_t>(error)));
}

const char *CSystem::fatalErrorTitle() { return "Tarnwell Application Message"; }

CString CSystem::fatalErrorExplanation() {
    CString text;
    for (const CString &paragraph : explanationParagraphs()) {
        if (!text.isEmpty())
            text.append("\r\n\r\n");
        text.append(paragraph);
    }
    return text;
}

void CSystem::takeFatalErrorDetails(CError *error, CString &details) {
    if (!error) {
        details = "<no details>";
        return;
    }
    logError(error);
    getErrorText(error, details, true);
}

void CSystem::showFatalError(CError *error) {
    CString details;
    takeFatalErrorDetails(error, details);
    std::u16string explanation = unitsOf(fatalErrorExplanation()), detailUnits = unitsOf(details);
    if (platform::showFatalErrorWindow(fatalErrorTitle(), explanation.c_str(), detailUnits.c_str(), &errorWindowProc))
        return;
    // Nobody saw the message: the log keeps it beside the details logged above.
    writeDebugLog(fatalErrorTitle());
    for (const CString &paragraph : explanationParagraphs())
        writeDebugLog(paragraph);
}

intptr_t CSystem::errorWindowProc(platform::WindowHandle window, uint32_t message, uintptr_t wordParameter,
                                  intptr_t longParameter) {
    if (message == platform::windowMessageClose) {
        platform::postQuitMessage(0);
        return 0;
    }
    return platform::defaultWindowProcedure(window, message, wordParameter, longParameter);
}

void CSystem::getModulePath() {
    std::u16string name;
    if (!platform::modulePath(name) || name.empty())
        return;
    recordModulePath(CString(name.c_str()));
}

void CSystem::recordModulePath(const CString &systemName) {
    CString path(systemName);
    path.replaceChar('\\', '/');
    modulePath = path;
    if (modulePath.isEmpty())
        return;
    int32_t slash = modulePath.findLast("/", 1);
    if (slash >= 0)
        moduleFolder = modulePath.substring(0, slash + 1);
}

void getClipboardText(CString &text) {
    text.resize(0, false);
    std::u16string units;
    if (platform::readClipboardText(units) && !units.empty())
        text = CString(units.c_str());
    else
        text = emptyString;
}

void setClipboardText(const CString &text) {
    std::u16string units = unitsOf(text);
    platform::writeClipboardText(units.data(), units.size());
}

} // namespace tarn
