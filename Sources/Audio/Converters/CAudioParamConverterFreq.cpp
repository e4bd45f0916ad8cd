/*
 * Parses and formats frequencies in hertz for the frequency converter. Typed and definition texts
 * go through parseFrequency, which accepts a trailing "k" or "K" for kilohertz, then through the
 * base's range or fallback helpers. Values are shown by formatFrequencyText, whose form argument
 * picks the compact or the normal layout. The normalised mapping uses the base's logarithmic
 * helpers in both directions.
 */
#include "Audio/Converters/CAudioParamConverterFreq.h"

#include "Audio/CAudioParamInfo.h"

namespace tarn {

namespace {

// A number text, optionally followed by "k" or "K", which multiplies it by 1000.
bool parseFrequency(const CString &text, double &value) {
    const int32_t length = text.length();
    // Only the last character is checked for the suffix: "1.5k" parses "1.5" and becomes 1500. An
    // empty text skips this branch and is left to parseDecimal.
    if (length > 0 && (text.charAt(length - 1) == 'k' || text.charAt(length - 1) == 'K')) {
        const bool good = parseDecimal(text.substring(0, length - 1), value, true);
        // The product is taken whatever parseDecimal reported; the returned flag tells the caller
        // whether the value counts.
        value *= 1000.0;
        return good;
    }
    return parseDecimal(text, value, true);
}

CString withKiloSuffix(CString text) {
    text.append("k");
    return text;
}

} // namespace

CString &formatFrequencyText(CString &out, double frequency, int32_t form) {
    // n is ten times the frequency, rounded, so the thresholds compare tenths of hertz. In the
    // compact form 999.96 Hz gives n = 10000, so it already takes the kilohertz branch and shows
    // "1.0k".
    const double n = roundHalfAway(frequency * 10.0);
    const double kilo = frequency * 0.001;
    if (form == 1) {
        if (n < 10000.0)
            out = CString::fromReal(frequency, 0);
        else if (n < 100000.0)
            out = withKiloSuffix(CString::fromReal(kilo, 1));
        else
            out = withKiloSuffix(CString::fromReal(kilo, 0));
        return out;
    }
    // In the normal form, 1499.6 Hz gives n = 14996, f rounds to 1500 and f / 10 rounds to 150, so
    // the text is kilohertz with two decimals: "1.50k".
    if (n < 1000.0)
        out = CString::fromReal(frequency, 1);
    else if (roundHalfAway(frequency) < 1000.0)
        out = CString::fromReal(frequency, 0);
    else if (roundHalfAway(frequency * 0.1) >= 1000.0)
        out = withKiloSuffix(CString::fromReal(kilo, 1));
    else
        out = withKiloSuffix(CString::fromReal(kilo, 2));
    return out;
}

double CAudioParamConverterFreq::parseValue(const CAudioParamInfo &info, int32_t component, const CString &text,
                                            uint8_t *ok) const {
    double value = 0.0;
    // On a failed parse the value stays 0; parsedInRange receives the failure flag together with
    // the value and the component.
    const bool good = parseFrequency(text, value);
    return parsedInRange(info, component, good, value, ok);
}

double CAudioParamConverterFreq::parseDefinitionValue(const CAudioParamInfo &, int32_t, const CString &text,
                                                      uint8_t *ok) const {
    double value = 0.0;
    const bool good = parseFrequency(text, value);
    // 0 is the fallback for an ill-formed definition text; the parameter's bounds are not
    // consulted here.
    return parsedOr(good, value, 0.0, ok);
}

CString &CAudioParamConverterFreq::formatValue(CString &out, const CAudioParamInfo &, int32_t, double value,
                                               const CAudioParamData *, int32_t form) const {
    return formatFrequencyText(out, value, form);
}

double CAudioParamConverterFreq::toPlainValue(const CAudioParamInfo &info, int32_t component, double x) const {
    // The mapping is logarithmic, so the component's bounds must be above 0.
    return logToPlain(info, component, x);
}

double CAudioParamConverterFreq::toNormalizedValue(const CAudioParamInfo &info, int32_t component, double v) const {
    return logToNormalized(info, component, v);
}

} // namespace tarn
