/*
 * Splits line-based source text into words and turns single words into numbers, whole numbers and
 * colours, with "path:line: message" errors. load reads the file as raw bytes and hands them to
 * parse. parse cuts them at '\n', drops blanks and comments, records for each word whether it was
 * quoted, and keeps only lines that hold words, each with its 1-based row number. The typed
 * accessors check one word of an already parsed line and report through error. Every error is a
 * single message made by failure, tagged with this unit and the C++ line that raised it.
 */
#include "SourceText.h"

#include "Core/CString.h"
#include "ToolText.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace ember {

namespace {

const char kUnit[] = "tools/common/SourceText";

// The line is the C++ source line of the caller, not a line of the parsed text.
tarn::CError *failure(int32_t line, const std::string &text) {
    return tarn::addError(nullptr, kUnit, line, tarn::emptyString, "@tarnstr_tools_source %1", fromUtf8(text));
}

// A '#' ends a word, so "abc#x" yields the word abc and the rest of the row is then read as a
// comment.
bool isWordEnd(const std::string &row, size_t i) {
    return i >= row.size() || row[i] == ' ' || row[i] == '\t' || row[i] == '\r' || row[i] == '#';
}

// A "#" followed by exactly six hex digits is a colour word (#RRGGBB), not the start of a comment.
bool isColourWord(const std::string &row, size_t i) {
    // Seven characters followed by a word end: "#FF8800 x" is a colour, while "#FF88001" and "#12"
    // are not. A failing case falls back to being a comment.
    if (i + 7 > row.size() || !isWordEnd(row, i + 7))
        return false;
    for (size_t k = i + 1; k < i + 7; ++k)
        if (!std::isxdigit(static_cast<unsigned char>(row[k])))
            return false;
    return true;
}

} // namespace

tarn::CError *SourceText::load(const std::string &path, SourceText &text) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failure(__LINE__, path + ": cannot be read");
    // Binary mode keeps any '\r' bytes; parse treats them as blanks, so CRLF files split the same
    // way as LF files.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(path, content, text);
}

// Blank-separated words and "quoted texts" (\" and \\ inside quotes, a blank after the closing quote); "#"
// outside quotes starts a comment, except in a colour word #RRGGBB.
tarn::CError *SourceText::parse(const std::string &path, const std::string &content, SourceText &text) {
    // Reusing text discards its previous lines. On an error, the lines before the failing one stay
    // stored.
    text.sourcePath = path;
    text.sourceLines.clear();
    size_t start = 0;
    int32_t number = 0;
    while (start < content.size()) {
        // A final row without '\n' runs to the end; a trailing '\n' adds no empty row because the
        // loop ends once start reaches the size.
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        const std::string row = content.substr(start, end - start);
        start = end + 1;
        SourceLine line;
        // Counted for every row, blank and comment-only ones included, so reported numbers match
        // the file.
        line.number = ++number;
        size_t i = 0;
        while (i < row.size()) {
            const char c = row[i];
            if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#' && isColourWord(row, i)) {
                line.words.push_back(row.substr(i, 7));
                line.quoted.push_back(false);
                i += 7;
            } else if (c == '#') {
                break;
            } else if (c == '"') {
                std::string word;
                for (++i;; ++i) {
                    // The error uses this line's number even though the line is not stored yet.
                    if (i >= row.size())
                        return text.error(&line, "unterminated text");
                    if (row[i] == '"')
                        break;
                    if (row[i] == '\\') {
                        if (i + 1 >= row.size() || (row[i + 1] != '"' && row[i + 1] != '\\'))
                            return text.error(&line, "only \\\" and \\\\ may follow a backslash");
                        ++i;
                    }
                    word.push_back(row[i]);
                }
                // Steps past the closing quote. A '#' right after it is accepted and then read as
                // a colour word or a comment.
                ++i;
                if (i < row.size() && row[i] != ' ' && row[i] != '\t' && row[i] != '\r' && row[i] != '#')
                    return text.error(&line, "a blank must follow a quoted text");
                line.words.push_back(word);
                line.quoted.push_back(true);
            } else {
                std::string word;
                while (i < row.size() && row[i] != ' ' && row[i] != '\t' && row[i] != '\r' && row[i] != '#') {
                    if (row[i] == '"')
                        return text.error(&line, "a quote inside a word");
                    word.push_back(row[i++]);
                }
                line.words.push_back(word);
                line.quoted.push_back(false);
            }
        }
        // Only lines with words are kept, so words[0] exists on every stored line; find and the
        // messages that name words[0] depend on this.
        if (!line.words.empty())
            text.sourceLines.push_back(line);
    }
    return nullptr;
}

const SourceLine *SourceText::find(const std::string &key) const {
    for (const SourceLine &line : sourceLines)
        if (line.words[0] == key)
            return &line;
    return nullptr;
}

tarn::CError *SourceText::error(const SourceLine *line, const std::string &message) const {
    return failure(__LINE__, line ? sourcePath + ":" + std::to_string(line->number) + ": " + message
                                  : sourcePath + ": " + message);
}

// Fails for a missing or empty word (a quoted "" is empty).
tarn::CError *SourceText::number(const SourceLine &line, size_t index, double &value) const {
    if (index >= line.words.size())
        return error(&line, "'" + line.words[0] + "' wants a number at word " + std::to_string(index + 1));
    const std::string &word = line.words[index];
    char *end = nullptr;
    errno = 0;
    const double parsed = std::strtod(word.c_str(), &end);
    // errno catches out-of-range results such as 1e999, and isfinite rejects inf and nan, which
    // strtod would otherwise accept.
    if (word.empty() || *end != '\0' || errno != 0 || !std::isfinite(parsed))
        return error(&line, "'" + word + "' is not a number");
    value = parsed;
    return nullptr;
}

tarn::CError *SourceText::integer(const SourceLine &line, size_t index, int32_t &value) const {
    double parsed = 0;
    if (tarn::CError *failed = number(line, index, parsed))
        return failed;
    // "3.0" and "1e3" pass as 3 and 1000. "2.5" fails, and so does -2147483648, because the bound
    // is symmetric.
    if (parsed != std::floor(parsed) || std::fabs(parsed) > 2147483647.0)
        return error(&line, "'" + line.words[index] + "' is not a whole number");
    value = static_cast<int32_t>(parsed);
    return nullptr;
}

tarn::CError *SourceText::color(const SourceLine &line, size_t index, uint32_t &value) const {
    if (index >= line.words.size())
        return error(&line, "'" + line.words[0] + "' wants a colour #RRGGBB at word " + std::to_string(index + 1));
    const std::string &word = line.words[index];
    char *end = nullptr;
    // Words that are not seven characters starting with '#' leave end null and fail. "#FF8800"
    // gives 0xFF8800. The quoted flag is not checked, so a quoted colour also passes.
    const unsigned long parsed = word.size() == 7 && word[0] == '#' ? std::strtoul(word.c_str() + 1, &end, 16) : 0;
    if (end == nullptr || *end != '\0')
        return error(&line, "'" + word + "' is not a colour #RRGGBB");
    value = static_cast<uint32_t>(parsed);
    return nullptr;
}

tarn::CError *SourceText::expectWords(const SourceLine &line, size_t least, size_t most) const {
    if (line.words.size() >= least && line.words.size() <= most)
        return nullptr;
    // The counts include the leading keyword, so one is subtracted: least 2, most 3 and five words
    // give "'k' takes 1 to 2 values, not 4".
    return error(&line, "'" + line.words[0] + "' takes " + std::to_string(least - 1) +
                            (most > least ? " to " + std::to_string(most - 1) : std::string()) + " values, not " +
                            std::to_string(line.words.size() - 1));
}

} // namespace ember
