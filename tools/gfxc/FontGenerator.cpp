// ".font" sources: one face of the editor's text, rendered from an outline font file at each UI scale.
//
//     face /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf
//     pixel-size 15.5          # em size in pixels at scale 1.0
//     metrics 14 3 3           # lineHeight lineGap descent, pixels at scale 1.0
//
// Every face carries the same character repertoire (kCodes). Glyphs are hinted for the screen (light,
// vertical-only hinting, whole-pixel advances) and rendered as 8-bit coverage once per scale at the pixel size
// times the scale, never scaled from another scale's bitmap. A capital H stands lineHeight - descent + 1 rows
// high at scale 1.0; the source's pixel size must give that, which the tool checks, and every digit must have
// one advance per scale so that readouts do not jitter (where hinting breaks this the digits are widened to the
// widest, centred).
#include "Canvas.h"
#include "Generator.h"

#include "Other/CFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace gfxc {

namespace {

// The character codes of every face: printable ASCII, the Latin-1 letters and signs the editor's texts use,
// a few Latin Extended letters and typographic signs, the Greek letters of units and formulas, and the
// increment sign.
constexpr int32_t kCodes[] = {
    32,  33,  34,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,  48,  49,  50,  51,  52,
    53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,  70,  71,  72,  73,
    74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90,  91,  92,  93,  94,
    95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115,
    116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 161, 170, 181, 183, 186, 191, 192, 193, 194, 195,
    196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 216, 217,
    218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238,
    239, 240, 241, 242, 243, 244, 245, 246, 248, 249, 250, 251, 252, 253, 254, 255, 305, 321, 322, 338, 339,
    352, 353, 376, 381, 382, 402, 731, 915, 920, 931, 934, 937, 945, 948, 949, 956, 960, 963, 964, 966, 8710,
};
static_assert(std::size(kCodes) == 189);

// A sane range for the em size of screen text.
constexpr double kMinPixelSize = 4.0, kMaxPixelSize = 200.0;

// One rendered glyph: its coverage block (trimmed to the painted pixels), where that block lies relative to
// the pen on the baseline, and the advance.
struct Glyph {
    int32_t code = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t advance = 0;
    std::vector<uint8_t> coverage;
};

// The library and face, released in every case.
class FaceHandle {
public:
    ~FaceHandle() {
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

std::string codeName(int32_t code) { return "U+" + std::to_string(code); }

// Renders the glyph of code at the size already set, trimming rows and columns without coverage. A glyph
// without any (the space) has an empty block and keeps only its advance.
FT_Error renderGlyph(FT_Face face, int32_t code, Glyph &glyph) {
    glyph = Glyph();
    glyph.code = code;
    if (FT_Error error =
            FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_TARGET_LIGHT | FT_LOAD_RENDER | FT_LOAD_NO_BITMAP))
        return error;
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    const FT_Bitmap &bitmap = slot->bitmap;
    const auto rows = static_cast<int32_t>(bitmap.rows), columns = static_cast<int32_t>(bitmap.width);
    auto at = [&](int32_t x, int32_t y) -> uint8_t {
        // A negative pitch stores the rows bottom first.
        const int32_t row = bitmap.pitch >= 0 ? y : rows - 1 - y;
        return bitmap.buffer[static_cast<size_t>(row) * std::abs(bitmap.pitch) + x];
    };
    int32_t left = columns, right = -1, top = rows, bottom = -1;
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            if (at(x, y) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return 0;
    glyph.width = right - left + 1;
    glyph.height = bottom - top + 1;
    glyph.offsetX = slot->bitmap_left + left;
    glyph.offsetY = -slot->bitmap_top + top;
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    for (int32_t y = 0; y < glyph.height; ++y)
        for (int32_t x = 0; x < glyph.width; ++x)
            glyph.coverage[static_cast<size_t>(y) * glyph.width + x] = at(left + x, top + y);
    return 0;
}

// Gives every digit the advance of the widest one, its pixels centred in the added space.
void equaliseDigits(std::vector<Glyph> &glyphs) {
    int32_t widest = 0;
    for (const Glyph &glyph : glyphs)
        if (glyph.code >= '0' && glyph.code <= '9')
            widest = std::max(widest, glyph.advance);
    for (Glyph &glyph : glyphs)
        if (glyph.code >= '0' && glyph.code <= '9') {
            glyph.offsetX += (widest - glyph.advance) / 2;
            glyph.advance = widest;
        }
}

// The glyph as a 1-channel layer variant: alpha is the coverage.
void addVariant(tarn::CImageLayer &layer, double scale, const Glyph &glyph) {
    std::vector<uint8_t> pixels(glyph.coverage.size() * 4, 0);
    for (size_t i = 0; i < glyph.coverage.size(); ++i)
        pixels[i * 4 + 3] = glyph.coverage[i];
    tarn::CImageLayer::encode(layer, scale, 0, pixels.data(), glyph.width, glyph.height, 32, glyph.offsetX,
                              glyph.offsetY, 0, 0, glyph.advance, 1, true);
}

tarn::CError *readLines(const ember::SourceText &source, std::string &facePath, double &pixelSize,
                        int32_t (&metrics)[3]) {
    for (const ember::SourceLine &line : source.lines()) {
        const std::string &key = line.words[0];
        if (key != "face" && key != "pixel-size" && key != "metrics")
            return source.error(&line, "unknown line '" + key + "'");
    }
    const ember::SourceLine *face = source.find("face");
    const ember::SourceLine *size = source.find("pixel-size");
    const ember::SourceLine *lineMetrics = source.find("metrics");
    if (face == nullptr || size == nullptr || lineMetrics == nullptr)
        return source.error(nullptr, "a font source has the lines 'face FILE', 'pixel-size PIXELS' and 'metrics "
                                     "LINE-HEIGHT LINE-GAP DESCENT'");
    if (tarn::CError *error = source.expectWords(*face, 2, 2))
        return error;
    facePath = face->words[1];
    if (tarn::CError *error = source.expectWords(*size, 2, 2))
        return error;
    if (tarn::CError *error = source.number(*size, 1, pixelSize))
        return error;
    if (!(pixelSize >= kMinPixelSize && pixelSize <= kMaxPixelSize))
        return source.error(size, "the pixel size lies between 4 and 200");
    if (tarn::CError *error = source.expectWords(*lineMetrics, 4, 4))
        return error;
    for (size_t i = 0; i < 3; ++i) {
        if (tarn::CError *error = source.integer(*lineMetrics, i + 1, metrics[i]))
            return error;
        if (metrics[i] < 0 || metrics[i] > 1000)
            return source.error(lineMetrics, "metrics lie between 0 and 1000 pixels");
    }
    if (metrics[2] >= metrics[0])
        return source.error(lineMetrics, "the descent is a part of the line height");
    return nullptr;
}

tarn::CError *generateFont(const ember::SourceText &source, tarn::COutputStream &out) {
    std::string facePath;
    double pixelSize = 0;
    int32_t metrics[3] = {};
    if (tarn::CError *error = readLines(source, facePath, pixelSize, metrics))
        return error;
    const ember::SourceLine *faceLine = source.find("face");
    const ember::SourceLine *sizeLine = source.find("pixel-size");

    FaceHandle handle;
    if (FT_Init_FreeType(&handle.library) != 0)
        return source.error(nullptr, "the font library cannot start");
    if (FT_Error error = FT_New_Face(handle.library, facePath.c_str(), 0, &handle.face))
        return source.error(faceLine, facePath + ": not a readable font file (error " + std::to_string(error) + ")");
    FT_Face face = handle.face;
    // Every face carries the whole repertoire: no code may fall back to another font.
    for (int32_t code : kCodes)
        if (FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) == 0)
            return source.error(faceLine, facePath + " has no glyph for " + codeName(code));

    tarn::CFont font;
    std::vector<tarn::CImageLayer *> layers;
    for (int32_t code : kCodes)
        layers.push_back(newImage(font, code)->layers.appendNew());
    for (double scale : kScales) {
        const auto charSize = static_cast<FT_F26Dot6>(std::lround(pixelSize * scale * 64));
        if (FT_Error error = FT_Set_Char_Size(face, 0, charSize, 72, 72))
            return source.error(sizeLine, "the face cannot be set to this size (error " + std::to_string(error) + ")");
        std::vector<Glyph> glyphs(std::size(kCodes));
        for (size_t i = 0; i < std::size(kCodes); ++i)
            if (FT_Error error = renderGlyph(face, kCodes[i], glyphs[i]))
                return source.error(faceLine,
                                    "cannot render " + codeName(kCodes[i]) + " (error " + std::to_string(error) + ")");
        if (scale == 1.0) {
            const Glyph &capital =
                *std::find_if(glyphs.begin(), glyphs.end(), [](const Glyph &glyph) { return glyph.code == 'H'; });
            const int32_t wanted = metrics[0] - metrics[2] + 1;
            if (capital.height != wanted || capital.offsetY + capital.height != 0)
                return source.error(sizeLine, "at this size a capital H stands " + std::to_string(capital.height) +
                                                  " rows high on the baseline; the metrics want " +
                                                  std::to_string(wanted));
        }
        equaliseDigits(glyphs);
        for (size_t i = 0; i < glyphs.size(); ++i)
            addVariant(*layers[i], scale, glyphs[i]);
    }
    font.lineHeight = metrics[0];
    font.lineGap = metrics[1];
    font.descent = metrics[2];
    return font.write(out);
}

const GeneratorRegistration registration(".font", generateFont);

} // namespace

} // namespace gfxc
