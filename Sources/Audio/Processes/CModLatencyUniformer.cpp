/*
 * Holds the process reset, the definition factory and the parsing of the definition's latency
 * table. init rebuilds latencies from the "latencies" text each time, so a repeated init keeps no
 * old entries. Pieces with fewer than two fields, an unreadable number, a rate below 1 or a
 * negative sample count are dropped without an error.
 */
#include "Audio/Processes/CModLatencyUniformer.h"

#include "Core/CError.h"
#include "Core/CStringList.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/Processes/CModLatencyUniformer";

// Gives the value of one hexadecimal or decimal digit, or -1. parseField also rejects digits at or
// above the radix, so "a" in a decimal field fails.
int32_t digitValue(uint32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int32_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int32_t>(c - 'A' + 10);
    return -1;
}

} // namespace

void CModLatencyUniformer::reset() {
    // The terminal reset runs first, then each instance that has a module clears its delay line.
    CAudioProcessTerminal<CModLatencyUniformerModule>::reset();
    for (CAudioModuleInstance *instance : instances)
        if (instance->module != nullptr)
            moduleOf(*instance)->resetDelay();
}

CObject *CModLatencyUniformerDef::create(CObjectClass *record) {
    auto *object = new CModLatencyUniformerDef();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CAudioProcessBase *CModLatencyUniformerDef::newProcess() { return new CModLatencyUniformer(); }

bool CModLatencyUniformerDef::parseField(const CString &text, int32_t &value) {
    int32_t i = 0;
    const int32_t length = text.length();
    bool negative = false;
    if (i < length && text.charAt(i) == '-') {
        negative = true;
        ++i;
    }
    // "-0x1F" reads the sign, then radix 16 after the prefix, and gives -31; "#10" gives 16.
    int64_t radix = 10;
    if (i + 1 < length && text.charAt(i) == '0' && (text.charAt(i + 1) == 'x' || text.charAt(i + 1) == 'X')) {
        radix = 16;
        i += 2;
    } else if (i < length && (text.charAt(i) == '#' || text.charAt(i) == '$')) {
        radix = 16;
        ++i;
    }
    // A sign or prefix with no digits after it fails.
    if (i >= length)
        return false;
    int64_t result = 0;
    for (; i < length; ++i) {
        const int32_t digit = digitValue(text.charAt(i));
        if (digit < 0 || digit >= radix)
            return false;
        result = result * radix + digit;
        // Accumulation stops past 2^31, so the 64-bit value cannot overflow. 2147483648 itself
        // passes here for the negative case: "-2147483648" becomes INT32_MIN, while "2147483648"
        // fails the range check below.
        if (result > 2147483648LL)
            return false;
    }
    if (negative)
        result = -result;
    if (result > INT32_MAX || result < INT32_MIN)
        return false;
    value = static_cast<int32_t>(result);
    return true;
}

CError *CModLatencyUniformerDef::init() {
    // An error from the base init is returned with this unit's location and the definition's full
    // name.
    if (CError *error = CAudioProcessDefBase::init())
        return withLocation(error, kUnit, 113, getFullName());
    latencies.clear();
    CStringList pieces;
    getAttrString("latencies").split(pieces, ';', true);
    for (const CString *piece : pieces) {
        CStringList fields;
        piece->split(fields, '=', true);
        // Fields after the second are ignored.
        if (fields.count() < 2)
            continue;
        int32_t rate = 0;
        int32_t samples = 0;
        if (!parseField(*fields.at(0), rate) || !parseField(*fields.at(1), samples))
            continue;
        if (rate < 1 || samples < 0)
            continue;
        latencies.append(Entry{rate, samples});
    }
    return nullptr;
}

void CModLatencyUniformerDef::buildAttrTable(CObjectClass *record) {
    CAudioProcessDefBase::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("latencies", CAttrType::text);
}

} // namespace tarn
