#pragma once
// Registry type "ui:selector-scale": the interface-scale row of the settings window. A button's factor is
// its shown title without "%" read as a decimal number, divided by 100 ("125%" is 1.25; a title that does not
// read counts as 0). A click stores the factor with four decimals through the shared attribute named by
// "shared-attribute"; "scale" (bound to that shared attribute in the description) activates the button of
// the nearest factor, the lower index of two equally near, without storing.
#include "Core/CTarget.h"
#include "UI/Controls/CSelector.h"

namespace tarn {

class CSelectorScale : public CSelector {
public:
    ~CSelectorScale() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *initChilds() override;
    virtual CError *attrScale(CAttrValue &value);

    // Sets "active-button" to the button whose factor lies nearest to scale; -1 without buttons.
    CError *selectNearestScale(double scale);
    // The factor of button index; 0 for a title that does not read or a missing button.
    double factorOf(int32_t index) const;

protected:
    CSelectorScale() = default;

    bool storedText(int32_t index, CString &text) const override;

private:
};

} // namespace tarn
