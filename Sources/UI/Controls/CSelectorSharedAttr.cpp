/*
 * Maps an integer setting onto the row by a fixed offset read at initialisation. showValue turns
 * an incoming value into a button index, and storedText turns a committed index back into the
 * setting's decimal text. Both do the offset arithmetic in unsigned 32 bits, so extreme values
 * wrap rather than overflow.
 */
#include "UI/Controls/CSelectorSharedAttr.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CSelectorSharedAttr";
const char *const kHeader = "Sources/UI/Controls/CSelectorSharedAttr";

// Turns the wrapped unsigned result back into a signed number.
int32_t wrapped(uint32_t bits) { return static_cast<int32_t>(bits); }

} // namespace

CSelectorSharedAttr::~CSelectorSharedAttr() = default;

CObject *CSelectorSharedAttr::create(CObjectClass *record) {
    auto *selector = new CSelectorSharedAttr();
    if (selector != nullptr)
        selector->setClassRecord(record);
    return selector;
}

void CSelectorSharedAttr::buildAttrTable(CObjectClass *record) {
    CSelector::buildAttrTable(record);
    record->addAttr("value", TARN_ATTR_WRAPPER(CSelectorSharedAttr, attrValue, kHeader));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("value", CAttrType::integer);
    record->declareAttr("value-incr", CAttrType::integer);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("shared-attribute", CAttrType::path);
}

CError *CSelectorSharedAttr::showValue(int32_t value) {
    // With "value-incr" 1, a value of 4 shows button 3 and a value of 0 gives -1, which leaves no
    // button active.
    const int32_t index = wrapped(static_cast<uint32_t>(value) - static_cast<uint32_t>(m_valueIncrement));
    return withLocation(setAttrInt("active-button", index, true), kUnit, __LINE__, getFullName());
}

CError *CSelectorSharedAttr::initChilds() {
    TARN_PASS_ON(CSelector::initChilds());
    m_sharedAttributeLink.bind(this, emptyString, emptyString, nullptr, "shared-attribute");
    // Read once, after the base row is built; later changes to "value-incr" are not seen.
    m_valueIncrement = getAttrInt("value-incr");
    return withLocation(showValue(getAttrInt("value")), kUnit, __LINE__, getFullName());
}

bool CSelectorSharedAttr::storedText(int32_t index, CString &text) const {
    // Button 3 with an increment of 1 stores "4".
    const int32_t number = wrapped(static_cast<uint32_t>(index) + static_cast<uint32_t>(m_valueIncrement));
    text = CString::fromInt(number, 0, 10);
    return true;
}

CError *CSelectorSharedAttr::attrValue(CAttrValue &value) {
    return withLocation(showValue(value.getInt()), kUnit, __LINE__, getFullName());
}

} // namespace tarn
