#include "Core/CAttrValue.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace tarn {

namespace {

// One routine per pair (the value's type, the wanted kind): writes the converted form to out, which points at
// a field of the wanted kind (a CString for text), and tells whether the conversion succeeded. The routines
// read the source through the getter of its own type, whose form is always cached.
using CAttrConversion = bool (*)(const CAttrValue &value, void *out);

bool convertBoolToReal(const CAttrValue &value, void *out) {
    *static_cast<double *>(out) = value.getBool() ? 1.0 : 0.0;
    return true;
}

bool convertBoolToInt(const CAttrValue &value, void *out) {
    *static_cast<int32_t *>(out) = value.getBool() ? 1 : 0;
    return true;
}

bool convertBoolToText(const CAttrValue &value, void *out) {
    static_cast<CString *>(out)->assign(value.getBool() ? "true" : "false");
    return true;
}

bool convertRealToBool(const CAttrValue &value, void *out) {
    double x = value.getReal();
    *static_cast<bool *>(out) = x != 0.0 && !std::isnan(x);
    return true;
}

bool convertRealToInt(const CAttrValue &value, void *out) {
    double rounded = roundHalfAway(value.getReal());
    int32_t result;
    // Beyond the 32-bit range the nearest end is taken; not a number gives 0.
    if (std::isnan(rounded))
        result = 0;
    else if (rounded >= 2147483647.0)
        result = std::numeric_limits<int32_t>::max();
    else if (rounded <= -2147483648.0)
        result = std::numeric_limits<int32_t>::min();
    else
        result = static_cast<int32_t>(rounded);
    *static_cast<int32_t *>(out) = result;
    return true;
}

bool convertRealToText(const CAttrValue &value, void *out) {
    *static_cast<CString *>(out) = CString::fromReal(value.getReal(), 4);
    return true;
}

bool convertIntToBool(const CAttrValue &value, void *out) {
    *static_cast<bool *>(out) = value.getInt() != 0;
    return true;
}

bool convertIntToReal(const CAttrValue &value, void *out) {
    *static_cast<double *>(out) = value.getInt();
    return true;
}

bool convertIntToText(const CAttrValue &value, void *out) {
    *static_cast<CString *>(out) = CString::fromInt(value.getInt(), 0, 10);
    return true;
}

bool convertTextToBool(const CAttrValue &value, void *out) {
    const CString &text = value.getText();
    if (text.equals("0") || text.equals("false")) {
        *static_cast<bool *>(out) = false;
        return true;
    }
    if (text.equals("1") || text.equals("true")) {
        *static_cast<bool *>(out) = true;
        return true;
    }
    return false;
}

// The decimal syntax of parseDecimal; long texts read with double precision.
bool convertTextToReal(const CAttrValue &value, void *out) {
    return parseDecimal(value.getText(), *static_cast<double *>(out), false);
}

bool convertTextToInt(const CAttrValue &value, void *out) {
    bool ok = false;
    *static_cast<int32_t *>(out) = value.getText().toIntBits(0, &ok);
    return ok;
}

bool convertNoneToBool(const CAttrValue &, void *out) {
    *static_cast<bool *>(out) = false;
    return true;
}

bool convertNoneToReal(const CAttrValue &, void *out) {
    *static_cast<double *>(out) = 0.0;
    return true;
}

bool convertNoneToInt(const CAttrValue &, void *out) {
    *static_cast<int32_t *>(out) = 0;
    return true;
}

bool convertNoneToText(const CAttrValue &, void *out) {
    static_cast<CString *>(out)->assign(emptyString);
    return true;
}

// Rows: the value's type; columns: the wanted kind, in the same order (bool, real, integer, text, pointer,
// none). Own kinds are always cached and nothing asks for kind none; a null cell fails.
const CAttrConversion attrConversionTable[6][6] = {
    {nullptr, convertBoolToReal, convertBoolToInt, convertBoolToText, nullptr, nullptr},
    {convertRealToBool, nullptr, convertRealToInt, convertRealToText, nullptr, nullptr},
    {convertIntToBool, convertIntToReal, nullptr, convertIntToText, nullptr, nullptr},
    {convertTextToBool, convertTextToReal, convertTextToInt, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
    {convertNoneToBool, convertNoneToReal, convertNoneToInt, convertNoneToText, nullptr, nullptr},
};

enum Kind { kindBool = 0, kindReal = 1, kindInt = 2, kindText = 3, kindPointer = 4 };

CString *newHeapString(const CString &text) { return new CString(text); }

} // namespace

CAttrValue::CAttrValue(const CAttrValue &other) { copyValueFrom(other); }

CAttrValue &CAttrValue::operator=(const CAttrValue &other) {
    if (this != &other)
        copyValueFrom(other);
    return *this;
}

CAttrValue::~CAttrValue() { delete m_text; }

void CAttrValue::copyValueFrom(const CAttrValue &other) {
    uint32_t carried = other.m_flags & ~marks;
    if (other.m_type != typeText)
        carried &= ~cachedText;
    CString *text = carried & cachedText ? newHeapString(*other.m_text) : nullptr;
    delete m_text;
    m_text = text;
    m_flags = (m_flags & marks) | carried;
    m_type = other.m_type;
    if (carried & cachedBool)
        m_bool = other.m_bool;
    if (carried & cachedReal)
        m_real = other.m_real;
    if (carried & cachedInt)
        m_int = other.m_int;
    if (carried & cachedPointer)
        m_pointer = other.m_pointer;
}

void CAttrValue::dropText() {
    delete m_text;
    m_text = nullptr;
}

void CAttrValue::setFromText(const CString &text) {
    bool isInteger = false;
    int32_t integer = text.toIntBits(0, &isInteger);
    if (isInteger) {
        setInt(integer);
    } else if (text.isEmpty()) {
        // The old text object may stay; without its bit nothing reads it.
        m_flags &= marks;
        m_type = typeNone;
    } else if (text.equals("true")) {
        setBool(true);
    } else if (text.equals("false")) {
        setBool(false);
    } else {
        // The copy is made before the old text goes: the argument may be this value's own text.
        CString *copy = newHeapString(text);
        delete m_text;
        m_text = copy;
        m_flags = (m_flags & marks) | cachedText;
        m_type = typeText;
    }
}

void CAttrValue::setBool(bool value) {
    dropText();
    m_flags = (m_flags & marks) | cachedBool;
    m_type = typeBool;
    m_bool = value;
}

void CAttrValue::setReal(double value) {
    dropText();
    m_flags = (m_flags & marks) | cachedReal;
    m_type = typeReal;
    m_real = value;
}

void CAttrValue::setInt(int32_t value) {
    dropText();
    m_flags = (m_flags & marks) | cachedInt;
    m_type = typeInt;
    m_int = value;
}

void CAttrValue::setPointer(void *value) {
    dropText();
    m_flags = (m_flags & marks) | cachedPointer;
    m_type = typePointer;
    m_pointer = value;
}

bool CAttrValue::getBool() const {
    if (m_flags & cachedBool)
        return m_bool;
    CAttrConversion convert = attrConversionTable[m_type][kindBool];
    if (convert != nullptr && convert(*this, &m_bool)) {
        m_flags |= cachedBool;
        return m_bool;
    }
    return false;
}

double CAttrValue::getReal() const {
    if (m_flags & cachedReal)
        return m_real;
    CAttrConversion convert = attrConversionTable[m_type][kindReal];
    if (convert != nullptr && convert(*this, &m_real)) {
        m_flags |= cachedReal;
        return m_real;
    }
    return 0.0;
}

int32_t CAttrValue::getInt() const {
    if (m_flags & cachedInt)
        return m_int;
    CAttrConversion convert = attrConversionTable[m_type][kindInt];
    if (convert != nullptr && convert(*this, &m_int)) {
        m_flags |= cachedInt;
        return m_int;
    }
    return 0;
}

void *CAttrValue::getPointer() const {
    if (m_flags & cachedPointer)
        return m_pointer;
    CAttrConversion convert = attrConversionTable[m_type][kindPointer];
    if (convert != nullptr && convert(*this, &m_pointer)) {
        m_flags |= cachedPointer;
        return m_pointer;
    }
    return nullptr;
}

const CString &CAttrValue::getText() const {
    if (m_flags & cachedText)
        return *m_text;
    CAttrConversion convert = attrConversionTable[m_type][kindText];
    CString converted;
    if (convert == nullptr || !convert(*this, &converted))
        return emptyString;
    CString *text = new CString(std::move(converted));
    delete m_text;
    m_text = text;
    m_flags |= cachedText;
    return *m_text;
}

} // namespace tarn
