#include "Support/ViewTree.h"

namespace tarn::test {

CProbeView::~CProbeView() = default;

CObject *CProbeView::create(CObjectClass *record) {
    auto *view = new CProbeView();
    view->setClassRecord(record);
    return view;
}

CError *CProbeView::runCommand(const CString &eventName, CAttrMap *) {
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
    record->addEvent("seen-ready", static_cast<CEventHandler>([](CObject *object) -> CError * {
                         auto *probe = static_cast<CProbeView *>(object);
                         auto *watched = dynamic_cast<CView *>(probe->findObject(probe->getAttrString("watch")));
                         probe->widthAtReady = watched->lastTotalRect().width;
                         return nullptr;
                     }));
}

void registerViewTestTypes() {
    ensureRegistry();
    static const CRegistryRecord table[] = {
        {"test:dynamic-palette", CDynamicPalette::create, CObject::buildAttrTable},
        {"test:probe-view", CProbeView::create, CProbeView::buildAttrTable},
        {"", nullptr, nullptr},
    };
    for (const CRegistryRecord *record = table; record->creator != nullptr; ++record) {
        if (CClassRegistry::global().findCreator(record->typeName) != nullptr)
            continue;
        auto *classRecord = new CObjectClass();
        record->builder(classRecord);
        EXPECT_EQ(CObject::registerCreator(record->typeName, record->creator, classRecord), nullptr);
    }
}

} // namespace tarn::test
