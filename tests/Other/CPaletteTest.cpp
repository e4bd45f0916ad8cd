// Palettes: reading and writing the palette format, colours referred to in place or owned, and the look-up
// of colours by name and gradient position.
#include "Other/CPalette.h"

#include "Core/CDataSet.h"
#include "Core/CMemoryReader.h"
#include "Core/CMemoryWriteBuffer.h"
#include "Support/DebugLogCapture.h"
#include "Support/GraphicDataBytes.h"
#include "Support/ScratchFolder.h"
#include "Support/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace tarn::test {
namespace {

using Lines = std::vector<std::string>;

class PaletteTest : public ::testing::Test {
protected:
    // Reads bytes from memory; the bytes must outlive the palette, whose colours may point into them.
    static void readFromMemory(CPalette &palette, const DataBytes &bytes) {
        CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(entries(palette.read(reader)), Lines{});
        // No bytes left shows that the read consumed every record, not just a prefix.
        ASSERT_EQ(reader.bytesLeft(), 0);
    }

    // The name under which the palette holds a colour, "<default>" for the default colour, "<none>" for null.
    static std::string nameOf(const CPalette &palette, const CColor *color) {
        if (color == nullptr)
            return "<none>";
        // The search is by pointer, so a copy with equal contents counts as foreign.
        for (const auto &entry : palette.getColors())
            if (entry.value == color)
                return text(entry.key);
        // Named colours are searched before the default, so if the default were the same object as
        // a named colour, the name would be returned.
        return color == palette.getDefaultColor() ? "<default>" : "<foreign>";
    }

    static bool sameRamp(const CColor &color, const std::vector<uint8_t> &ramp) {
        // Compares the whole 768-byte ramp; a colour without a ramp never matches.
        return color.ramp() != nullptr && std::memcmp(color.ramp(), ramp.data(), 768) == 0;
    }
};

// Alarm (32 steps) and LevelMeterZoneGradient (64 steps) with their colours, "Default" and a few others.
DataBytes gradientPalette() {
    std::vector<ColorRecord> colors = {{"Default", 1.0, 200}, {"Panel", 0.5, 201}};
    for (const ColorRecord &c : gradientColors("Alarm", 32, 0))
        colors.push_back(c);
    for (const ColorRecord &c : gradientColors("LevelMeterZoneGradient", 64, 100))
        colors.push_back(c);
    // The Huge gradient is given no step colours, and its count of 0x80000000 tests the most
    // negative signed value.
    return paletteBytes(colors, {{"Alarm", 32}, {"LevelMeterZoneGradient", 64}, {"Huge", 0x80000000u}});
}

TEST_F(PaletteTest, GradientPositionsPickTheRoundedStepOrNone) {
    const DataBytes bytes = gradientPalette();
    CPalette palette;
    readFromMemory(palette, bytes);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        double position;
        const char *expected;
        const char *logged; // the not-found line, or null for none
    };
    // The step is position times (steps - 1), rounded half up. Alarm at 1.02 gives 31.62 and
    // rounds to 32, one past the last step. Huge at 0.25 gives (-2^31 - 1) × 0.25 = -536870912.25,
    // which rounds to -536870912. At 7e7, Alarm gives 2.17e9, beyond any 32-bit integer, so no
    // step name is formed.
    const Case cases[] = {
        {"Alarm", 0.0, "Alarm|0", nullptr},
        {"Alarm", 0.5, "Alarm|16", nullptr}, // 15.5 rounds up
        {"Alarm", 1.0, "Alarm|31", nullptr},
        {"Alarm", 1.02, "<default>", "Color not found: 'Alarm|32'"},
        {"Alarm", -0.01, "Alarm|0", nullptr}, // -0.31 rounds to 0
        {"Alarm", -0.02, "<default>", "Color not found: 'Alarm|-1'"},
        {"LevelMeterZoneGradient", 0.5, "LevelMeterZoneGradient|32", nullptr}, // 31.5 rounds up
        // Steps that no 32-bit integer holds name no colour at all.
        {"Alarm", nan, "<default>", "Color not found: 'Alarm'"},
        {"Alarm", infinity, "<default>", "Color not found: 'Alarm'"},
        {"Alarm", -1e300, "<default>", "Color not found: 'Alarm'"},
        {"Alarm", 7e7, "<default>", "Color not found: 'Alarm'"},
        // A step count of -2^31: N - 1 is taken without integer overflow.
        {"Huge", 1.0, "<default>", "Color not found: 'Huge'"},
        {"Huge", 0.25, "<default>", "Color not found: 'Huge|-536870912'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.position));
        DebugLogCapture log;
        // Each lookup gets a fresh log capture, so only its own not-found line, or none, is seen.
        EXPECT_EQ(nameOf(palette, palette.getColor(c.name, c.position)), c.expected);
        EXPECT_EQ(log.lines(), c.logged ? Lines{c.logged} : Lines{});
    }
}

TEST_F(PaletteTest, AColourNameWinsOverAGradientOfTheSameName) {
    std::vector<ColorRecord> colors = {{"Default", 1.0, 1}, {"Both", 0.25, 2}};
    // The gradient Both also gets step colours, yet every position returns the plain colour, so
    // the name lookup comes before any step.
    for (const ColorRecord &c : gradientColors("Both", 4, 10))
        colors.push_back(c);
    const DataBytes bytes = paletteBytes(colors, {{"Both", 4}});
    CPalette palette;
    readFromMemory(palette, bytes);
    for (double position : {0.0, 0.5, 1.0})
        EXPECT_EQ(nameOf(palette, palette.getColor("Both", position)), "Both");
}

TEST_F(PaletteTest, UnknownNamesAreLoggedAndAnsweredWithACopyOfDefault) {
    const DataBytes bytes = paletteBytes({{"Alpha", 0.5, 1}, {"Default", 0.75, 2}}, {});
    CPalette palette;
    {
        DebugLogCapture log;
        readFromMemory(palette, bytes);
        // Reading a palette that contains Default logs nothing.
        EXPECT_EQ(log.lines(), Lines{});
    }
    const CColor *fallback = palette.getDefaultColor();
    ASSERT_NE(fallback, nullptr);
    // The fallback matches Default's opacity and ramp but is a separate object, which nameOf would
    // report as "<default>".
    EXPECT_EQ(fallback->opacity, 0.75);
    EXPECT_TRUE(sameRamp(*fallback, seededRamp(2)));

    DebugLogCapture log;
    EXPECT_EQ(palette.getColor("Missing", 0.0), fallback);
    EXPECT_EQ(palette.getColor("", 0.0), fallback);
    // Both unknown names, the empty one included, return the same fallback pointer and log one
    // line each, in call order.
    EXPECT_EQ(log.lines(), (Lines{"Color not found: 'Missing'", "Color not found: ''"}));
}

TEST_F(PaletteTest, APaletteWithoutDefaultGetsOpaqueGreyShades) {
    const DataBytes bytes = paletteBytes({{"Alpha", 0.5, 1}}, {});
    CPalette palette;
    DebugLogCapture log;
    readFromMemory(palette, bytes);
    // Without a Default record, the read itself logs the miss.
    EXPECT_EQ(log.lines(), Lines{"Color not found: 'Default'"});

    const CColor *fallback = palette.getDefaultColor();
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->opacity, 1.0);
    ASSERT_NE(fallback->ramp(), nullptr);
    // The fallback ramp maps each shade to the same value in all three channels.
    for (int32_t shade : {0, 1, 128, 255}) {
        EXPECT_EQ(fallback->red(shade), shade);
        EXPECT_EQ(fallback->green(shade), shade);
        EXPECT_EQ(fallback->blue(shade), shade);
    }
    EXPECT_EQ(palette.getColor("Beta", 0.0), fallback);
}

TEST_F(PaletteTest, OtherVersionsReadNothingAndLeaveNoDefault) {
    DataBytes bytes;
    // A version word of 2 followed by a full palette, which the read must leave in the reader.
    put32(bytes, 2);
    // Whatever follows another version is not read.
    const DataBytes rest = paletteBytes({{"Default", 1.0, 1}}, {{"Alarm", 32}});
    bytes.insert(bytes.end(), rest.begin(), rest.end());

    CPalette palette;
    CMemoryReader reader(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(entries(palette.read(reader)), Lines{});
    // bytesLeft equals the size of the rest, so the read stopped right after the version.
    EXPECT_EQ(reader.bytesLeft(), static_cast<int64_t>(rest.size()));
    EXPECT_TRUE(palette.getColors().isEmpty());
    EXPECT_TRUE(palette.getGradients().isEmpty());
    EXPECT_EQ(palette.getDefaultColor(), nullptr);
    DebugLogCapture log;
    // With no default colour a miss returns null, but it is still logged.
    EXPECT_EQ(palette.getColor("Default", 0.0), nullptr);
    EXPECT_EQ(log.lines(), Lines{"Color not found: 'Default'"});
}

TEST_F(PaletteTest, LaterRecordsOfTheSameNameWin) {
    const DataBytes bytes =
        paletteBytes({{"Default", 1.0, 1}, {"Twice", 0.1, 2}, {"Twice", 0.9, 3}}, {{"G", 3}, {"G", 5}});
    CPalette palette;
    readFromMemory(palette, bytes);
    ASSERT_EQ(palette.getColors().count(), 2);
    const CColor *twice = palette.getColor("Twice", 0.0);
    EXPECT_EQ(twice->opacity, 0.9);
    EXPECT_TRUE(sameRamp(*twice, seededRamp(3)));
    ASSERT_NE(palette.getGradients().find("G"), nullptr);
    EXPECT_EQ(palette.getGradients().find("G")->value, 5);
}

TEST_F(PaletteTest, ColoursFromAFileOwnTheirRampsAndFromMemoryReferToThem) {
    const DataBytes bytes = gradientPalette();
    ScratchFolder folder;
    const std::string path = (folder / "Scheme.pal").string();
    // The same bytes go to a file, so a file load can be compared with the memory read.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    CPalette fromFile;
    ASSERT_EQ(entries(fromFile.load(path.c_str())), Lines{});
    CPalette fromMemory;
    readFromMemory(fromMemory, bytes);

    const uint8_t *begin = bytes.data();
    const uint8_t *end = bytes.data() + bytes.size();
    ASSERT_EQ(fromFile.getColors().count(), fromMemory.getColors().count());
    for (const auto &entry : fromMemory.getColors()) {
        SCOPED_TRACE(text(entry.key));
        const CColor *inPlace = entry.value;
        // A memory read points each ramp into the source bytes and owns none; the bounds check
        // keeps all 768 bytes inside them.
        EXPECT_EQ(inPlace->ownedRamp(), nullptr);
        EXPECT_TRUE(inPlace->resourceRamp() >= begin && inPlace->resourceRamp() + 768 <= end);

        const CColor *owning = fromFile.getColor(entry.key, 0.0);
        // A file read owns each ramp and keeps no resource pointer.
        EXPECT_NE(owning->ownedRamp(), nullptr);
        EXPECT_EQ(owning->resourceRamp(), nullptr);

        EXPECT_EQ(owning->opacity, inPlace->opacity);
        EXPECT_EQ(std::memcmp(owning->ramp(), inPlace->ramp(), 768), 0);
    }
    // From memory the default shares Default's ramp in place; from a file it holds its own ramp
    // with equal bytes.
    EXPECT_EQ(fromMemory.getDefaultColor()->ramp(), fromMemory.getColor("Default", 0.0)->ramp());
    EXPECT_NE(fromFile.getDefaultColor()->ramp(), fromFile.getColor("Default", 0.0)->ramp());
    EXPECT_EQ(std::memcmp(fromFile.getDefaultColor()->ramp(), fromMemory.getDefaultColor()->ramp(), 768), 0);
}

TEST_F(PaletteTest, WritingReproducesWhatWasRead) {
    // Records already in ascending order of character codes, as the writer stores them.
    const DataBytes sorted =
        paletteBytes({{"Alarm|0", 0.25, 5}, {"Alarm|1", 1.0, 6}, {"Default", 1.0, 7}, {"a", 0.0, 8}},
                     {{"Alarm", 2}, {"Negative", 0xFFFFFFFFu}});
    CPalette palette;
    readFromMemory(palette, sorted);
    const DataBytes first = written(palette);
    EXPECT_EQ(first, sorted);

    CPalette again;
    readFromMemory(again, first);
    EXPECT_EQ(written(again), first);

    // Records out of order come back sorted, and stay so.
    const DataBytes shuffled = paletteBytes({{"b", 0.5, 1}, {"Default", 1.0, 2}, {"B", 0.5, 3}}, {{"z", 1}, {"Z", 2}});
    CPalette unsorted;
    readFromMemory(unsorted, shuffled);
    EXPECT_EQ(written(unsorted),
              paletteBytes({{"B", 0.5, 3}, {"Default", 1.0, 2}, {"b", 0.5, 1}}, {{"Z", 2}, {"z", 1}}));
}

TEST_F(PaletteTest, AnEmptyPaletteWritesNoRecords) {
    CPalette palette;
    DataBytes expected;
    // An empty palette writes version 1 followed by two zero counts.
    put32(expected, 1);
    put32(expected, 0);
    put32(expected, 0);
    EXPECT_EQ(written(palette), expected);
    EXPECT_EQ(palette.getTypeTag(), 0x65746C70u);
    // The static kTypeTag compares equal to "plte" in host byte order.
    EXPECT_EQ(std::memcmp(&CPalette::kTypeTag, "plte", 4), 0);
}

TEST_F(PaletteTest, ALongNameIsCutInTheLogLine) {
    const DataBytes bytes = paletteBytes({{"Default", 1.0, 1}}, {});
    CPalette palette;
    readFromMemory(palette, bytes);
    // 3000 characters exceed the log limit, so the line is cut to exactly kDebugLogTextLimit
    // characters and keeps its start.
    const std::string name(3000, 'n');
    DebugLogCapture log;
    EXPECT_EQ(palette.getColor(name.c_str(), 0.0), palette.getDefaultColor());
    ASSERT_EQ(log.lines().size(), 1u);
    const std::string &line = log.lines()[0];
    EXPECT_EQ(line.size(), static_cast<size_t>(kDebugLogTextLimit));
    EXPECT_EQ(line.rfind("Color not found: 'nnnn", 0), 0u);
}

TEST_F(PaletteTest, ANameWithCharactersAbove255IsLoggedNarrowed) {
    const DataBytes bytes = paletteBytes({{"Default", 1.0, 1}}, {});
    CPalette palette;
    readFromMemory(palette, bytes);
    CString name(u"A\u0142B");
    DebugLogCapture log;
    EXPECT_EQ(palette.getColor(name, 0.0), palette.getDefaultColor());
    // The character above 255 keeps only its low byte, 0x42, which is 'B'.
    EXPECT_EQ(log.lines(), Lines{"Color not found: 'ABB'"});
}

} // namespace
} // namespace tarn::test
