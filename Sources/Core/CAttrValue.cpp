#include "Core/CAttrValue.h"

#include <atomic>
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

// Serialises the readers that replace a value's text form (rare: a text read of a value of another type); the
// numeric forms need no lock.
std::atomic_flag textLock = ATOMIC_FLAG_INIT;

constexpr std::memory_order relaxed = std::memory_order_relaxed;
constexpr std::memory_order acquire = std::memory_order_acquire;

} // namespace

CAttrValue::CAttrValue(const CAttrValue &other) { copyValueFrom(other); }

CAttrValue &CAttrValue::operator=(const CAttrValue &other) {
    if (this != &other)
        copyValueFrom(other);
    return *this;
}

CAttrValue::~CAttrValue() { delete m_text; }

void CAttrValue::copyValueFrom(const CAttrValue &other) {
    uint32_t carried = other.flags() & ~marks;
    if (other.m_type != typeText)
        carried &= ~cachedText;
    CString *text = carried & cachedText ? newHeapString(*other.m_text) : nullptr;
    delete m_text;
    m_text = text;
    m_type = other.m_type;
    if (carried & cachedBool)
        m_bool.store(other.m_bool.load(relaxed), relaxed);
    if (carried & cachedReal)
        m_real.store(other.m_real.load(relaxed), relaxed);
    if (carried & cachedInt)
        m_int.store(other.m_int.load(relaxed), relaxed);
    if (carried & cachedPointer)
        m_pointer.store(other.m_pointer.load(relaxed), relaxed);
    setCachedBits(carried);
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
        setCachedBits(0);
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
        m_type = typeText;
        setCachedBits(cachedText);
    }
}

void CAttrValue::setBool(bool value) {
    dropText();
    m_type = typeBool;
    m_bool.store(value, relaxed);
    setCachedBits(cachedBool);
}

void CAttrValue::setReal(double value) {
    dropText();
    m_type = typeReal;
    m_real.store(value, relaxed);
    setCachedBits(cachedReal);
}

void CAttrValue::setInt(int32_t value) {
    dropText();
    m_type = typeInt;
    m_int.store(value, relaxed);
    setCachedBits(cachedInt);
}

void CAttrValue::setPointer(void *value) {
    dropText();
    m_type = typePointer;
    m_pointer.store(value, relaxed);
    setCachedBits(cachedPointer);
}

// Each getter converts into a local, stores the form and only then publishes its bit: a concurrent reader sees
// the bit only with the form behind it, and readers converting at once store the same form.
bool CAttrValue::getBool() const {
    if (m_flags.load(acquire) & cachedBool)
        return m_bool.load(relaxed);
    CAttrConversion convert = attrConversionTable[m_type][kindBool];
    bool converted = false;
    if (convert != nullptr && convert(*this, &converted)) {
        m_bool.store(converted, relaxed);
        publish(cachedBool);
        return converted;
    }
    return false;
}

double CAttrValue::getReal() const {
    if (m_flags.load(acquire) & cachedReal)
        return m_real.load(relaxed);
    CAttrConversion convert = attrConversionTable[m_type][kindReal];
    double converted = 0.0;
    if (convert != nullptr && convert(*this, &converted)) {
        m_real.store(converted, relaxed);
        publish(cachedReal);
        return converted;
    }
    return 0.0;
}

int32_t CAttrValue::getInt() const {
    if (m_flags.load(acquire) & cachedInt)
        return m_int.load(relaxed);
    CAttrConversion convert = attrConversionTable[m_type][kindInt];
    int32_t converted = 0;
    if (convert != nullptr && convert(*this, &converted)) {
        m_int.store(converted, relaxed);
        publish(cachedInt);
        return converted;
    }
    return 0;
}

void *CAttrValue::getPointer() const {
    if (m_flags.load(acquire) & cachedPointer)
        return m_pointer.load(relaxed);
    CAttrConversion convert = attrConversionTable[m_type][kindPointer];
    void *converted = nullptr;
    if (convert != nullptr && convert(*this, &converted)) {
        m_pointer.store(converted, relaxed);
        publish(cachedPointer);
        return converted;
    }
    return nullptr;
}

const CString &CAttrValue::getText() const {
    if (m_flags.load(acquire) & cachedText)
        return *m_text;
    CAttrConversion convert = attrConversionTable[m_type][kindText];
    CString converted;
    if (convert == nullptr || !convert(*this, &converted))
        return emptyString;
    CString *made = new CString(std::move(converted));
    // The text form is a heap object: the first reader to get the lock puts its own in place, a later one
    // finds the bit set and drops its copy. The stale object goes only while no reader can hold it.
    CString *unused;
    while (textLock.test_and_set(std::memory_order_acquire)) {
    }
    if (m_flags.load(relaxed) & cachedText) {
        unused = made;
    } else {
        unused = m_text;
        m_text = made;
        publish(cachedText);
    }
    const CString &text = *m_text;
    textLock.clear(std::memory_order_release);
    delete unused;
    return text;
}

} // namespace tarn
