/*
 * Copies its "value" text into one attribute of each of several target objects whenever "value" is
 * handled. init reads the targets as blank-separated paths in "target" and resolves them once to
 * pointers. attrValue writes only to the targets that isLive still finds in the tree.
 */
#include "Core/CAttrDoubler.h"

#include "Core/CError.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {

constexpr const char *kUnit = "Sources/Core/CAttrDoubler";

// Depth-first search of the subtree for the given pointer; pointers are compared, never
// dereferenced.
bool holds(const CObject *tree, const CObject *wanted) {
    if (tree == wanted)
        return true;
    for (CObject *child : tree->getChildren())
        if (holds(child, wanted))
            return true;
    return false;
}

} // namespace

CObject *CAttrDoubler::create(CObjectClass *record) {
    CAttrDoubler *object = new CAttrDoubler();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAttrDoubler::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("value", TARN_ATTR_WRAPPER(CAttrDoubler, attrValue, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("attr", CAttrType::text);
    record->declareAttr("target", CAttrType::text);
    record->declareAttr("value", CAttrType::text);
}

CError *CAttrDoubler::init() {
    TARN_PASS_ON(CObject::init());

    // Only the blank separates; tabs and line breaks belong to the paths.
    const CString &text = getAttrString("target");
    // For "a  b", the text splits into "a" and "b"; the empty run between the two blanks counts as
    // no piece. A path that is not found fails init, and the targets appended before it remain.
    int32_t length = text.length(), start = 0, pieces = 0;
    while (start < length) {
        int32_t end = start;
        while (end < length && text.charAt(end) != ' ')
            ++end;
        if (end > start) {
            ++pieces;
            CString path = text.substring(start, end - start);
            CObject *target = findObject(path);
            if (target == nullptr)
                return addError(nullptr, kUnit, __LINE__, getFullName(),
                                "@tarnstr_CAttrDoubler_init_TargetNotFound Target object '%1' not found.", path);
            m_targets.append(target);
            m_targetPaths.add(path);
        }
        start = end + 1;
    }
    // An empty "target", or one made only of blanks, yields no pieces.
    if (pieces == 0)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAttrDoubler_init_NoTargets No target objects specified.");
    m_attributeName = getAttrString("attr");
    return nullptr;
}

bool CAttrDoubler::isLive(const CObject *target, const CString &path) const {
    // Cheap tests run first: whether the target is this object or one of its ancestors, then
    // whether its path still resolves to it. Only then is the whole tree searched, from the root,
    // or from this object when there is no root.
    for (const CObject *object = this; object != nullptr; object = object->getParent())
        if (object == target)
            return true;
    if (findObject(path) == target)
        return true;
    return holds(getRoot() != nullptr ? getRoot() : this, target);
}

CError *CAttrDoubler::attrValue(CAttrValue &) {
    // The incoming value is not used. The first target whose setAttrText fails ends the loop, and
    // the targets after it are not updated.
    for (int32_t i = 0; i < m_targets.count(); ++i) {
        CObject *target = m_targets[i];
        if (!isLive(target, *m_targetPaths[i]))
            continue;
        // The text is copied as it stands: it was expanded when "value" was set.
        CString text(getAttrString("value"));
        TARN_PASS_ON(target->setAttrText(m_attributeName, text, true));
    }
    return nullptr;
}

} // namespace tarn
