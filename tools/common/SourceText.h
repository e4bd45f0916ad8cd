#pragma once
// The readable sources of the generated data under Gfx/: lines of blank-separated words, "#" outside quotes
// starting a comment (except in a colour word, "#" and six hex digits), "quoted texts" for words with blanks
// (\" and \\ inside). Each generator gives the words their meaning; this reader gives every generator the same
// lexical rules and the same "file:line: what" errors.
#include "Core/CError.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ember {

struct SourceLine {
    int32_t number = 0;
    std::vector<std::string> words;
    // Per word: written as a "quoted text" (a text, not a keyword or number).
    std::vector<bool> quoted;
};

class SourceText {
public:
    // Reads and splits the file; an unreadable file or an unclosed quote is an error.
    static tarn::CError *load(const std::string &path, SourceText &text);
    // Splits text as if it were the file at path (for tests and for sources built in memory).
    static tarn::CError *parse(const std::string &path, const std::string &content, SourceText &text);

    const std::string &path() const { return sourcePath; }
    // The lines that hold words, in file order.
    const std::vector<SourceLine> &lines() const { return sourceLines; }
    // The first line whose first word is key, or null.
    const SourceLine *find(const std::string &key) const;

    // An error naming the file and the line (or only the file for a null line).
    tarn::CError *error(const SourceLine *line, const std::string &message) const;
    // Word index of line as a number; a missing word, or one that is not wholly a number, is an error.
    tarn::CError *number(const SourceLine &line, size_t index, double &value) const;
    tarn::CError *integer(const SourceLine &line, size_t index, int32_t &value) const;
    // Word index of line as a colour "#RRGGBB" (0xRRGGBB).
    tarn::CError *color(const SourceLine &line, size_t index, uint32_t &value) const;
    // The line's word count must lie within [least, most].
    tarn::CError *expectWords(const SourceLine &line, size_t least, size_t most) const;

private:
    std::string sourcePath;
    std::vector<SourceLine> sourceLines;
};

} // namespace ember
