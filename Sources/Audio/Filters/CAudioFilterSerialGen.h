#pragma once
#include "Audio/Filters/CAudioFilterGen.h"
#include "Core/CArray.h"

#include <cstdint>

namespace tarn {

class CAudioFilterSerialGenItem;

// Registry type "audio:fltgen-serial": cascades the generators of its "audio:fltgen-serial-item" children.
// make runs every stage in child order into the same list, each with the caller's values multiplied
// position by position by that stage's adjust factors; the FIR delays of the stages add up.
class CAudioFilterSerialGen : public CAudioFilterGen {
public:
    CAudioFilterSerialGen() = default;
    ~CAudioFilterSerialGen() override = default;

    // Child initialisation: the base's initChilds, then the item children are gathered in child order.
    CError *initChilds() override;

    void make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
              const CAudioFilterValueNames &names, CORVELContext *context, void *extra) const override;

    int32_t getItemCount() const { return m_items.count(); }
    CAudioFilterSerialGenItem *getItem(int32_t index) const { return m_items[index]; }

    static CObject *create(CObjectClass *record);

private:
    CArray<CAudioFilterSerialGenItem *> m_items;
};

// Registry type "audio:fltgen-serial-item": one stage of a serial generator, the generator named by "fltgen"
// (required) and the comma-separated adjust factors of "adjust" (none by default).
class CAudioFilterSerialGenItem : public CObject {
public:
    CAudioFilterSerialGenItem() = default;
    ~CAudioFilterSerialGenItem() override = default;

    // Initialisation: resolves "fltgen" and reads "adjust".
    CError *init() override;

    CAudioFilterGen *getGenerator() const { return m_generator; }
    const CArray<double, 32> &getFactors() const { return m_factors; }

    // Appends the factors of an adjust text to `factors`: the text is cut at every comma, empty pieces are
    // dropped, and each piece is read as an optional leading "-", decimal digits and an optional "." with
    // more digits. A piece holding anything else (a blank, a "+", an exponent) is the factor 1.0.
    static void parseFactors(const CString &text, CArray<double, 32> &factors);
    // One piece read as above; false for a piece holding any other character.
    static bool parseFactor(const CString &piece, double &value);

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);

private:
    CAudioFilterGen *m_generator = nullptr;
    CArray<double, 32> m_factors;
};

} // namespace tarn
