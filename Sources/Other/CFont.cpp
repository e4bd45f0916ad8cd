/*
 * Reads and writes a font's stream form: a version word, then the glyph images through the
 * image-set base, then line height, line gap and descent as 32-bit words. Each failing field gets
 * its own location, so an error names the field. The write order must match the read order, which
 * fills fields as they arrive.
 */
#include "Other/CFont.h"

#include "Core/CInputStream.h"
#include "Core/COutputStream.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Other/CFont";

// The locations that the font's errors carry, one per field of the file.
constexpr int32_t kReadVersionLine = 12;
constexpr int32_t kReadGlyphsLine = 16;
constexpr int32_t kReadLineHeightLine = 18;
constexpr int32_t kReadLineGapLine = 19;
constexpr int32_t kReadDescentLine = 20;
constexpr int32_t kWriteVersionLine = 30;
constexpr int32_t kWriteGlyphsLine = 32;
constexpr int32_t kWriteLineHeightLine = 34;
constexpr int32_t kWriteLineGapLine = 35;
constexpr int32_t kWriteDescentLine = 36;

// Reads one metric, stored as soon as it arrives.
CError *readMetric(CInputStream &stream, int32_t &metric, int32_t line) {
    uint32_t value;
    if (CError *error = stream.readUInt32(value))
        return withLocation(error, kUnit, line);
    // Stored signed: a word of 0xFFFFFFFF reads as -1, and write's cast turns it back into the
    // same four bytes.
    metric = static_cast<int32_t>(value);
    return nullptr;
}

} // namespace

uint32_t CFont::getTypeTag() const { return kTypeTag; }

CError *CFont::read(CInputStream &stream) {
    uint32_t version;
    if (CError *error = stream.readUInt32(version))
        return withLocation(error, kUnit, kReadVersionLine);
    // Any version other than 1 counts as success and leaves the glyphs and metrics as they were.
    if (version != 1)
        return nullptr;
    if (CError *error = CImageSet::read(stream))
        return withLocation(error, kUnit, kReadGlyphsLine);
    if (CError *error = readMetric(stream, lineHeight, kReadLineHeightLine))
        return error;
    if (CError *error = readMetric(stream, lineGap, kReadLineGapLine))
        return error;
    // The helper has already added the location, so the error passes through unchanged.
    return readMetric(stream, descent, kReadDescentLine);
}

CError *CFont::write(COutputStream &stream) const {
    if (CError *error = stream.writeUInt32(1))
        return withLocation(error, kUnit, kWriteVersionLine);
    if (CError *error = CImageSet::write(stream))
        return withLocation(error, kUnit, kWriteGlyphsLine);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(lineHeight)))
        return withLocation(error, kUnit, kWriteLineHeightLine);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(lineGap)))
        return withLocation(error, kUnit, kWriteLineGapLine);
    if (CError *error = stream.writeUInt32(static_cast<uint32_t>(descent)))
        return withLocation(error, kUnit, kWriteDescentLine);
    return nullptr;
}

const CImage *CFont::glyph(int32_t code) const {
    if (code < 32)
        return nullptr;
    const CImage *image = imageAt(code);
    // A null image or one without layers also counts as no glyph.
    return image != nullptr && !image->layers.isEmpty() ? image : nullptr;
}

} // namespace tarn
