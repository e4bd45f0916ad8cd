#pragma once
// Registry type "ui:selector-shared-attr": a row that sets an integer setting. Button i stands for the
// number i + "value-incr" (read once, at initChilds); a click stores that number as decimal text through the
// shared attribute named by "shared-attribute", and "value" (bound to that shared attribute in the
// description) activates button "value" - "value-incr" without storing. A "value" that is no integer text
// counts as 0.
#include "Core/CTarget.h"
#include "UI/Controls/CSelector.h"

namespace tarn {

class CSelectorSharedAttr : public CSelector {
public:
    ~CSelectorSharedAttr() override;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

    CError *initChilds() override;
    virtual CError *attrValue(CAttrValue &value);

    int32_t valueIncrement() const { return m_valueIncrement; }

protected:
    CSelectorSharedAttr() = default;

    bool storedText(int32_t index, CString &text) const override;

private:
    // Shows the button of a value; the subtraction wraps in 32 bits like the setting's own integers.
    CError *showValue(int32_t value);

    int32_t m_valueIncrement = 0;
};

} // namespace tarn
