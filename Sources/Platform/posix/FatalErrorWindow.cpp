/*
 * Writes a fatal error's title, explanation and details to standard error as paragraphs split by
 * blank lines, instead of showing a window, and reports false.
 */
#include "Platform/FatalErrorWindow.h"
#include "Platform/posix/Utf8Path.h"

#include <cstdio>
#include <string>

namespace tarn::platform {

namespace {

// Standard error wants plain line feeds.
std::string forTerminal(const char16_t *text) {
    std::string out;
    for (char c : toUtf8(text))
        if (c != '\r')
            out.push_back(c);
    return out;
}

} // namespace

bool showFatalErrorWindow(const char *title, const char16_t *explanation, const char16_t *details, WindowProcedure) {
    std::string text = std::string(title) + "\n\n" + forTerminal(explanation) + "\n\n" + forTerminal(details);
    // The text is never empty because the separators are always present, so back() is valid; this
    // guarantees one final newline.
    if (text.back() != '\n')
        text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return false;
}

} // namespace tarn::platform
