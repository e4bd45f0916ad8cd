// ember gfx: makes the editor's graphic data sets (image sets, fonts, palettes, brush sets) visible from
// outside: what a set holds, whether it reads whole, and a contact sheet drawn with the frame buffer's own
// primitives.
#include "COptionParser.h"
#include "EmberCommands.h"
#include "GfxDemo.h"
#include "PngWriter.h"
#include "ToolText.h"

#include "Core/Application.h"
#include "Core/CMemoryReader.h"
#include "Core/CResourceReader.h"
#include "Core/CString.h"
#include "Core/CSystem.h"
#include "Other/CBrush.h"
#include "Other/CBrushSet.h"
#include "Other/CColor.h"
#include "Other/CFont.h"
#include "Other/CImage.h"
#include "Other/CImageLayer.h"
#include "Other/CImageSet.h"
#include "Other/CPalette.h"
#include "UI/CLinearBitmap.h"
#include "UI/CPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ember {

namespace {

using namespace tarn;

// The operation names, in the same order as the handler table in runGfx, which picks a handler by
// position. An operation added here needs its handler at the same index there and a branch in
// gfxOptions.
const char *const kOperations[] = {"info", "check", "sheet", "demo"};

// The options and arguments of one operation.
COptionParser gfxOptions(const char *operation) {
    COptionParser options(std::string("ember gfx ") + operation);
    // demo only writes files and reads no set, so it takes neither --scale nor the note on how
    // NAME is resolved.
    const bool isDemo = !std::strcmp(operation, "demo");
    if (!isDemo)
        options.option("--scale", "S", "the UI scale that picks the variants");
    if (!std::strcmp(operation, "info")) {
        options.argument("NAME|FILE", "lists the set: images and layers, glyphs and metrics, colours and gradients, "
                                      "or brushes");
    } else if (!std::strcmp(operation, "check")) {
        // When no names are given, runCheck falls back to the embedded resources whose names end
        // in one of the four known extensions.
        options.restArguments("NAME|FILE", 0,
                              "reads each set (with no names: every embedded one) and fails unless "
                              "it has version 1, reads without error and ends at its last byte");
    } else if (!std::strcmp(operation, "sheet")) {
        options.option("--font", "FILE", "labels the items");
        options.option("--palette", "FILE", "the palette whose colour names --colors may give");
        options.option("--colors", "C0,C1,C2,C3",
                       "the colours of layer slots 0 to 3 (RRGGBB, or colour names of "
                       "--palette)");
        options.option("--background", "RRGGBB", "the sheet's background");
        options.argument("NAME|FILE", "the set drawn as a PNG contact sheet, with its legend printed");
        options.argument("OUT.png");
    } else {
        // Reached for any name the branches above do not match. runGfx passes only the four names
        // of kOperations, so this is demo.
        options.argument("FOLDER", "where demo.is, demo.fnt, demo.pal and demo.bs are written (made when missing)");
    }
    if (!isDemo)
        options.note("NAME is an embedded resource, else a file; the kind comes from the extension (.is image set, "
                     ".fnt font, .pal palette, .bs brush set), else from the bytes.");
    return options;
}

// Prints the error text under the tool's prefix and returns exit code 1, the failure code shared
// by every operation.
int fail(CError *error) {
    std::fprintf(stderr, "ember gfx: %s\n", errorText(error, false).c_str());
    return 1;
}

enum class Kind { imageSet, font, palette, brushSet };
// The order in which load tries each kind when a name has no known extension.
constexpr Kind kKinds[] = {Kind::imageSet, Kind::font, Kind::palette, Kind::brushSet};

const char *kindName(Kind kind) {
    switch (kind) {
    case Kind::imageSet:
        return "image set";
    case Kind::font:
        return "font";
    case Kind::palette:
        return "palette";
    default:
        return "brush set";
    }
}

std::unique_ptr<CDataSet> newSet(Kind kind) {
    switch (kind) {
    case Kind::imageSet:
        return std::make_unique<CImageSet>();
    case Kind::font:
        return std::make_unique<CFont>();
    case Kind::palette:
        return std::make_unique<CPalette>();
    default:
        return std::make_unique<CBrushSet>();
    }
}

bool endsWith(const std::string &text, const char *end) {
    // Checks the length first, so a name shorter than the extension gives false. Example:
    // "demo.fnt" against ".fnt" compares the last four characters.
    const size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

// Sets kind and returns true for the first extension in the table that ends the name. It returns
// false and leaves kind untouched otherwise, so callers read kind only after a true result.
bool kindFromName(const std::string &name, Kind &kind) {
    const struct {
        const char *extension;
        Kind kind;
    } table[] = {{".is", Kind::imageSet}, {".fnt", Kind::font}, {".pal", Kind::palette}, {".bs", Kind::brushSet}};
    for (const auto &entry : table)
        if (endsWith(name, entry.extension)) {
            kind = entry.kind;
            return true;
        }
    return false;
}

// A data set read from a memory copy of its bytes, which it may refer to in place: the bytes are declared
// first so that they outlive the set.
struct Loaded {
    std::string name;
    CMemoryBlock bytes;
    Kind kind = Kind::imageSet;
    std::unique_ptr<CDataSet> set;
    // The first four bytes of the data, copied in host byte order. It stays 0 when there are fewer
    // than four bytes.
    uint32_t version = 0;
    // How many bytes the reader had not yet consumed when the set's read returned, whether or not
    // the read succeeded.
    int64_t bytesLeft = 0;
    std::string readError; // empty when the read succeeded
};

CError *loadBytes(const std::string &name, CMemoryBlock &bytes) {
    // Reads the whole of NAME into bytes, from an embedded resource or a file, as resolved by
    // CResourceReader.
    CResourceReader reader;
    if (CError *error = reader.open(CString(name.c_str())))
        return error;
    int64_t size = 0;
    if (CError *error = reader.getSize(size))
        return error;
    // The block's allocate and the reader's read both take 32-bit sizes, so anything larger is
    // refused before the cast.
    if (size > INT32_MAX)
        return addError(nullptr, "tools/ember/GfxCommand", __LINE__, emptyString, "'%1' is too large.",
                        CString(name.c_str()));
    uint8_t *data = bytes.allocate(static_cast<int32_t>(size));
    // An empty source allocates a zero-sized block and skips the read. load then leaves version at
    // 0, and every kind's read sees no bytes.
    return size > 0 ? reader.read(data, static_cast<int32_t>(size)) : nullptr;
}

void readAs(Loaded &loaded, Kind kind) {
    // Assigning the new set destroys the previous candidate. The bytes stay in place, so each kind
    // reads from the same first byte.
    loaded.kind = kind;
    loaded.set = newSet(kind);
    CMemoryReader reader(loaded.bytes.data(), loaded.bytes.size());
    CError *error = loaded.set->read(reader);
    loaded.bytesLeft = reader.bytesLeft();
    loaded.readError = error != nullptr ? errorText(error, false) : std::string();
}

// Opens NAME and reads it as the kind its extension gives; without one, as the only kind whose read accepts
// the bytes whole.
CError *load(const std::string &name, Loaded &loaded) {
    loaded.name = name;
    if (CError *error = loadBytes(name, loaded.bytes))
        return error;
    // Fewer than four bytes leave version at 0, which the guess below and runCheck both treat as
    // wrong.
    if (loaded.bytes.size() >= 4)
        std::memcpy(&loaded.version, loaded.bytes.data(), 4);
    Kind kind;
    // A known extension decides the kind outright. The read result is only recorded here, and the
    // caller judges version, error and leftover bytes.
    if (kindFromName(name, kind)) {
        readAs(loaded, kind);
        return nullptr;
    }
    // Counts the kinds that accept the bytes fully: version 1, no read error and nothing left
    // over.
    int32_t matches = 0;
    Kind match = Kind::imageSet;
    for (Kind candidate : kKinds) {
        readAs(loaded, candidate);
        if (loaded.version == 1 && loaded.readError.empty() && loaded.bytesLeft == 0) {
            ++matches;
            match = candidate;
        }
    }
    // Both no match and several matches are refused, because either way the kind cannot be told
    // from the bytes.
    if (matches != 1)
        return addError(nullptr, "tools/ember/GfxCommand", __LINE__, emptyString,
                        "Cannot tell what kind of graphic data '%1' is: name it .is, .fnt, .pal or .bs.",
                        CString(name.c_str()));
    // The loop leaves loaded holding the last candidate tried (the brush set), so the matching
    // kind is read again.
    readAs(loaded, match);
    return nullptr;
}

// "32-126, 161, 170" for the present indices.
std::string indexRanges(const std::vector<int32_t> &indices) {
    // Merges runs of consecutive values and expects ascending input, which every caller supplies.
    // Example: {32, 33, 34, 161} gives "32-34, 161", and an empty vector gives "none".
    std::string out;
    for (size_t i = 0; i < indices.size();) {
        size_t j = i;
        while (j + 1 < indices.size() && indices[j + 1] == indices[j] + 1)
            ++j;
        if (!out.empty())
            out += ", ";
        out += std::to_string(indices[i]);
        if (j > i) {
            out += '-';
            out += std::to_string(indices[j]);
        }
        i = j + 1;
    }
    return out.empty() ? "none" : out;
}

std::vector<int32_t> presentImages(const CImageSet &set) {
    // The image slots that hold an image, in ascending order. Layout and draw passes both walk
    // this list, so their cells line up.
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < set.images.count(); ++i)
        if (set.images[i] != nullptr)
            indices.push_back(i);
    return indices;
}

std::string hexColour(const CColor &colour, int32_t index) {
    // Eight bytes hold '#', six hex digits and the terminator. The index picks one entry of the
    // colour's ramp.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red(index), colour.green(index), colour.blue(index));
    return text;
}

std::string glyphText(int32_t code) {
    // Only printable ASCII other than the space is shown. The apostrophe is left out because it
    // would clash with the surrounding quotes.
    if (code >= 0x21 && code <= 0x7E && code != '\'')
        return std::string(" '") + static_cast<char>(code) + "'";
    return "";
}

void printLayer(const CImageLayer &layer, int32_t number, const char *indent) {
    // Coded bytes are printed only when the layer holds coded pixels; otherwise 0 is shown.
    std::printf("%slayer %d: slot %u, %u channel%s, size %u x %u, pixels %u x %u at (%d, %d), advance %g, "
                "first colour index %d, %d coded bytes\n",
                indent, number, layer.colorSlot, layer.channels, layer.channels == 1 ? "" : "s", layer.width,
                layer.height, layer.pixelWidth, layer.pixelHeight, layer.offsetX, layer.offsetY, layer.advance,
                layer.firstColorIndex, layer.codedPixels() ? layer.codedSize() : 0);
}

void printImageSet(const CImageSet &set) {
    // The count covers present images, while the slot count is the size of the images table
    // including empty entries.
    const std::vector<int32_t> indices = presentImages(set);
    std::printf("images: %zu (indices %s), %d slot%s\n", indices.size(), indexRanges(indices).c_str(),
                set.images.count(), set.images.count() == 1 ? "" : "s");
    std::printf("ranges: %d\n", set.ranges.count());
    for (const auto &range : set.ranges)
        std::printf("  range %s: %d-%d\n", quoted(range.key).c_str(), range.value.first, range.value.last);
    for (int32_t index : indices) {
        const CImage &image = *set.images[index];
        std::printf("image %d: %d layer%s\n", index, image.layers.count(), image.layers.count() == 1 ? "" : "s");
        for (int32_t l = 0; l < image.layers.count(); ++l)
            printLayer(*image.layers[l], l, "  ");
    }
}

void printFont(const CFont &font) {
    std::printf("metrics: line height %d, line gap %d, descent %d\n", font.lineHeight, font.lineGap, font.descent);
    std::vector<int32_t> codes;
    // A code counts as a glyph when font.glyph returns an image for it; codes run from 0 up to the
    // size of the images table.
    for (int32_t code = 0; code < font.images.count(); ++code)
        if (font.glyph(code) != nullptr)
            codes.push_back(code);
    std::printf("glyphs: %zu (codes %s), %d slot%s\n", codes.size(), indexRanges(codes).c_str(), font.images.count(),
                font.images.count() == 1 ? "" : "s");
    for (int32_t code : codes) {
        const CImage &glyph = *font.glyph(code);
        // Advance, placement, slot and channels are printed from the first layer, and further
        // layers only add to the layer count.
        const CImageLayer &layer = *glyph.layers[0];
        std::printf("glyph %d%s: advance %g, pixels %u x %u at (%d, %d), slot %u, %u channel%s%s\n", code,
                    glyphText(code).c_str(), layer.advance, layer.pixelWidth, layer.pixelHeight, layer.offsetX,
                    layer.offsetY, layer.colorSlot, layer.channels, layer.channels == 1 ? "" : "s",
                    glyph.layers.count() > 1
                        ? std::string(", ").append(std::to_string(glyph.layers.count())).append(" layers").c_str()
                        : "");
    }
}

void printPalette(const CPalette &palette) {
    std::printf("colours: %d\n", palette.getColors().count());
    for (const auto &entry : palette.getColors()) {
        const CColor &colour = *entry.value;
        // A colour without a ramp has no shades to print, so only its opacity is shown.
        if (colour.ramp() == nullptr) {
            std::printf("  colour %s: opacity %g, no ramp\n", quoted(entry.key).c_str(), colour.opacity);
            continue;
        }
        // Samples the ramp at its dark end (0), middle (128) and light end (255).
        std::printf("  colour %s: opacity %g, ramp %s %s %s\n", quoted(entry.key).c_str(), colour.opacity,
                    hexColour(colour, 0).c_str(), hexColour(colour, 128).c_str(), hexColour(colour, 255).c_str());
    }
    std::printf("gradients: %d\n", palette.getGradients().count());
    for (const auto &entry : palette.getGradients()) {
        // A step without its colour falls back to the default colour when drawn.
        int32_t missing = 0;
        // A gradient of N steps expects colours named "KEY|0" to "KEY|N-1". Example: gradient
        // "bar" with 3 steps looks up "bar|0", "bar|1" and "bar|2".
        for (int32_t step = 0; step < entry.value; ++step) {
            CString stepName(entry.key);
            stepName.append("|");
            stepName.append(CString::fromInt(step));
            missing += palette.getColors().find(stepName) == nullptr ? 1 : 0;
        }
        std::printf("  gradient %s: %d step%s", quoted(entry.key).c_str(), entry.value, entry.value == 1 ? "" : "s");
        if (missing > 0)
            std::printf(", %d without a colour", missing);
        std::printf("\n");
    }
}

void printBrushSet(const CBrushSet &set) {
    std::printf("brushes: %d\n", set.getBrushCount());
    for (int32_t i = 0; i < set.getBrushCount(); ++i) {
        const CBrush &brush = *set.getBrush(i);
        // Each of the 2^b sub-pixel positions along x pairs with each along y, giving 4^b stamps.
        // Example: b = 2 gives 16.
        const int64_t positions = int64_t{1} << (2 * brush.subPixelBits);
        std::printf("  brush %d: size %g, b %u (%lld stamps), k %d, centre offset %g%s\n", i, brush.size,
                    brush.subPixelBits, static_cast<long long>(positions), brush.stampSize, brush.centreOffset,
                    brush.stamps() ? "" : ", no stamps");
    }
}

void printReadEnd(const Loaded &loaded) {
    // Three outcomes: a failed read with its leftover, a read that consumed every byte, or a read
    // that succeeded but stopped early.
    if (!loaded.readError.empty())
        std::printf("read: failed with %lld bytes left: %s\n", static_cast<long long>(loaded.bytesLeft),
                    loaded.readError.c_str());
    else if (loaded.bytesLeft == 0)
        std::printf("read: whole, to the last byte\n");
    else
        std::printf("read: %lld bytes left after the set\n", static_cast<long long>(loaded.bytesLeft));
}

// Options of info, check and sheet.
struct Options {
    std::vector<std::string> names;
    // Stays 1.0 unless --scale is given; readOptions copies it into the global UI scale either
    // way.
    double scale = 1.0;
    bool haveScale = false;
    std::string font;
    // Empty when --palette is absent. makeSlotColours then reads --colors as hex values instead of
    // names.
    std::string palette;
    std::string colors;
    // The sheet's background colour as 0xRRGGBB, replaced by --background. The frame, border and
    // guide colours are derived from it.
    uint32_t background = 0x24262A;
    // The operation's command line, for its usage errors.
    const COptionParser *parser = nullptr;
};

bool parseHex(const char *text, uint32_t &value) {
    // Accepts exactly six hex digits after an optional '#'. Example: "#FFB838" gives 0xFFB838, and
    // "12G456" fails because strtoul stops at G.
    if (*text == '#')
        ++text;
    if (std::strlen(text) != 6)
        return false;
    char *end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 16);
    if (*end != 0)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// The parsed options; returns 0 or the exit code of a usage error.
int readOptions(const COptionParser &parsed, Options &options) {
    options.parser = &parsed;
    if (const char *scale = parsed.value("--scale")) {
        // The negated range test also rejects NaN, which compares false both ways.
        if (!parseNumber(scale, options.scale) || !(options.scale > 0.0 && options.scale < 100.0))
            return parsed.refuse("--scale", scale, "the scale is a positive number below 100");
        options.haveScale = true;
    }
    // Options that the operation's parser does not define come back empty, so info and check leave
    // these unset.
    options.font = parsed.value("--font", "");
    options.palette = parsed.value("--palette", "");
    options.colors = parsed.value("--colors", "");
    if (const char *background = parsed.value("--background"))
        if (!parseHex(background, options.background))
            return parsed.refuse("--background", background, "a colour reads RRGGBB");
    // Positional arguments in order: for sheet, names[0] is the set and names[1] the PNG path; for
    // demo, names[0] is the folder.
    for (int32_t i = 0; i < parsed.positionalCount(); ++i)
        options.names.push_back(parsed.positional(i));
    // Variants are chosen while reading, so the scale is set before anything is read.
    tarn::uiScale = options.scale;
    // 0 means go on; any other value is returned by runGfx as the process exit code.
    return 0;
}

int runInfo(const Options &options) {
    // Reads the set, prints a header with kind, size, version and scale, then the kind's listing
    // and how the read ended.
    Loaded loaded;
    if (CError *error = load(options.names[0], loaded))
        return fail(error);
    std::printf("%s %s: %d bytes, version %u, UI scale %g\n", kindName(loaded.kind), options.names[0].c_str(),
                loaded.bytes.size(), loaded.version, tarn::uiScale);
    switch (loaded.kind) {
    case Kind::imageSet:
        printImageSet(static_cast<const CImageSet &>(*loaded.set));
        break;
    case Kind::font:
        printFont(static_cast<const CFont &>(*loaded.set));
        break;
    case Kind::palette:
        printPalette(static_cast<const CPalette &>(*loaded.set));
        break;
    case Kind::brushSet:
        printBrushSet(static_cast<const CBrushSet &>(*loaded.set));
        break;
    }
    printReadEnd(loaded);
    // Only a failed read fails info. Bytes left over or a version other than 1 are printed but
    // still exit 0.
    return loaded.readError.empty() ? 0 : 1;
}

// Image, glyph, colour or brush count of a set.
std::string contents(const Loaded &loaded) {
    // The one-line content count that runCheck prints for a set that passes.
    switch (loaded.kind) {
    case Kind::imageSet:
        return std::to_string(presentImages(static_cast<const CImageSet &>(*loaded.set)).size()) + " images";
    case Kind::font:
        return std::to_string(presentImages(static_cast<const CImageSet &>(*loaded.set)).size()) + " glyphs";
    case Kind::palette:
        return std::to_string(static_cast<const CPalette &>(*loaded.set).getColors().count()) + " colours";
    default:
        return std::to_string(static_cast<const CBrushSet &>(*loaded.set).getBrushCount()) + " brushes";
    }
}

int runCheck(const Options &options) {
    std::vector<std::string> names = options.names;
    if (names.empty()) {
        // The resource table ends at an entry whose blob is null. Only names with a known
        // extension are checked, because load would refuse the others.
        for (const CEmbeddedResource *resource = tarnEmbeddedResources; resource->blob != nullptr; ++resource) {
            Kind kind;
            if (kindFromName(resource->name, kind))
                names.push_back(resource->name);
        }
        if (names.empty()) {
            std::printf("no graphic data sets embedded\n");
            return 0;
        }
    }
    int32_t failures = 0;
    for (const std::string &name : names) {
        Loaded loaded;
        std::string problem;
        // Reports only the first problem, checked in this order: load error, version, read error,
        // then leftover bytes.
        if (CError *error = load(name, loaded))
            problem = errorText(error, false);
        else if (loaded.version != 1)
            problem = std::string("version ").append(std::to_string(loaded.version)).append(", not 1");
        else if (!loaded.readError.empty())
            problem = loaded.readError;
        else if (loaded.bytesLeft != 0)
            problem = std::to_string(loaded.bytesLeft) + " bytes left after the set";
        if (!problem.empty()) {
            ++failures;
            std::printf("FAILED %s: %s\n", name.c_str(), problem.c_str());
        } else {
            std::printf("ok %s: %s, %s, %d bytes read whole\n", name.c_str(), kindName(loaded.kind),
                        contents(loaded).c_str(), loaded.bytes.size());
        }
    }
    // The summary counts passes as names minus failures. The exit code is 1 when any set failed.
    std::printf("%zu of %zu graphic data sets pass\n", names.size() - static_cast<size_t>(failures), names.size());
    return failures == 0 ? 0 : 1;
}

// ---- The contact sheet ----

// Margins of the sheet and its cells, and the widest row of cells before the next row begins, in pixels.
constexpr int32_t kMargin = 16;
constexpr int32_t kPadding = 8;
constexpr int32_t kRowWidth = 1000;

// A colour of one shade throughout its ramp.
void makeSolid(CColor &colour, uint32_t rgb) {
    // The ramp holds three planes of 256 entries (red, green, then blue), and the shift picks the
    // matching byte of 0xRRGGBB.
    uint8_t *ramp = colour.ownRamp();
    for (int32_t plane = 0; plane < 3; ++plane)
        std::memset(ramp + 256 * plane, static_cast<int>((rgb >> (16 - 8 * plane)) & 255), 256);
    colour.opacity = 1.0;
}

// A ramp from dark (entry 0) to light (entry 255).
void makeRamp(CColor &colour, uint32_t dark, uint32_t light) {
    uint8_t *ramp = colour.ownRamp();
    for (int32_t plane = 0; plane < 3; ++plane) {
        const int32_t from = static_cast<int32_t>((dark >> (16 - 8 * plane)) & 255);
        const int32_t to = static_cast<int32_t>((light >> (16 - 8 * plane)) & 255);
        for (int32_t i = 0; i < 256; ++i)
            ramp[256 * plane + i] = static_cast<uint8_t>(from + (to - from) * i / 255);
    }
    colour.opacity = 1.0;
}

uint32_t scaled(uint32_t rgb, double factor) {
    // Multiplies each byte, caps it at 255 and truncates. Example: 0xFFB838 at 0.2 gives 0x33240B,
    // the dark end of a --colors ramp.
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(std::min(255.0, ((rgb >> shift) & 255) * factor)) << shift;
    return out;
}

// Lighter (amount > 0) or darker towards white or black.
uint32_t shifted(uint32_t rgb, int32_t amount) {
    uint32_t out = 0;
    // Adds amount to each byte, clamped to 0..255. Example: 0x24262A shifted by 10 gives 0x2E3034,
    // the default frame colour.
    for (int32_t shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(std::clamp(static_cast<int32_t>((rgb >> shift) & 255) + amount, 0, 255)) << shift;
    return out;
}

// One labelled item of the sheet: its box (content only) and where its label goes.
struct Cell {
    // x and y are the content's top-left corner, below the padding and the label strip; width and
    // height exclude both.
    int32_t x = 0, y = 0, width = 0, height = 0;
    std::string label;
};

// Lays cells out in rows, left to right, each row as high as its highest cell.
class Flow {
public:
    explicit Flow(int32_t labelHeight) : m_labelHeight(labelHeight) {}

    // Cells are appended in call order, and the draw passes index them in that same order. A
    // layout and its draw must therefore visit items identically.
    void place(int32_t width, int32_t height, std::string label) {
        // A cell is at least as wide as its label.
        if (measure)
            width = std::max(width, measure(label));
        const int32_t outerWidth = width + 2 * kPadding;
        // A row breaks only when it already has a cell, so a cell wider than the row width still
        // gets a row of its own.
        if (m_x > kMargin && m_x + outerWidth > kMargin + kRowWidth)
            newRow();
        Cell cell;
        // Example with label height 12 at the start of a row: x = 16 + 8 = 24 and y = 16 + 8 + 12
        // = 36. A cell 100 wide then moves m_x to 16 + 116 + 8 = 140.
        cell.x = m_x + kPadding;
        cell.y = m_y + kPadding + m_labelHeight;
        cell.width = width;
        cell.height = height;
        cell.label = std::move(label);
        m_x += outerWidth + kPadding;
        // The row's height grows to its tallest cell plus padding and label strip, and newRow
        // advances by it.
        m_rowHeight = std::max(m_rowHeight, height + 2 * kPadding + m_labelHeight);
        m_right = std::max(m_right, m_x);
        cells.push_back(cell);
    }
    // Starts a new row (a no-op on an empty one).
    void newRow() {
        // A zero row height means nothing was placed since the last break, so a second call does
        // not add an empty row.
        if (m_rowHeight == 0)
            return;
        m_y += m_rowHeight + kPadding;
        m_x = kMargin;
        m_rowHeight = 0;
    }
    // m_right ends with one gap after the last cell. That gap is swapped for the margin: one
    // 100-wide cell gives 140 - 8 + 16 = 148.
    int32_t totalWidth() const { return std::max(m_right, 2 * kMargin) - kPadding + kMargin; }
    // The current row's height counts even when no newRow followed it.
    int32_t totalHeight() const { return m_y + m_rowHeight + kMargin; }
    int32_t labelHeight() const { return m_labelHeight; }

    std::vector<Cell> cells;
    // The width of a label as drawn; unset when labels are not drawn.
    std::function<int32_t(const std::string &)> measure;

private:
    int32_t m_labelHeight;
    // The cursor of the next cell (x, y), the current row's height and the furthest right edge
    // reached so far.
    int32_t m_x = kMargin, m_y = kMargin, m_rowHeight = 0, m_right = kMargin;
};

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int32_t rounded(double value) { return static_cast<int32_t>(std::lround(value)); }

struct Sheet {
    // Holds 4 bytes per pixel, as the row copy in drawBrushSet assumes; sized by runSheet only
    // after the layout pass.
    CLinearBitmap bitmap;
    uint32_t background = 0;
    // The label font, or null for unlabelled cells. It points into a Loaded that runSheet keeps
    // alive until the PNG is written.
    const CFont *font = nullptr;
    CColor labelColour, frameColour, borderColour, guideColour;

    CPixelRect all() const { return {0, 0, bitmap.width, bitmap.height}; }

    void fill(const CPixelRect &rect, const CColor &colour, int32_t index = 255, double opacity = 1.0) {
        // The primitives take rectangles inside the bitmap.
        const int32_t left = std::max(rect.x, 0), top = std::max(rect.y, 0);
        const int32_t right = std::min(rect.x + rect.width, bitmap.width);
        const int32_t bottom = std::min(rect.y + rect.height, bitmap.height);
        if (right > left && bottom > top)
            bitmap.fillRect({left, top, right - left, bottom - top}, &colour, index, opacity);
    }

    int32_t textWidth(const std::string &text) const {
        // Sums the rounded first-layer advance of each byte that has a glyph. This matches
        // drawText, so measured and drawn label widths agree.
        int32_t width = 0;
        for (unsigned char c : text)
            if (const CImage *glyph = font->glyph(c))
                width += rounded(glyph->layers[0]->advance);
        return width;
    }

    // Text with its baseline at y, in the font's layers (each through the label colour).
    void drawText(int32_t x, int32_t baseline, const std::string &text, const CColor &colour) {
        for (unsigned char c : text) {
            const CImage *glyph = font->glyph(c);
            if (glyph == nullptr)
                continue;
            // Every layer of a glyph is drawn at the same origin through the same colour, and the
            // pen moves by the first layer's advance.
            for (const CImageLayer *layer : glyph->layers)
                bitmap.drawImageLayer(*layer, x, baseline, all(), &colour, 1.0, false);
            x += rounded(glyph->layers[0]->advance);
        }
    }

    // The cells' frames and labels.
    void drawFrames(const Flow &flow) {
        for (const Cell &cell : flow.cells) {
            // The outer box encloses the padding and the label strip above the content, exactly
            // the area Flow reserved.
            const CPixelRect outer{cell.x - kPadding, cell.y - kPadding - flow.labelHeight(), cell.width + 2 * kPadding,
                                   cell.height + 2 * kPadding + flow.labelHeight()};
            fill(outer, borderColour);
            // A one-pixel border in borderColour, with frameColour filling the inside.
            fill({outer.x + 1, outer.y + 1, outer.width - 2, outer.height - 2}, frameColour);
            if (font != nullptr && !cell.label.empty()) {
                // Starts from the top of the label strip, adds half a padding, then the font's
                // ascent (line height minus descent) at the UI scale.
                const int32_t baseline = cell.y - kPadding - flow.labelHeight() + kPadding / 2 +
                                         rounded((font->lineHeight - font->descent) * uiScale);
                drawText(cell.x, baseline, cell.label, labelColour);
            }
        }
    }
};

// A checkerboard of 8-pixel squares, so that opacities show.
void drawChecker(Sheet &sheet, const CPixelRect &rect) {
    CColor light, dark;
    makeSolid(light, 0xA0A0A0);
    makeSolid(dark, 0x606060);
    // x and y step by 8, so (x + y) / 8 flips parity between neighbouring squares. Squares at the
    // right and bottom edges are clipped to the rectangle.
    for (int32_t y = 0; y < rect.height; y += 8)
        for (int32_t x = 0; x < rect.width; x += 8)
            sheet.fill({rect.x + x, rect.y + y, std::min(8, rect.width - x), std::min(8, rect.height - y)},
                       ((x + y) / 8) % 2 == 0 ? light : dark);
}

// The colours of layer slots 0 to 3.
struct SlotColours {
    // The built-in ramps, also used for hex colours from --colors. slot points either here or into
    // the loaded palette.
    CColor own[4];
    const CColor *slot[4] = {};
    std::string names[4];
    // Owns the palette read for --palette, so the slot pointers into it stay valid for as long as
    // this struct lives.
    std::unique_ptr<Loaded> palette;
};

int makeSlotColours(const Options &options, SlotColours &colours) {
    // Default ramps: greys, warm amber, teal and rose, each from a dark shade to a light one.
    const uint32_t defaults[4][2] = {
        {0x202020, 0xE8E8E8}, {0x3A2000, 0xFFB838}, {0x00302C, 0x48E0D0}, {0x3A0A20, 0xFF70A8}};
    const char *defaultNames[4] = {"greys", "amber", "teal", "rose"};
    for (int32_t i = 0; i < 4; ++i) {
        makeRamp(colours.own[i], defaults[i][0], defaults[i][1]);
        colours.slot[i] = &colours.own[i];
        colours.names[i] = defaultNames[i];
    }
    std::vector<std::string> given;
    // Splits on commas and keeps empty pieces. Example: "FF0000,,00FF00" gives three entries, the
    // middle one empty, which then fails as a hex value.
    for (size_t start = 0; !options.colors.empty() && start <= options.colors.size();) {
        size_t comma = options.colors.find(',', start);
        if (comma == std::string::npos)
            comma = options.colors.size();
        given.push_back(options.colors.substr(start, comma - start));
        start = comma + 1;
    }
    if (given.size() > 4)
        return options.parser->refuse("--colors", options.colors.c_str(), "at most four colours");
    // Without --palette every given entry must be hex. Slots with no entry keep their default
    // ramp.
    if (options.palette.empty()) {
        for (size_t i = 0; i < given.size(); ++i) {
            uint32_t rgb;
            if (!parseHex(given[i].c_str(), rgb))
                return options.parser->refuse("--colors", options.colors.c_str(),
                                              "'" + given[i] + "' is no RRGGBB value (colour names go with --palette)");
            // The ramp runs from one fifth of the colour up to the colour itself, so layer shades
            // map from dark to the given value.
            makeRamp(colours.own[i], scaled(rgb, 0.2), rgb);
            colours.names[i] = std::string("#").append(given[i]);
        }
        return 0;
    }
    colours.palette = std::make_unique<Loaded>();
    if (CError *error = load(options.palette, *colours.palette))
        return fail(error);
    if (colours.palette->kind != Kind::palette) {
        std::fprintf(stderr, "ember gfx: %s is a %s, not a palette\n", options.palette.c_str(),
                     kindName(colours.palette->kind));
        return 1;
    }
    const auto &palette = static_cast<const CPalette &>(*colours.palette->set);
    // With a palette but no --colors, the first four colours in the palette's iteration order fill
    // slots 0 to 3.
    if (given.empty())
        for (const auto &entry : palette.getColors())
            if (given.size() < 4)
                given.push_back(utf8(entry.key));
    for (size_t i = 0; i < given.size(); ++i) {
        const CString name(given[i].c_str());
        if (palette.getColors().find(name) == nullptr && palette.getGradients().find(name) == nullptr)
            std::fprintf(stderr, "ember gfx: the palette has no colour '%s'; slot %zu takes its default colour\n",
                         given[i].c_str(), i);
        // Takes the palette's colour at position 0, which for a gradient name is its first step.
        colours.slot[i] = palette.getColor(name, 0.0);
        colours.names[i] = given[i];
        // A missing name only warns above. The run fails only when getColor returns nothing
        // drawable, since drawing needs a ramp.
        if (colours.slot[i] == nullptr || colours.slot[i]->ramp() == nullptr) {
            std::fprintf(stderr, "ember gfx: the palette gives no colour for '%s'\n", given[i].c_str());
            return 1;
        }
    }
    return 0;
}

// The box of an image's layers relative to the drawing position: nominal sizes and placed pixels.
CPixelRect imageBox(const CImage &image) {
    // Starts at {0, 0, 1, 1}, so the box always holds the drawing origin and is at least one pixel
    // in each direction.
    int32_t left = 0, top = 0, right = 1, bottom = 1;
    for (const CImageLayer *layer : image.layers) {
        left = std::min(left, layer->offsetX);
        top = std::min(top, layer->offsetY);
        // The right edge is the larger of the nominal width and the placed pixels' end. Example:
        // offsetX 2 with pixelWidth 10 reaches 12 even when width is 8.
        right = std::max(
            {right, static_cast<int32_t>(layer->width), layer->offsetX + static_cast<int32_t>(layer->pixelWidth)});
        bottom = std::max(
            {bottom, static_cast<int32_t>(layer->height), layer->offsetY + static_cast<int32_t>(layer->pixelHeight)});
    }
    return {left, top, right - left, bottom - top};
}

std::string rangeOf(const CImageSet &set, int32_t index) {
    // The first range containing the index wins when ranges overlap; an index in no range gets no
    // range name.
    for (const auto &range : set.ranges)
        if (index >= range.value.first && index <= range.value.last)
            return utf8(range.key);
    return "";
}

void layoutImageSet(Sheet &sheet, Flow &flow, const CImageSet &set, const SlotColours &colours) {
    std::printf("slot colours: 0 %s, 1 %s, 2 %s, 3 %s\n", colours.names[0].c_str(), colours.names[1].c_str(),
                colours.names[2].c_str(), colours.names[3].c_str());
    for (int32_t index : presentImages(set)) {
        const CImage &image = *set.images[index];
        const CPixelRect box = imageBox(image);
        std::string label = std::string("#").append(std::to_string(index));
        const std::string range = rangeOf(set, index);
        if (!range.empty())
            label.append(" ").append(range);
        // Cells are at least 24 x 8, so tiny or empty images still get a visible frame.
        flow.place(std::max(box.width, 24), std::max(box.height, 8), label);
    }
}

void drawImageSet(Sheet &sheet, const Flow &flow, const CImageSet &set, const SlotColours &colours) {
    size_t cell = 0;
    for (int32_t index : presentImages(set)) {
        const CImage &image = *set.images[index];
        // One cell per present image, in the order layoutImageSet placed them.
        const Cell &c = flow.cells[cell++];
        const CPixelRect box = imageBox(image);
        std::string slots;
        for (const CImageLayer *layer : image.layers) {
            // Shifting by the box's corner puts its top-left at the cell's corner. Example: a box
            // starting at x = -3 is drawn at c.x + 3. The & 3 keeps slots within the four colours.
            sheet.bitmap.drawImageLayer(*layer, c.x - box.x, c.y - box.y, sheet.all(),
                                        colours.slot[layer->colorSlot & 3], 1.0, false);
            if (!slots.empty())
                slots += ',';
            slots += std::to_string(layer->colorSlot);
        }
        std::printf("image %d at %d,%d size %d x %d: %d layer%s, slots %s\n", index, c.x, c.y, box.width, box.height,
                    image.layers.count(), image.layers.count() == 1 ? "" : "s", slots.c_str());
    }
}

// Glyph rows of a font: code order, wrapping at the row width, each row on its own baseline.
struct GlyphRow {
    std::vector<int32_t> codes;
};

constexpr int32_t kGlyphGap = 6;

std::vector<GlyphRow> glyphRows(const CFont &font, int32_t rowWidth) {
    // Starts with one empty row, so a font without glyphs returns a single empty row, which both
    // passes skip.
    std::vector<GlyphRow> rows(1);
    int32_t x = 0;
    for (int32_t code = 0; code < font.images.count(); ++code) {
        const CImage *glyph = font.glyph(code);
        if (glyph == nullptr)
            continue;
        // Each glyph takes at least 1 pixel plus a 6-pixel gap, so glyphs with zero advance stay
        // apart.
        const int32_t advance = std::max(rounded(glyph->layers[0]->advance), 1) + kGlyphGap;
        // Wraps only when the row already holds a glyph, so one over-wide glyph still gets its own
        // row.
        if (x > 0 && x + advance > rowWidth) {
            rows.emplace_back();
            x = 0;
        }
        rows.back().codes.push_back(code);
        x += advance;
    }
    return rows;
}

const char kSampleText[] = "The quick brown fox jumps over the lazy dog 0123456789";

void layoutFont(Sheet &sheet, Flow &flow, const CFont &font, int32_t lineHeight) {
    // Uses the same row width as drawFont, so both passes split the glyphs into the same rows.
    for (const GlyphRow &row : glyphRows(font, kRowWidth - 2 * kPadding)) {
        if (row.codes.empty())
            continue;
        flow.place(kRowWidth - 2 * kPadding, lineHeight,
                   std::string("codes ")
                       .append(std::to_string(row.codes.front()))
                       .append("-")
                       .append(std::to_string(row.codes.back())));
        // Each glyph row sits on its own sheet row, and the sample cell follows them.
        flow.newRow();
    }
    // The sample cell is placed even for a font without glyphs, so a font never leaves the flow
    // without cells.
    flow.place(kRowWidth - 2 * kPadding, lineHeight, "sample");
}

void drawFont(Sheet &sheet, const Flow &flow, const CFont &font, int32_t baselineDown, const SlotColours &colours) {
    const std::vector<GlyphRow> rows = glyphRows(font, kRowWidth - 2 * kPadding);
    size_t cell = 0;
    for (const GlyphRow &row : rows) {
        if (row.codes.empty())
            continue;
        // The row cells come first, in glyphRows order; the sample cell is the one after them.
        const Cell &c = flow.cells[cell++];
        const int32_t baseline = c.y + baselineDown;
        // A one-pixel guide marks the baseline, drawn before the glyphs so that they cover it.
        sheet.fill({c.x, baseline, c.width, 1}, sheet.guideColour);
        int32_t x = c.x;
        for (int32_t code : row.codes) {
            const CImage &glyph = *font.glyph(code);
            for (const CImageLayer *layer : glyph.layers)
                sheet.bitmap.drawImageLayer(*layer, x, baseline, sheet.all(), colours.slot[layer->colorSlot & 3], 1.0,
                                            false);
            // Advances exactly as glyphRows did, so the drawn row ends where the layout measured
            // it.
            x += std::max(rounded(glyph.layers[0]->advance), 1) + kGlyphGap;
        }
        std::printf("glyph row at %d,%d baseline %d: codes %s\n", c.x, c.y, baseline, indexRanges(row.codes).c_str());
    }
    // The cell that layoutFont placed last.
    const Cell &sample = flow.cells[cell];
    const int32_t baseline = sample.y + baselineDown;
    sheet.fill({sample.x, baseline, sample.width, 1}, sheet.guideColour);
    int32_t x = sample.x;
    for (const char *p = kSampleText; *p; ++p) {
        const CImage *glyph = font.glyph(static_cast<unsigned char>(*p));
        if (glyph == nullptr)
            continue;
        for (const CImageLayer *layer : glyph->layers)
            sheet.bitmap.drawImageLayer(*layer, x, baseline, sheet.all(), colours.slot[layer->colorSlot & 3], 1.0,
                                        false);
        // The sample uses plain advances without the minimum or the gap, so it shows spacing as
        // text would have it.
        x += rounded(glyph->layers[0]->advance);
    }
    std::printf("sample text at %d,%d baseline %d\n", sample.x, sample.y, baseline);
}

constexpr int32_t kRampStep = 2; // pixels per ramp entry
constexpr int32_t kStripHeight = 20;

void layoutPalette(Flow &flow, const CPalette &palette) {
    for (const auto &entry : palette.getColors()) {
        char opacity[32];
        std::snprintf(opacity, sizeof opacity, " %g", entry.value->opacity);
        // Each ramp entry takes kRampStep pixels, so a strip is 512 pixels wide. The label adds
        // the opacity.
        flow.place(256 * kRampStep, kStripHeight, utf8(entry.key) + opacity);
        // One colour or gradient per sheet row, with gradients after colours, the order
        // drawPalette expects.
        flow.newRow();
    }
    for (const auto &entry : palette.getGradients()) {
        flow.place(256 * kRampStep, kStripHeight,
                   std::string("gradient ").append(utf8(entry.key)).append(" ").append(std::to_string(entry.value)));
        flow.newRow();
    }
}

void drawPalette(Sheet &sheet, const Flow &flow, const CPalette &palette) {
    size_t cell = 0;
    for (const auto &entry : palette.getColors()) {
        const Cell &c = flow.cells[cell++];
        // The checkerboard behind each strip shows through where the colour is not opaque.
        drawChecker(sheet, {c.x, c.y, c.width, c.height});
        // Entry i fills pixels 2i and 2i + 1. A colour without a ramp keeps only the checkerboard.
        for (int32_t i = 0; i < 256 && entry.value->ramp(); ++i)
            sheet.fill({c.x + i * kRampStep, c.y, kRampStep, c.height}, *entry.value, i);
        std::printf("colour %s at %d,%d: opacity %g\n", quoted(entry.key).c_str(), c.x, c.y, entry.value->opacity);
    }
    // A gradient across positions 0 to 1, each position in the light end of the colour it picks.
    for (const auto &entry : palette.getGradients()) {
        const Cell &c = flow.cells[cell++];
        drawChecker(sheet, {c.x, c.y, c.width, c.height});
        for (int32_t x = 0; x < c.width; ++x) {
            // Maps pixel x to a position from 0 to 1: across 512 pixels, x = 511 gives exactly
            // 1.0.
            const CColor *colour = palette.getColor(entry.key, static_cast<double>(x) / (c.width - 1));
            if (colour != nullptr && colour->ramp() != nullptr)
                sheet.fill({c.x + x, c.y, 1, c.height}, *colour, 255);
        }
        std::printf("gradient %s at %d,%d: %d steps\n", quoted(entry.key).c_str(), c.x, c.y, entry.value);
    }
}

// A brush: a 4 x 4 choice of its stamps enlarged, and a sine stroke drawn with it.
constexpr int32_t kStrokeWidth = 240, kStrokeHeight = 64;

struct BrushView {
    // Distinct sub-pixel positions at quarter steps. The same list serves both axes, so the grid
    // is square.
    std::vector<int32_t> subPositions; // sub-pixel positions shown, along x and along y
    // Screen pixels per stamp pixel.
    int32_t zoom = 1;
    // The side of the square grid of enlarged stamps, including a 2-pixel gap after each stamp.
    int32_t stampsSide = 0;
};

BrushView brushView(const CBrush &brush) {
    BrushView view;
    // 2^b positions, capped at 256 when b exceeds 8.
    const int32_t positions = brush.subPixelBits <= 8 ? 1 << brush.subPixelBits : 256;
    for (int32_t i = 0; i < 4; ++i) {
        // Quarter steps of the position count, with repeats dropped. Example: b = 0 gives {0}, b =
        // 1 gives {0, 1}, b = 2 gives {0, 1, 2, 3}.
        const int32_t p = positions * i / 4;
        if (view.subPositions.empty() || view.subPositions.back() != p)
            view.subPositions.push_back(p);
    }
    const int32_t k = std::max(brush.stampSize, 1);
    // Aims at about 48 screen pixels per stamp side, clamped to 3..12. Example: k = 4 gives 12, k
    // = 8 gives 6, k = 20 gives 3.
    view.zoom = std::clamp(48 / k, 3, 12);
    // Example: four positions with k = 8 and zoom 6 give 4 * (48 + 2) = 200.
    view.stampsSide = static_cast<int32_t>(view.subPositions.size()) * (k * view.zoom + 2);
    return view;
}

void layoutBrushSet(Flow &flow, const CBrushSet &set) {
    for (int32_t i = 0; i < set.getBrushCount(); ++i) {
        const CBrush &brush = *set.getBrush(i);
        char label[64];
        std::snprintf(label, sizeof label, "brush %d size %g k %d", i, brush.size, brush.stampSize);
        const BrushView view = brushView(brush);
        // Leaves room for the stamp grid, a padding and the stroke below it, at least as wide as
        // the stroke.
        flow.place(std::max(view.stampsSide, kStrokeWidth), view.stampsSide + kPadding + kStrokeHeight, label);
    }
}

void drawBrushSet(Sheet &sheet, const Flow &flow, const CBrushSet &set, const SlotColours &colours) {
    // Stamps use slot 1's ramp, while the stroke below uses slot 0.
    const CColor &ink = *colours.slot[1];
    CColor well;
    // A well slightly darker than the background lies behind each stamp and under the stroke.
    makeSolid(well, shifted(sheet.background, -10));
    for (int32_t i = 0; i < set.getBrushCount(); ++i) {
        const CBrush &brush = *set.getBrush(i);
        const Cell &c = flow.cells[static_cast<size_t>(i)];
        const BrushView view = brushView(brush);
        const int32_t k = brush.stampSize;
        const uint8_t *stamps = brush.stamps();
        const int32_t side = k * view.zoom + 2;
        for (size_t sy = 0; sy < view.subPositions.size(); ++sy)
            for (size_t sx = 0; sx < view.subPositions.size(); ++sx) {
                const int32_t left = c.x + static_cast<int32_t>(sx) * side, top = c.y + static_cast<int32_t>(sy) * side;
                // Each stamp's well is side - 2 pixels square, leaving a 2-pixel gap before the
                // next.
                sheet.fill({left, top, side - 2, side - 2}, well);
                if (stamps == nullptr || k <= 0)
                    continue;
                // Picks the stamp for the shown y position (shifted by b bits) plus x position,
                // then skips k * k bytes per stamp. Example: b = 2, y position 1 and x position 2
                // give stamp 6.
                const int64_t index =
                    (static_cast<int64_t>(view.subPositions[sy]) << brush.subPixelBits) + view.subPositions[sx];
                const uint8_t *stamp = stamps + index * k * k;
                for (int32_t y = 0; y < k; ++y)
                    for (int32_t x = 0; x < k; ++x)
                        if (stamp[y * k + x] != 0)
                            sheet.fill({left + x * view.zoom, top + y * view.zoom, view.zoom, view.zoom}, ink, 255,
                                       stamp[y * k + x] / 255.0);
            }
        // Strokes work in a bitmap of their own: their fixed-point positions reach only a few hundred pixels.
        CLinearBitmap stroke;
        if (CError *error = stroke.resize(kStrokeWidth, kStrokeHeight)) {
            logAndRelease(error);
            continue;
        }
        // The stroke's bitmap is filled with the well colour first, so the copy also carries the
        // background.
        stroke.fillRect({0, 0, kStrokeWidth, kStrokeHeight}, &well, 255, 1.0);
        std::vector<CPoint> points;
        // About 113 points from x = 8 to 232, swinging 22 pixels around the middle height with a
        // period of about 140 pixels.
        for (int32_t x = 8; x <= kStrokeWidth - 8; x += 2)
            points.push_back({static_cast<double>(x),
                              kStrokeHeight / 2.0 + (kStrokeHeight / 2.0 - 10.0) * std::sin((x - 8) * 0.045)});
        stroke.drawPolyline(points.data(), static_cast<int32_t>(points.size()), 0, 0, brush,
                            {0, 0, kStrokeWidth, kStrokeHeight}, colours.slot[0], 255, 1.0);
        // The stroke goes below the stamp grid and one padding, inside the height layoutBrushSet
        // reserved.
        const int32_t strokeTop = c.y + view.stampsSide + kPadding;
        // Copies the stroke's rows straight into the sheet at the cell's left edge, 4 bytes per
        // pixel. This fits because the cell was made at least kStrokeWidth wide.
        for (int32_t y = 0; y < kStrokeHeight; ++y)
            std::memcpy(sheet.bitmap.pixels + static_cast<size_t>(strokeTop + y) * sheet.bitmap.stride + c.x * 4,
                        stroke.pixels + static_cast<size_t>(y) * stroke.stride, kStrokeWidth * 4);
        std::printf("brush %d at %d,%d: size %g, b %u, k %d, centre offset %g; stamps x%d at %d,%d, stroke at %d,%d\n",
                    i, c.x, c.y, brush.size, brush.subPixelBits, k, brush.centreOffset, view.zoom, c.x, c.y, c.x,
                    strokeTop);
    }
}

int runSheet(const Options &options) {
    // A build without a PNG writer returns the usage code 2, not the failure code.
    if (!pngAvailable()) {
        std::fprintf(stderr, "ember gfx: sheet is not available in this build (it has no PNG writer)\n");
        return 2;
    }
    Loaded loaded;
    if (CError *error = load(options.names[0], loaded))
        return fail(error);
    // Leftover bytes do not stop a sheet, but a failed read does, because the drawing walks the
    // set's contents.
    if (!loaded.readError.empty()) {
        std::fprintf(stderr, "ember gfx: %s does not read: %s\n", options.names[0].c_str(), loaded.readError.c_str());
        return 1;
    }
    SlotColours colours;
    // A non-zero result is the exit code of a usage error or a failed palette.
    if (int rc = makeSlotColours(options, colours))
        return rc;

    Sheet sheet;
    sheet.background = options.background;
    // Declared in this scope because sheet.font points into it until writePng returns.
    Loaded labelFont;
    if (!options.font.empty()) {
        if (CError *error = load(options.font, labelFont))
            return fail(error);
        if (labelFont.kind != Kind::font || !labelFont.readError.empty()) {
            std::fprintf(stderr, "ember gfx: %s is no readable font\n", options.font.c_str());
            return 1;
        }
        sheet.font = static_cast<const CFont *>(labelFont.set.get());
    }
    // Frame, border and guide get lighter in that order, so the cell structure stays visible on
    // any dark background.
    makeSolid(sheet.labelColour, 0xD8D8D8);
    makeSolid(sheet.frameColour, shifted(sheet.background, 10));
    makeSolid(sheet.borderColour, shifted(sheet.background, 26));
    makeSolid(sheet.guideColour, shifted(sheet.background, 48));

    // The strip above each cell is one line of the label font at the UI scale; without a font
    // cells have no label strip.
    const int32_t labelHeight = sheet.font ? rounded((sheet.font->lineHeight + sheet.font->lineGap) * uiScale) : 0;
    Flow flow(labelHeight);
    // The lambda keeps a reference to sheet, which outlives flow's use of it in the layout pass.
    if (sheet.font != nullptr)
        flow.measure = [&sheet](const std::string &label) { return sheet.textWidth(label); };
    int32_t fontLine = 0, fontBaseline = 0;
    switch (loaded.kind) {
    case Kind::imageSet:
        layoutImageSet(sheet, flow, static_cast<const CImageSet &>(*loaded.set), colours);
        break;
    case Kind::font: {
        const auto &font = static_cast<const CFont &>(*loaded.set);
        // The metrics are given at UI scale 1.0.
        fontLine = std::max(rounded(font.lineHeight * uiScale), 1);
        // Example: line height 16, descent 4 at scale 2 give a 32-pixel line with its baseline 24
        // pixels below the cell's top.
        fontBaseline = rounded((font.lineHeight - font.descent) * uiScale);
        layoutFont(sheet, flow, font, fontLine);
        break;
    }
    case Kind::palette:
        layoutPalette(flow, static_cast<const CPalette &>(*loaded.set));
        break;
    case Kind::brushSet:
        layoutBrushSet(flow, static_cast<const CBrushSet &>(*loaded.set));
        break;
    }
    // Only an image set with no images or a palette or brush set with nothing in it gets here; a
    // font always leaves its sample cell.
    if (flow.cells.empty()) {
        std::fprintf(stderr, "ember gfx: %s holds nothing to draw\n", options.names[0].c_str());
        return 1;
    }
    // The bitmap can be sized only now, after the layout pass has fixed every cell.
    if (CError *error = sheet.bitmap.resize(flow.totalWidth(), flow.totalHeight()))
        return fail(error);
    CColor background;
    makeSolid(background, sheet.background);
    // The background comes first, then the frames over it, then each kind's content inside its
    // cells.
    sheet.fill(sheet.all(), background);
    sheet.drawFrames(flow);
    // Printed before the draw pass, so its per-item lines follow this heading.
    std::printf("sheet %s: %s %s, %d x %d, UI scale %g\n", options.names[1].c_str(), kindName(loaded.kind),
                options.names[0].c_str(), sheet.bitmap.width, sheet.bitmap.height, uiScale);
    switch (loaded.kind) {
    case Kind::imageSet:
        drawImageSet(sheet, flow, static_cast<const CImageSet &>(*loaded.set), colours);
        break;
    case Kind::font:
        drawFont(sheet, flow, static_cast<const CFont &>(*loaded.set), fontBaseline, colours);
        break;
    case Kind::palette:
        drawPalette(sheet, flow, static_cast<const CPalette &>(*loaded.set));
        break;
    case Kind::brushSet:
        drawBrushSet(sheet, flow, static_cast<const CBrushSet &>(*loaded.set), colours);
        break;
    }
    std::string problem;
    // problem carries the writer's reason when the PNG cannot be written.
    if (!writePng(sheet.bitmap, options.names[1].c_str(), problem)) {
        std::fprintf(stderr, "ember gfx: %s: %s\n", options.names[1].c_str(), problem.c_str());
        return 1;
    }
    return 0;
}

int runDemo(const Options &options) {
    // The folder is an output path: made when it does not exist yet.
    const CString folder = ember::fromUtf8(options.names[0]);
    // Fails only when the folder can neither be found nor made; an existing folder is used as it
    // is.
    if (!CSystem::createDirectories(folder)) {
        std::fprintf(stderr, "ember gfx: cannot make the folder '%s'\n", options.names[0].c_str());
        return 1;
    }
    // The demo sets are written into the folder under the names the message below lists.
    if (CError *error = writeGfxDemo(folder))
        return fail(error);
    std::printf("wrote demo.is, demo.fnt, demo.pal and demo.bs into %s\n", options.names[0].c_str());
    return 0;
}

} // namespace

int runGfx(int argc, char **argv) {
    // Indexed in parallel with kOperations: runInfo, runCheck, runSheet and runDemo in that order.
    int (*const runs[])(const Options &) = {runInfo, runCheck, runSheet, runDemo};
    // argv[1] names the operation; with fewer than two arguments the loop does not run and falls
    // through to the usage error.
    for (size_t i = 0; argc >= 2 && i < std::size(kOperations); ++i) {
        if (std::strcmp(argv[1], kOperations[i]) != 0)
            continue;
        COptionParser parsed = gfxOptions(kOperations[i]);
        // The parser sees only what follows the operation name, and its exit code covers usage
        // errors and help.
        if (!parsed.parse(argc - 2, argv + 2))
            return parsed.exitCode();
        Options options;
        // Option parsing also sets the UI scale, which has to be in place before any set is read.
        if (int rc = readOptions(parsed, options))
            return rc;
        // The resource index is built only after the arguments are accepted and before any handler
        // loads a name.
        CResourceReader::buildIndex();
        return runs[i](options);
    }
    // Builds the parsers of all four operations so the error can show each one's usage.
    const COptionParser info = gfxOptions("info"), check = gfxOptions("check"), sheet = gfxOptions("sheet"),
                        demo = gfxOptions("demo");
    return COptionParser::operationError("ember gfx", argc < 2 ? "missing operation" : "unknown operation",
                                         {&info, &check, &sheet, &demo});
}

} // namespace ember
