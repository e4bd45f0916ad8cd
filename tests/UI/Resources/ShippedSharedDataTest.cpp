// The shipped shared description as the plug-in loads it: its graphic half finds every embedded data set, so
// the editor's brush set, palettes, fonts and image sets are there once the library has started.
#include "Support/EngineHarness.h"
#include "Support/ObjectTreeFixture.h"

#include "Core/CObject.h"
#include "Core/CString.h"
#include "Other/CBrushSet.h"
#include "Other/CImageSet.h"
#include "Other/CPalette.h"
#include "UI/Resources/CBrushSetObject.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Resources/CImageSetObject.h"
#include "UI/Resources/CPaletteObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn {
namespace {

TEST(ShippedSharedData, StartUpLoadsEveryGraphicDataSet) {
    test::EngineHarness harness;
    ASSERT_EQ(harness.create(), "");
    CObject *root = CObject::getSharedRoot();
    ASSERT_NE(root, nullptr);

    // The release notes come first, the current one at the top: the editor's what's-new list opens without a
    // rule line. Then the earlier releases, newest first, each with a version and a date.
    ASSERT_GE(root->getChildCount(), 7);
    EXPECT_EQ(test::str(root->getChild(0)->getName()), "whatsnew");
    EXPECT_EQ(test::str(root->getChild(0)->getAttrString("version")), "2.0");
    int32_t releases = 1;
    while (releases < root->getChildCount() && root->getChild(releases)->getName().matchWildcard("whatsnew-*")) {
        const CObject *release = root->getChild(releases);
        EXPECT_EQ(test::str(release->getName()), "whatsnew-" + test::str(release->getAttrString("version")));
        EXPECT_FALSE(release->getAttrString("date").isEmpty()) << test::str(release->getName());
        EXPECT_GE(release->getChildCount(), 1) << test::str(release->getName());
        ++releases;
    }
    EXPECT_GE(releases, 2);
    ASSERT_GE(root->getChildCount(), releases + 6);
    const char *const order[] = {"bs", "pal", "font", "is", "project", "audio"};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(test::str(root->getChild(releases + i)->getName()), order[i]);

    auto *brushes = dynamic_cast<CBrushSetObject *>(root->findObject(CString("bs.brushes")));
    ASSERT_NE(brushes, nullptr);
    ASSERT_NE(brushes->getBrushSet(), nullptr);
    EXPECT_EQ(brushes->getBrushSet()->getBrushCount(), 4);

    for (const char *scheme : {"Military", "Default", "Red", "Blue", "Green"}) {
        auto *palette = dynamic_cast<CPaletteObject *>(root->findObject(CString("pal.") + CString(scheme)));
        ASSERT_NE(palette, nullptr) << scheme;
        EXPECT_NE(palette->getPalette(), nullptr) << scheme;
    }

    // Faces by index: bold 0, bold-italic 1, italic 2, regular 3, superscript 4.
    const struct {
        const char *name;
        std::vector<int32_t> faces;
    } fonts[] = {{"base", {0, 3, 4}}, {"micro", {0, 3}}, {"micro-sm", {0, 3}}, {"small", {0, 3}}, {"title", {0, 3}}};
    for (const auto &font : fonts) {
        auto *object = dynamic_cast<CFontObject *>(root->findObject(CString("font.") + CString(font.name)));
        ASSERT_NE(object, nullptr) << font.name;
        std::vector<int32_t> present;
        for (int32_t i = 0; i < object->getFaceCount(); ++i)
            if (object->getFace(i) != nullptr)
                present.push_back(i);
        EXPECT_EQ(present, font.faces) << font.name;
    }

    CObject *sets = root->findObject(CString("is"));
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(sets->getChildCount(), 25);
    for (int32_t i = 0; i < sets->getChildCount(); ++i) {
        auto *set = dynamic_cast<CImageSetObject *>(sets->getChild(i));
        ASSERT_NE(set, nullptr) << i;
        EXPECT_NE(set->getImageSet(), nullptr) << test::str(set->getName());
    }

    // Ranges by path, as the views name them.
    auto *button = dynamic_cast<CImageSetObject *>(root->findObject(CString("is.button")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(findImageSetRange(CString("is.button"), CString("DynListArrow"), false),
              button->getImageSet()->imageAt(70));
    EXPECT_EQ(findImageSetRange(CString("is.button"), CString(""), false), button->getImageSet()->imageAt(1));
    EXPECT_EQ(findImageSetRange(CString("is.button"), CString("NoSuchRange"), false), nullptr);
}

} // namespace
} // namespace tarn
