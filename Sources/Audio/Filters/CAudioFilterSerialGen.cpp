#include "Audio/Filters/CAudioFilterSerialGen.h"

#include "Core/CStringList.h"
#include "Core/PoolAlloc.h"

namespace tarn {

namespace {

const char *const kUnit = "Sources/Audio/Filters/CAudioFilterSerialGen";

// Values scaled on the stack; more come from the pool.
constexpr int32_t kStackValues = 4;
// Digits past this many cannot change a double's value through the 64-bit accumulators without overflowing
// them; integer digits beyond it go on in floating point, fraction digits beyond it are dropped.
constexpr int32_t kExactDigits = 18;

// Nesting deeper than this counts as a loop.
constexpr int32_t kMaxNesting = 64;

// True when making `generator` would make `target` again, or nests too deep to tell.
bool reaches(const CAudioFilterGen *generator, const CAudioFilterSerialGen *target, int32_t depth) {
    if (generator == target || depth > kMaxNesting)
        return true;
    const auto *serial = dynamic_cast<const CAudioFilterSerialGen *>(generator);
    if (serial == nullptr)
        return false;
    for (int32_t i = 0; i < serial->getItemCount(); ++i)
        if (reaches(serial->getItem(i)->getGenerator(), target, depth + 1))
            return true;
    return false;
}

} // namespace

CError *CAudioFilterSerialGen::initChilds() {
    if (CError *error = CObject::initChilds())
        return withLocation(error, kUnit, __LINE__, getName());
    for (CObject *child : getChildren())
        if (auto *item = dynamic_cast<CAudioFilterSerialGenItem *>(child))
            m_items.append(item);
    // A stage that leads back to this generator would make it again without end. Whichever generator of such a
    // loop gathers its items last sees the whole loop, so the load always fails here instead.
    for (const CAudioFilterSerialGenItem *item : m_items)
        if (reaches(item->getGenerator(), this, 0)) {
            m_items.clear();
            return addError(nullptr, kUnit, __LINE__, getName(),
                            "@tarnstr_CAudioFilterSerialGen_initChilds_Loop Serial filter generator '%1' contains "
                            "itself through its stages.",
                            getFullName());
        }
    return nullptr;
}

void CAudioFilterSerialGen::make(CAudioFilterCoeffList &list, double rate, const double *values, int32_t count,
                                 const CAudioFilterValueNames &names, CORVELContext *context, void *extra) const {
    if (count < 0)
        count = 0;
    double onStack[kStackValues];
    double *scratch = onStack;
    if (count > kStackValues) {
        scratch = static_cast<double *>(poolAlloc(sizeof(double) * static_cast<uint64_t>(count)));
        if (scratch == nullptr)
            return;
    }
    for (const CAudioFilterSerialGenItem *item : m_items) {
        const CArray<double, 32> &factors = item->getFactors();
        for (int32_t k = 0; k < count; ++k)
            scratch[k] = (k < factors.count() ? factors[k] : 1.0) * values[k];
        if (CAudioFilterGen *generator = item->getGenerator())
            generator->make(list, rate, scratch, count, names, context, extra);
    }
    if (scratch != onStack)
        poolFree(scratch);
}

CObject *CAudioFilterSerialGen::create(CObjectClass *record) {
    auto *object = new CAudioFilterSerialGen();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CError *CAudioFilterSerialGenItem::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    if (CError *error = findObjectByAttr(&m_generator, "fltgen", true))
        return withLocation(error, kUnit, __LINE__, getName());
    m_factors.clear();
    parseFactors(getAttrString("adjust"), m_factors);
    return nullptr;
}

void CAudioFilterSerialGenItem::parseFactors(const CString &text, CArray<double, 32> &factors) {
    CStringList pieces;
    text.split(pieces, ',', true);
    for (const CString *piece : pieces) {
        double value = 1.0;
        if (!parseFactor(*piece, value))
            value = 1.0;
        factors.append(value);
    }
}

bool CAudioFilterSerialGenItem::parseFactor(const CString &piece, double &value) {
    const int32_t length = piece.length();
    int32_t at = 0;
    const bool negative = length > 0 && piece.charAt(0) == '-';
    if (negative)
        ++at;
    auto isDigit = [&](int32_t index) { return piece.charAt(index) >= '0' && piece.charAt(index) <= '9'; };

    int64_t whole = 0;
    int32_t wholeDigits = 0;
    double wholeBeyond = 0.0; // the integer part once it has outgrown the exact accumulator
    for (; at < length && isDigit(at); ++at) {
        const int64_t digit = piece.charAt(at) - '0';
        if (wholeDigits < kExactDigits)
            whole = whole * 10 + digit;
        else
            wholeBeyond = (wholeDigits == kExactDigits ? static_cast<double>(whole) : wholeBeyond) * 10.0 +
                          static_cast<double>(digit);
        ++wholeDigits;
    }
    int64_t fraction = 0;
    int32_t fractionDigits = 0;
    if (at < length && (piece.charAt(at) == '.' || piece.charAt(at) == ',')) {
        for (++at; at < length && isDigit(at); ++at)
            if (fractionDigits < kExactDigits) {
                fraction = fraction * 10 + (piece.charAt(at) - '0');
                ++fractionDigits;
            }
    }
    if (at != length)
        return false;
    double scale = 1.0;
    for (int32_t i = 0; i < fractionDigits; ++i)
        scale *= 10.0;
    const double integer = wholeDigits > kExactDigits ? wholeBeyond : static_cast<double>(whole);
    value = integer + static_cast<double>(fraction) / scale;
    if (negative)
        value = -value;
    return true;
}

CObject *CAudioFilterSerialGenItem::create(CObjectClass *record) {
    auto *object = new CAudioFilterSerialGenItem();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

void CAudioFilterSerialGenItem::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("adjust", CAttrType::text);
    record->declareAttr("fltgen", CAttrType::path);
}

} // namespace tarn
