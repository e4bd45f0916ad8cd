// ".imageset" sources: a "recipe NAME" line picks the drawing recipe (registered by the recipe units), whose
// own lines follow; the set it fills is written as the file the library reads.
#include "Canvas.h"
#include "Generator.h"

#include <map>
#include <string>

namespace gfxc {

namespace {

std::map<std::string, Recipe> &recipes() {
    static std::map<std::string, Recipe> table;
    return table;
}

tarn::CError *generateImageSet(const ember::SourceText &source, tarn::COutputStream &out) {
    const ember::SourceLine *line = source.find("recipe");
    if (line == nullptr)
        return source.error(nullptr, "an image set source names its drawing with a line 'recipe NAME'");
    if (tarn::CError *error = source.expectWords(*line, 2, 2))
        return error;
    const auto found = recipes().find(line->words[1]);
    if (found == recipes().end())
        return source.error(line, "no recipe '" + line->words[1] + "'");
    tarn::CImageSet set;
    if (tarn::CError *error = found->second(source, set))
        return error;
    return set.write(out);
}

const GeneratorRegistration registration(".imageset", generateImageSet);

} // namespace

RecipeRegistration::RecipeRegistration(const char *name, Recipe recipe) { recipes()[name] = recipe; }

} // namespace gfxc
