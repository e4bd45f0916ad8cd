// The registry objects of the graphic data: "palette", "brushset", "imageset" and "font" load their data sets
// by "file", keep the old set when a load fails, and the range look-up finds images by set path and name.
#include "Support/ObjectTreeFixture.h"
#include "Other/CImage.h"
#include "Support/DebugLogCapture.h"
#include "Support/GraphicDataBytes.h"
#include "Support/ImageSetBytes.h"
#include "Support/ScratchFolder.h"
#include "UI/Resources/CBrushSetObject.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Resources/CPaletteObject.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarn::test {
namespace {

class ResourceObjects : public ObjectTree {
protected:
    std::string write(const char *name, const std::vector<uint8_t> &bytes) {
        const std::string path = (scratch / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // An object under parent made as the loader makes it, with its attributes set before initialisation.
    CObject *make(CObject *parent, const char *type, const char *name,
                  std::vector<std::pair<std::string, std::string>> attrs, CError **error) {
        CObject *object = add(parent, type, name);
        *error = object->init();
        for (auto &[key, value] : attrs)
            if (!*error)
                *error = object->setAttr(key.c_str(), value.c_str(), false);
        if (!*error)
            *error = object->initAttrs();
        if (!*error)
            *error = object->initChilds();
        return object;
    }

    static std::vector<uint8_t> oneImage(uint32_t index) {
        VariantBytes v;
        v.pixels = codedBlock({{0x0A, 0x10}}); // one opaque pixel of ramp index 16
        return imageRecord(index, {layerRecord(0, 2, {v})});
    }

    ScratchFolder scratch;
};

TEST_F(ResourceObjects, DataSetObjectsLoadByFileAndKeepTheirSetWhenALoadFails) {
    const std::string palette = write("a.pal", paletteBytes({{"Default", 1.0, 3}, {"Knob", 0.5, 4}}, {}));
    CError *error = nullptr;
    auto *object = dynamic_cast<CPaletteObject *>(make(shared, "palette", "Military", {{"file", palette}}, &error));
    ASSERT_EQ(errorMessage(error), "");
    ASSERT_NE(object, nullptr);
    CPalette *loaded = object->getPalette();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getColor("Knob", 0)->opacity, 0.5);

    // An empty name changes nothing; a name that is neither embedded nor a file fails with the open error
    // and every level's location, and the loaded set stays.
    EXPECT_EQ(errorMessage(object->setAttr("file", "", true)), "");
    EXPECT_EQ(object->getPalette(), loaded);
    const std::vector<std::string> entries = errorEntries(object->setAttr("file", "no/such.pal", true));
    ASSERT_GE(entries.size(), 4u);
    EXPECT_NE(entries[0].find("Unable to open file 'no/such.pal' for reading"), std::string::npos) << entries[0];
    const std::string fullName = str(object->getFullName());
    auto has = [&](const std::string &entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    };
    EXPECT_TRUE(has("Sources/Core/CDataSet( 14 )"));
    EXPECT_TRUE(has("Sources/UI/Resources/CPaletteObject( 22 ) // " + fullName));
    EXPECT_TRUE(has("Sources/UI/Controls/../Resources/CPaletteObject( 36 )"));
    EXPECT_EQ(object->getPalette(), loaded);

    // A set that reads in part is dropped whole; the brush set and image set objects behave alike.
    std::vector<uint8_t> cut = brushSetBytes(sampleBrushes());
    cut.resize(cut.size() - 3);
    auto *brushes = dynamic_cast<CBrushSetObject *>(make(shared, "brushset", "bs", {}, &error));
    ASSERT_EQ(errorMessage(error), "");
    EXPECT_EQ(brushes->getBrushSet(), nullptr);
    const std::vector<std::string> cutEntries =
        errorEntries(brushes->setAttr("file", write("cut.bs", cut).c_str(), true));
    EXPECT_NE(std::find(cutEntries.begin(), cutEntries.end(), "Sources/Core/CDataSet( 16 )"), cutEntries.end());
    EXPECT_EQ(brushes->getBrushSet(), nullptr);
    EXPECT_EQ(errorMessage(brushes->setAttr("file", write("b.bs", brushSetBytes(sampleBrushes())).c_str(), true)), "");
    EXPECT_NE(brushes->getBrushSet(), nullptr);

    // A data set of another version loads and stays empty.
    auto *images = dynamic_cast<CImageSetObject *>(make(shared, "imageset", "is2", {}, &error));
    EXPECT_EQ(errorMessage(images->setAttr("file", write("v2.is", {2, 0, 0, 0}).c_str(), true)), "");
    ASSERT_NE(images->getImageSet(), nullptr);
    EXPECT_EQ(images->getImageSet()->images.count(), 0);
}

TEST_F(ResourceObjects, FontObjectsFillTheirFiveFacesFromTheirStyleChildren) {
    const std::vector<uint8_t> glyphs = imageSetStream({}, {oneImage(65)});
    const std::string regular = write("r.fnt", fontStream(glyphs, 14, 3, 3));
    const std::string bold = write("b.fnt", fontStream(glyphs, 15, 3, 3));
    const std::string small = write("s.fnt", fontStream(glyphs, 10, 3, 3));

    // Faces are children of the font object; one without is-font-style is passed over.
    CObject *font = add(shared, "font", "base");
    auto face = [&](const char *name, const std::string &file, const char *isStyle) {
        CObject *child = add(font, "core:object", name);
        EXPECT_EQ(errorMessage(child->setAttr("is-font-style", isStyle, false)), "");
        EXPECT_EQ(errorMessage(child->setAttr("file", file.c_str(), false)), "");
    };
    face("bold", bold, "true");
    face("regular", regular, "true");
    face("superscript", small, "true");
    face("italic", "no/such.fnt", "false");
    ASSERT_EQ(errorMessage(font->initChilds()), "");
    auto *object = dynamic_cast<CFontObject *>(font);
    ASSERT_EQ(object->getFaceCount(), 5);
    ASSERT_NE(object->getFace(0), nullptr);
    EXPECT_EQ(object->getFace(0)->lineHeight, 15);
    EXPECT_EQ(object->getFace(1), nullptr);
    EXPECT_EQ(object->getFace(2), nullptr);
    EXPECT_EQ(object->getFace(3)->lineHeight, 14);
    EXPECT_EQ(object->getFace(4)->lineHeight, 10);
    EXPECT_NE(object->getFace(3)->glyph(65), nullptr);

    // An unknown style and a face that does not read fail with their messages and locations.
    CObject *odd = add(shared, "font", "odd");
    add(odd, "core:object", "oblique")->setAttr("is-font-style", "true", false);
    std::vector<std::string> entries = errorEntries(odd->initChilds());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], "Unknown font style 'oblique'.");
    EXPECT_EQ(entries[1], "Sources/UI/Resources/CFontObject( 55 ) // " + str(odd->getFullName()));

    CObject *missing = add(shared, "font", "missing");
    CObject *child = add(missing, "core:object", "regular");
    child->setAttr("is-font-style", "true", false);
    child->setAttr("file", "no/such.fnt", false);
    entries = errorEntries(missing->initChilds());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back(), "Sources/UI/Resources/CFontObject( 61 ) // " + str(missing->getFullName()));
}

TEST_F(ResourceObjects, RangesFindTheirFirstImageAndMissingOnesFallBackAsAsked) {
    // Like the button set: no image 0, the unnamed range 1..8, "DynListArrow" at 70.
    const std::string path = write(
        "button.is", imageSetStream({{"", 1, 8}, {"DynListArrow", 70, 70}}, {oneImage(1), oneImage(2), oneImage(70)}));
    CObject *is = add(shared, "core:object", "is");
    CError *error = nullptr;
    auto *button = dynamic_cast<CImageSetObject *>(make(is, "imageset", "button", {{"file", path}}, &error));
    ASSERT_EQ(errorMessage(error), "");
    CImageSet *set = button->getImageSet();
    ASSERT_NE(set, nullptr);

    DebugLogCapture capture;
    EXPECT_EQ(findImageSetRange("is.button", "DynListArrow", false), set->imageAt(70));
    EXPECT_EQ(findImageSetRange("is.button", "", false), set->imageAt(1));
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(findImageSetRange("is.button", "Nope", true), nullptr); // image 0 is empty
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Range not found <Nope>"}));
    EXPECT_EQ(findImageSetRange("is", "DynListArrow", true), nullptr); // not an image set: no log line
    EXPECT_EQ(findImageSetRange("is.none", "", true), nullptr);
    EXPECT_EQ(capture.lines().size(), 1u);

    // With an image 0, a missing range answers it (and a range beyond the images falls back when asked).
    const std::string withZero = write("zero.is", imageSetStream({{"Far", 900, 900}}, {oneImage(0), oneImage(3)}));
    auto *zero = dynamic_cast<CImageSetObject *>(make(is, "imageset", "zero", {{"file", withZero}}, &error));
    ASSERT_EQ(errorMessage(error), "");
    EXPECT_EQ(findImageSetRange("is.zero", "Missing", false), zero->getImageSet()->imageAt(0));
    EXPECT_EQ(findImageSetRange("is.zero", "Far", true), zero->getImageSet()->imageAt(0));
    EXPECT_EQ(findImageSetRange("is.zero", "Far", false), nullptr);
}

} // namespace
} // namespace tarn::test
