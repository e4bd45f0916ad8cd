/*
 * Defines the probe view's hooks and the fixture's palette helper. A probe logs every command it
 * runs and can fail a named command or its is-hidden setter with an error. A watching probe hooks
 * its own "seen-ready" event to the watched view's "view-ready", and that event notes the watched
 * view's width. addColour adds a flat palette entry and then marks every colour set under "main"
 * dirty.
 */
#include "Support/ViewTree.h"

#include "Other/CDynamicColor.h"
#include "UI/CViewColorSet.h"

#include <cstring>

namespace tarn::test {

CProbeView::~CProbeView() = default;

CObject *CProbeView::create(CObjectClass *record) {
    auto *view = new CProbeView();
    view->setClassRecord(record);
    return view;
}

CError *CProbeView::runCommand(const CString &eventName, CAttrMap *) {
    // Every command is logged, even one that fails, with "+hover" added while the hover state is
    // active.
    commands.push_back(str(eventName) + (isStateActive("hover") ? "+hover" : ""));
    if (str(eventName) == failing)
        return addError(nullptr, "tests/UI/Probe", 1, emptyString, "@tarnstr_Probe_run_Fail command failed");
    return nullptr;
}

CError *CProbeView::attrIsHidden(CAttrValue &value) {
    if (failHidden)
        return addError(nullptr, "tests/UI/Probe", 2, emptyString, "@tarnstr_Probe_hidden_Fail hidden failed");
    return CView::attrIsHidden(value);
}

CError *CProbeView::init() {
    if (CError *error = CView::init())
        return error;
    if (hasAttr("watch"))
        listenObject(findObject(getAttrString("watch"))->getFullName(), "view-ready", "seen-ready");
    return nullptr;
}

void CProbeView::buildAttrTable(CObjectClass *record) {
    CView::buildAttrTable(record);
    // The handler looks up the watched view again when the event arrives, rather than keeping a
    // pointer from init.
    record->addEvent("seen-ready", static_cast<CEventHandler>([](CObject *object) -> CError * {
                         auto *probe = static_cast<CProbeView *>(object);
                         auto *watched = dynamic_cast<CView *>(probe->findObject(probe->getAttrString("watch")));
                         probe->widthAtReady = watched->lastTotalRect().width;
                         return nullptr;
                     }));
}

namespace {

// Walks the whole subtree depth first and marks the colour set of each view that has one.
void markColoursDirty(CObject *object) {
    if (auto *v = dynamic_cast<CView *>(object); v != nullptr && v->colorSet() != nullptr)
        v->colorSet()->markDirty();
    for (int32_t i = 0; i < object->getChildCount(); ++i)
        markColoursDirty(object->getChild(i));
}

} // namespace

void Views::addColour(const char *name, uint8_t shade) {
    auto *palette = dynamic_cast<CDynamicPalette *>(root->findObject("ui.palette"));
    ASSERT_NE(palette, nullptr);
    // The name comes from the palette's child count, so each entry gets a new name; a palette with
    // two children gets "colour-2".
    const std::string entryName = "colour-" + std::to_string(palette->getChildCount());
    auto *entry = dynamic_cast<CDynamicColor *>(add(palette, "test:dynamic-color", entryName.c_str()));
    ASSERT_NE(entry, nullptr);
    CColor colour;
    uint8_t *ramp = colour.ownRamp();
    std::memset(ramp, shade, 3 * 256);
    colour.opacity = 1.0;
    entry->setSingleColor(&colour);
    ASSERT_TRUE(palette->setColor(CString(name), entry));
    // Runs only when the tree has a "main" view.
    if (CObject *main = root->findObject("main"))
        markColoursDirty(main);
}

void registerViewTestTypes() {
    ensureRegistry();
    // The empty record ends the table.
    static const CRegistryRecord table[] = {
        {"test:dynamic-palette", CDynamicPalette::create, CObject::buildAttrTable},
        {"test:dynamic-color", CDynamicColor::create, CObject::buildAttrTable},
        {"test:probe-view", CProbeView::create, CProbeView::buildAttrTable},
        {"", nullptr, nullptr},
    };
    registerTestTypes(table);
}

} // namespace tarn::test
