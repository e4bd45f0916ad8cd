// ".palette" sources: one colour scheme, a line per colour and per gradient.
//
//     color NAME #RRGGBB [dark #RRGGBB | flat] [opacity X]
//     gradient NAME STEPS #KEY1 #KEY2 ...
//
// A colour's ramp runs from its dark shade at entry 0 to the colour itself at entry 255, so shaded images keep
// their modelling in every scheme; without "dark" the dark shade is the colour at a quarter of its strength,
// and "flat" gives every entry the colour itself. A gradient line makes the colours NAME|0 ... NAME|STEPS-1,
// spread evenly over the key colours (each with the default ramp), and the gradient record. Every name may be
// defined once; the palette is written in the framework's own order.
#include "Generator.h"

#include "Core/CMemoryBlock.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Core/CString.h"
#include "Other/CColor.h"
#include "Other/CPalette.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace gfxc {

namespace {

const char kUnit[] = "tools/gfxc/PaletteGenerator";

// Large enough for any gradient a view picks from; a mistyped count fails instead of making a huge file.
constexpr int32_t kMostSteps = 1024;

struct PaletteEntry {
    std::string name;
    double opacity = 1.0;
    uint32_t light = 0; // entry 255, the colour itself
    uint32_t dark = 0;  // entry 0
};

struct PaletteSource {
    std::vector<PaletteEntry> colours;
    std::vector<std::pair<std::string, int32_t>> gradients;
    std::map<std::string, int32_t> definedOn; // name to the source line that defined it
};

uint32_t channel(uint32_t rgb, int32_t plane) { return (rgb >> (16 - 8 * plane)) & 255u; }

uint32_t mix(uint32_t from, uint32_t to, double weight) {
    uint32_t rgb = 0;
    for (int32_t plane = 0; plane < 3; ++plane) {
        const double a = channel(from, plane), b = channel(to, plane);
        rgb = (rgb << 8) | static_cast<uint32_t>(tarn::roundHalfAway(a + (b - a) * weight));
    }
    return rgb;
}

uint32_t defaultDark(uint32_t light) { return mix(0, light, 0.25); }

tarn::CError *define(const ember::SourceText &source, const ember::SourceLine &line, const std::string &name,
                     PaletteSource &palette) {
    const auto [where, added] = palette.definedOn.emplace(name, line.number);
    if (!added)
        return source.error(&line,
                            "'" + name + "' is defined twice (first on line " + std::to_string(where->second) + ")");
    return nullptr;
}

tarn::CError *checkName(const ember::SourceText &source, const ember::SourceLine &line) {
    if (line.words.size() < 2 || line.words[1].empty())
        return source.error(&line, "'" + line.words[0] + "' wants a name");
    if (line.words[1].find('|') != std::string::npos)
        return source.error(&line, "'" + line.words[1] + "': names of gradient steps come from gradient lines");
    return nullptr;
}

tarn::CError *readColour(const ember::SourceText &source, const ember::SourceLine &line, PaletteSource &palette) {
    if (tarn::CError *error = checkName(source, line))
        return error;
    PaletteEntry entry;
    entry.name = line.words[1];
    if (tarn::CError *error = source.color(line, 2, entry.light))
        return error;
    entry.dark = defaultDark(entry.light);
    bool shaded = false, opaque = false;
    for (size_t i = 3; i < line.words.size(); ++i) {
        const std::string &option = line.words[i];
        if (option == "dark" || option == "flat") {
            if (shaded)
                return source.error(&line, "'" + entry.name + "' has two dark shades");
            shaded = true;
            if (option == "flat")
                entry.dark = entry.light;
            else if (tarn::CError *error = source.color(line, ++i, entry.dark))
                return error;
        } else if (option == "opacity") {
            if (opaque)
                return source.error(&line, "'" + entry.name + "' has two opacities");
            opaque = true;
            if (tarn::CError *error = source.number(line, ++i, entry.opacity))
                return error;
            if (entry.opacity < 0.0 || entry.opacity > 1.0)
                return source.error(&line, "opacity '" + line.words[i] + "' lies outside 0 to 1");
        } else {
            return source.error(&line, "'" + option + "' is not 'dark #RRGGBB', 'flat' or 'opacity X'");
        }
    }
    if (tarn::CError *error = define(source, line, entry.name, palette))
        return error;
    palette.colours.push_back(entry);
    return nullptr;
}

tarn::CError *readGradient(const ember::SourceText &source, const ember::SourceLine &line, PaletteSource &palette) {
    if (tarn::CError *error = checkName(source, line))
        return error;
    const std::string &name = line.words[1];
    int32_t steps = 0;
    if (tarn::CError *error = source.integer(line, 2, steps))
        return error;
    if (steps < 1 || steps > kMostSteps)
        return source.error(&line,
                            "a gradient has 1 to " + std::to_string(kMostSteps) + " steps, not " + line.words[2]);
    if (line.words.size() < 4)
        return source.error(&line, "gradient '" + name + "' wants its key colours");
    std::vector<uint32_t> keys(line.words.size() - 3);
    for (size_t k = 0; k < keys.size(); ++k)
        if (tarn::CError *error = source.color(line, k + 3, keys[k]))
            return error;
    if (tarn::CError *error = define(source, line, name, palette))
        return error;
    palette.gradients.emplace_back(name, steps);
    for (int32_t step = 0; step < steps; ++step) {
        // The keys sit at even distances from step 0 to the last step.
        const double at =
            steps > 1 ? static_cast<double>(step) * static_cast<double>(keys.size() - 1) / (steps - 1) : 0.0;
        const size_t key = std::min(static_cast<size_t>(at), keys.size() - 1);
        const uint32_t light =
            key + 1 < keys.size() ? mix(keys[key], keys[key + 1], at - static_cast<double>(key)) : keys[key];
        PaletteEntry entry{name + "|" + std::to_string(step), 1.0, light, defaultDark(light)};
        if (tarn::CError *error = define(source, line, entry.name, palette))
            return error;
        palette.colours.push_back(entry);
    }
    return nullptr;
}

tarn::CString fromUtf8(const std::string &text) {
    tarn::CString out;
    out.assignUtf8(text.c_str(), static_cast<int32_t>(text.size()));
    return out;
}

// The records in source order, in the palette file format.
tarn::CError *writeRecords(const PaletteSource &palette, tarn::COutputStream &out) {
    tarn::CError *error = out.writeUInt32(1);
    if (error == nullptr)
        error = out.writeUInt32(static_cast<uint32_t>(palette.colours.size()));
    for (const PaletteEntry &entry : palette.colours) {
        tarn::CColor colour;
        colour.opacity = entry.opacity;
        uint8_t *ramp = colour.ownRamp();
        for (int32_t plane = 0; plane < 3; ++plane) {
            const int32_t dark = static_cast<int32_t>(channel(entry.dark, plane));
            const int32_t light = static_cast<int32_t>(channel(entry.light, plane));
            for (int32_t i = 0; i < 256; ++i)
                ramp[plane * 256 + i] = static_cast<uint8_t>((dark * (255 - i) + light * i + 127) / 255);
        }
        if (error == nullptr)
            error = out.writeString(fromUtf8(entry.name));
        if (error == nullptr)
            error = colour.write(out);
    }
    if (error == nullptr)
        error = out.writeUInt32(static_cast<uint32_t>(palette.gradients.size()));
    for (const auto &[name, steps] : palette.gradients) {
        if (error == nullptr)
            error = out.writeString(fromUtf8(name));
        if (error == nullptr)
            error = out.writeUInt32(static_cast<uint32_t>(steps));
    }
    return error;
}

tarn::CError *generatePalette(const ember::SourceText &source, tarn::COutputStream &out) {
    PaletteSource palette;
    for (const ember::SourceLine &line : source.lines()) {
        tarn::CError *error = nullptr;
        if (line.words[0] == "color")
            error = readColour(source, line, palette);
        else if (line.words[0] == "gradient")
            error = readGradient(source, line, palette);
        else
            error = source.error(&line, "'" + line.words[0] + "' is neither a 'color' nor a 'gradient' line");
        if (error != nullptr)
            return error;
    }
    if (palette.definedOn.count("Default") == 0 || palette.definedOn.count("Default|0") != 0)
        return source.error(nullptr, "a palette needs a colour 'Default', the colour of every unknown name");

    // A palette is filled only by reading; reading the records and writing the palette back gives the file in
    // the framework's order, checked by its own reader on the way.
    tarn::CMemoryWriteBuffer records;
    if (tarn::CError *error = writeRecords(palette, records))
        return tarn::withLocation(error, kUnit, __LINE__);
    tarn::CMemoryBlock bytes;
    records.getContents(bytes, true);
    tarn::CMemoryReader reader(bytes.data(), bytes.size());
    tarn::CPalette written;
    if (tarn::CError *error = written.read(reader))
        return tarn::withLocation(error, kUnit, __LINE__);
    if (tarn::CError *error = written.write(out))
        return tarn::withLocation(error, kUnit, __LINE__);
    return nullptr;
}

const GeneratorRegistration registration(".palette", generatePalette);

} // namespace

} // namespace gfxc
