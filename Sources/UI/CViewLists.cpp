// The part of CView that finds a view's dynamic list.
#include "UI/CView.h"

#include "Core/PassOn.h"
#include "UI/CDynListObject.h"
#include "UI/CValueList.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/CDynListValueList";

} // namespace

CError *CView::findListByAttr(CTarget<CDynListObject *> &link, const CString &attrName, const CString &eventName,
                              bool isRequired) {
    const CString path = getAttrString(attrName);
    // An empty attribute skips the lookup, so the link is bound by attribute name below.
    CObject *found = path.isEmpty() ? nullptr : findObject(path);
    // A value list is not used as the link's target. A "dynlist-value-list" child is created with
    // the value list's full name as its "value-list" attribute, and the link is bound to that
    // child by name.
    if (auto *values = dynamic_cast<CValueList *>(found)) {
        CAttrMap attrs;
        attrs.findOrInsert("value-list")->value.setFromText(values->getFullName());
        CObject *child = nullptr;
        TARN_PASS_ON(
            createChild(&child, getAttrString("dynlist-value-list-tag"), "dynlist-value-list", true, &attrs, nullptr));
        link.bind(this, child->getFullName(), eventName, this, emptyString);
    } else {
        // Otherwise the link resolves the path held in attribute attrName itself.
        link.bind(this, emptyString, eventName, this, attrName);
    }
    if (isRequired)
        link.setReportMissing(true);
    // An optional link that does not resolve still succeeds, and the update event is listened to
    // whenever an event name is given.
    if (link.find() != nullptr || !isRequired) {
        if (!eventName.isEmpty())
            link.listenEvent("dynamic-list-updated", eventName);
        return nullptr;
    }
    return addError(nullptr, kUnit, __LINE__, getFullName(),
                    "@tarnstr_CControlArray_init_NoTag Name attribute '%1' refers to invalid dynamic/value list "
                    "'%2' (in '%3').",
                    attrName, path, getFullName());
}

} // namespace tarn
