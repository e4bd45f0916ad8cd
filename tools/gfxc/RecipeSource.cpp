/*
 * Reads a recipe's numeric settings from its source lines. readNumbers and readOptionalNumbers
 * look up the line for a key and hand it to readLine, which demands exactly one word per value
 * after the key and parses each word into the matching pointer in order.
 */
#include "RecipeSource.h"

#include <string>

namespace gfxc {

namespace {

tarn::CError *readLine(const ember::SourceText &source, const ember::SourceLine &line,
                       std::initializer_list<double *> values) {
    // The key counts as one word, so three values need exactly four words.
    if (tarn::CError *error = source.expectWords(line, values.size() + 1, values.size() + 1))
        return error;
    size_t index = 1;
    for (double *value : values)
        if (tarn::CError *error = source.number(line, index++, *value))
            return error;
    return nullptr;
}

} // namespace

tarn::CError *readNumbers(const ember::SourceText &source, const char *key, std::initializer_list<double *> values) {
    const ember::SourceLine *line = source.find(key);
    if (line == nullptr)
        return source.error(nullptr, std::string("the recipe needs a line '") + key + "'");
    return readLine(source, *line, values);
}

tarn::CError *readOptionalNumbers(const ember::SourceText &source, const char *key,
                                  std::initializer_list<double *> values) {
    const ember::SourceLine *line = source.find(key);
    // A missing line leaves every value as the caller set it, so callers preset their defaults.
    return line == nullptr ? nullptr : readLine(source, *line, values);
}

} // namespace gfxc
