#pragma once

#include "Core/CObject.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CAudioParamData;
class CAudioParamInfo;

// Base of the value converters: gives one component of a parameter element its units, turning display text
// into plain values and back and mapping plain values to the normalised range 0..1 and back. Converters are
// objects of the shared description, shared by every parameter that names them; they keep no state of a
// parameter and take no lock. Every operation reads the component's bounds from the description it is given.
//
// Never instantiated itself; the converter classes derive from it (Sources/Audio/Converters).
class CAudioParamConverter : public CObject {
public:
    // Child initialisation: reads "label" and "is-discrete".
    CError *initChilds() override;

    // Text parsing: the plain value of a display text, kept inside the component's range. ok (may be null) is set
    // to 1 for a well-formed text and to 0 otherwise.
    virtual double parseValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                              uint8_t *ok) const = 0;
    // Definition text parsing: the plain value of one value text of a definition (default, minimum or maximum), without
    // bounds; an ill-formed text gives the class's fallback and clears ok.
    virtual double parseDefinitionValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                        uint8_t *ok) const = 0;
    // Formatting: writes the display text of a plain value (without the label) into out and returns it. form 1
    // asks for a compact text, 2 for the short one, anything else for the normal one.
    virtual CString &formatValue(CString &out, const CAudioParamInfo &info, int32_t component, double value,
                                 const CAudioParamData *data, int32_t form) const = 0;
    // Denormalising: min + x (max - min), neither clamped nor rounded.
    virtual double toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const;
    // Normalising: (v - min) / (max - min), not clamped.
    virtual double toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const;

    // The component's range as the description gives it: min and max in the order written.
    static double getMin(const CAudioParamInfo &info, int32_t component);
    static double getMax(const CAudioParamInfo &info, int32_t component);
    // Keeps a value inside the closed range between the component's minimum and maximum, whichever of the
    // two is larger.
    static double keepInRange(const CAudioParamInfo &info, int32_t component, double value);
    // The ends of the number parsers, once the text is read (good) and turned into a plain value: ok (may be
    // null) is set to 1 for a well-formed text and to 0 otherwise. parsedInRange keeps the value inside the
    // component's range, giving the component's minimum for an ill-formed text; parsedOr gives the value
    // unbounded, or the class's fallback for an ill-formed text.
    static double parsedInRange(const CAudioParamInfo &info, int32_t component, bool good, double value, uint8_t *ok);
    static double parsedOr(bool good, double value, double fallback, uint8_t *ok);

    // The mappings that several classes share besides the linear pair. Logarithmic (gains, frequencies):
    // min (max / min)^x and back ln(v / min) / ln(max / min); both bounds must be above 0. Square law:
    // min + x^2 (max - min) and back the square root of |(v - min) / (max - min)|.
    static double logToPlain(const CAudioParamInfo &info, int32_t component, double x);
    static double logToNormalized(const CAudioParamInfo &info, int32_t component, double v);
    static double squareToPlain(const CAudioParamInfo &info, int32_t component, double x);
    static double squareToNormalized(const CAudioParamInfo &info, int32_t component, double v);

    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    // The creator of a converter class: a new object of the class with the registry's class record.
    template <class T>
    static CObject *create(CObjectClass *record) {
        T *object = new T();
        if (object != nullptr)
            object->setClassRecord(record);
        return object;
    }

    // The unit shown beside values ("dB", "Hz"); empty for unitless converters.
    CString label;
    // Components that move in whole plain steps.
    uint8_t isDiscrete = 0;
};

} // namespace tarn
