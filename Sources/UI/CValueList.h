#pragma once
// Registry type "ui:value-list-manual": an ordered list of item texts that controls show (popup entries, knob
// labels, selector buttons, text view lines). The items come from the paragraph elements written under the list;
// derived lists compute theirs in `fill`. An item may carry an identifier behind the separator text: `values`
// keeps each item whole, `titles` cut before the last separator. Listeners hear "values-changed" after every
// real change and "value-list-ready" once the first build during loading is done.
#include "Core/CObject.h"
#include "Core/CStringList.h"
#include "Core/CTarget.h"

namespace tarn {

class CValueList : public CObject {
public:
    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
    ~CValueList() override;

    // The base init, then the fixed attributes add-empty-value, is-add-manual-items and separator-char; later
    // changes of these have no effect.
    CError *init() override;
    // The base initChilds, then a rebuild from the children, then "value-list-ready".
    CError *initChilds() override;
    virtual CError *attrMaxCapacity(CAttrValue &value);
    virtual CError *onUpdateValues();

    // Recomputes the items; stores them and notifies "values-changed" only when they differ from the stored
    // ones, so that readers are not refreshed needlessly.
    CError *rebuild();

    // An owner that writes the items itself (a tab group lists its member views): the values whole, the titles
    // cut at the separator; listeners hear "values-changed".
    CError *setValues(const CStringList &newValues);

    // The integer identifier of item `index`: the text after the last separator read as an integer (32-bit
    // wrapping), or the item's position when there is no separator in it or the text is no integer.
    int32_t identifierAt(int32_t index) const;
    // The position of the first item whose identifier is `value`, or -1.
    int32_t findIndexByValue(int32_t value) const;

    int32_t prefixCount = 0;
    bool addEmptyValue = false;
    bool addManualItems = false;
    int32_t maxCapacity = 0;
    CString separator;
    CStringList titles;
    CStringList values;

protected:
    CValueList() = default;

    // Appends the class's own items; the plain list takes its children's paragraph texts.
    virtual CError *fill(CStringList &list);
};

// The item cut before the last whole occurrence of the separator; the item itself when it holds none or the
// separator is empty.
CString cutAtSeparator(const CString &item, const CString &separator);

// Appends the paragraph texts of the object's "ui:textview-p", "ui:textview-br" and "content" children to the
// list; children of any other tag are skipped with their descendants. Empty paragraphs give no item.
void collectParagraphTexts(const CObject *object, CStringList &list);

extern template class CTarget<CValueList *>;

} // namespace tarn
