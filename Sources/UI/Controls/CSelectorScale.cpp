/*
 * Builds the interface-scale row on top of the base selector, reading each button's factor from
 * its title. After the base builds the row, initChilds binds the shared attribute and activates
 * the button nearest to "scale", and attrScale does the same on later changes. storedText turns
 * the factor of a committed button into the text stored through the shared attribute.
 */
#include "UI/Controls/CSelectorScale.h"

#include "Core/CObjectClass.h"
#include "Core/PassOn.h"

#include <cmath>

namespace tarn {

namespace {

const char *const kUnit = "Sources/UI/Controls/CSelectorScale";
const char *const kHeader = "Sources/UI/Controls/CSelectorScale";
// Farther than any factor of a real row: a button this far from the scale never wins.
constexpr double kNoDistance = 999.0;

} // namespace

CSelectorScale::~CSelectorScale() = default;

CObject *CSelectorScale::create(CObjectClass *record) {
    auto *selector = new CSelectorScale();
    if (selector != nullptr)
        selector->setClassRecord(record);
    return selector;
}

void CSelectorScale::buildAttrTable(CObjectClass *record) {
    CSelector::buildAttrTable(record);
    record->addAttr("scale", TARN_ATTR_WRAPPER(CSelectorScale, attrScale, kHeader));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("scale", CAttrType::real);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("shared-attribute", CAttrType::path);
}

double CSelectorScale::factorOf(int32_t index) const {
    const CView *entry = button(index);
    if (entry == nullptr)
        return 0.0;
    CString text;
    const CString &title = entry->getAttrString("title");
    // Drops every "%", not only a trailing one, so "125%" becomes "125".
    for (int32_t i = 0; i < title.length(); ++i)
        if (title.charAt(i) != '%')
            text.appendChar(title.charAt(i));
    double percent = 0.0;
    if (!parseDecimal(text, percent, false))
        return 0.0;
    // The percent becomes a factor: 125 gives 1.25.
    return percent / 100.0;
}

CError *CSelectorScale::selectNearestScale(double scale) {
    int32_t best = -1;
    double bestDistance = kNoDistance;
    for (int32_t i = 0; i < buttonCount(); ++i) {
        if (!isButton(i))
            continue;
        const double distance = std::fabs(factorOf(i) - scale);
        // Strictly greater, so of two equally near buttons the lower index keeps the win: with
        // factors 1.0 and 1.25 and scale 1.125 both lie 0.125 away and button 0 is chosen.
        if (bestDistance > distance) {
            best = i;
            bestDistance = distance;
        }
    }
    // With no usable button best stays -1 and no button is active.
    return withLocation(setAttrInt("active-button", best, true), kUnit, __LINE__, getFullName());
}

CError *CSelectorScale::initChilds() {
    // The base must build the buttons first, since the nearest search reads their titles.
    TARN_PASS_ON(CSelector::initChilds());
    m_sharedAttributeLink.bind(this, emptyString, emptyString, nullptr, "shared-attribute");
    return withLocation(selectNearestScale(getAttrReal("scale")), kUnit, __LINE__, getFullName());
}

bool CSelectorScale::storedText(int32_t index, CString &text) const {
    // A button whose title does not read stores 0.
    text = CString::fromReal(factorOf(index), 4);
    return true;
}

CError *CSelectorScale::attrScale(CAttrValue &value) {
    return withLocation(selectNearestScale(value.getReal()), kUnit, __LINE__, getFullName());
}

} // namespace tarn
