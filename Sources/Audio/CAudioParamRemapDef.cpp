/*
 * Builds the list of name pairs of a remap definition when its children are initialised. One pair
 * comes from the "orig" and "new" attributes, and more come from the "value" attribute of each
 * child that isContent accepts. isContent matches on the name before any "#" or on the tag.
 */
#include "Audio/CAudioParamRemapDef.h"

#include "Core/CError.h"
#include "Core/CStringList.h"
#include "Core/PassOn.h"

#include <cstdlib>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioParamRemapDef";

// Several children named "content" are told apart by order ids ("content#1").
bool isContent(const CObject &child) {
    const CString &name = child.getName();
    const int32_t hash = name.find('#');
    // For example, "content#2" is cut at index 7 to "content" and matches, while "contents"
    // without a "#" is compared whole and does not.
    if (hash < 0 ? name.equals("content") : name.substring(0, hash).equals("content"))
        return true;
    return child.getTag().equals("content");
}

} // namespace

CObject *CAudioParamRemapDef::create(CObjectClass *record) {
    auto *object = new CAudioParamRemapDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CStringPair *CAudioParamRemapDef::addRemap() {
    CStringPair *pair = new CStringPair();
    // Allocation failure aborts, so callers always receive a pair, which remaps owns once it is
    // appended.
    if (pair == nullptr)
        std::abort();
    remaps.append(pair);
    return pair;
}

CError *CAudioParamRemapDef::initChilds() {
    TARN_PASS_ON(CObject::initChilds());

    const CString &orig = getAttrString("orig");
    const CString &target = getAttrString("new");
    // A definition with only one of the two attributes adds no pair here and is not an error by
    // itself.
    if (!orig.isEmpty() && !target.isEmpty()) {
        CStringPair *pair = addRemap();
        pair->first = orig;
        pair->second = target;
    }

    CStringList pieces;
    CStringList parts;
    for (CObject *child : getChildren()) {
        if (!isContent(*child))
            continue;
        const CString &value = child->getAttrString("value");
        if (value.isEmpty())
            continue;
        value.split(pieces, ' ', true);
        for (const CString *piece : pieces) {
            piece->split(parts, '=', true);
            // For example, "a=b c=d" gives two pairs, while a piece "a" or "a=b=c" fails. The
            // error quotes the whole value, and pairs already appended stay in remaps.
            if (parts.count() != 2)
                return addError(nullptr, kUnit, __LINE__, getFullName(),
                                "@tarnstr_CAudioParamRemapDef_init_InvalidRemap Invalid remapping string '%1' "
                                "defined.",
                                value);
            CStringPair *pair = addRemap();
            pair->first = *parts[0];
            pair->second = *parts[1];
        }
    }

    // Counts pairs from both sources together, so attributes alone or content alone is enough.
    if (remaps.isEmpty())
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CAudioParamRemapDef_init_NoRemapsDefined No remappings defined.");
    return nullptr;
}

void CAudioParamRemapDef::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("new", CAttrType::text);
    record->declareAttr("orig", CAttrType::text);
}

} // namespace tarn
