/*
 * Binds one host-facing normalised value to one element of one group of a runtime parameter,
 * through the parameter's first converter. init resolves the collector, name, group and element,
 * acquires the parameter, joins its notifications and seeds hostValue. Host writes enter through
 * setNormalizedValue, which builds a non-replacing change tagged with this object as originator.
 * Other writers' changes return through onParamChanged, which recomputes the normalised value and
 * defers a report to the host bridge. Every access to the parameter's values holds a
 * CAudioParamLock, and isUsable gates each use of the converter.
 */
#include "Audio/CAudioExtParam.h"

#include "Audio/CAudioExtParamHostBridge.h"
#include "Audio/CAudioParam.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamLock.h"
#include "Audio/CAudioParamNotification.h"
#include "Core/CError.h"
#include "Core/CaseFold.h"

#include <cmath>
#include <utility>

namespace tarn {

namespace {

const char kUnit[] = "Sources/Audio/CAudioExtParam";

using ValueArray = CArray<double, 16 * sizeof(double)>;

// A host value: a number inside 0..1, 0 for one that is not a number (a parameter may be written beyond its
// range, and hosts send values outside 0..1 now and then).
double hostClamped(double normalized) {
    // NaN fails every comparison, so it needs its own test before the clamp. For example, 1.3
    // becomes 1 and -0.2 becomes 0.
    if (std::isnan(normalized))
        return 0.0;
    return normalized < 0.0 ? 0.0 : normalized > 1.0 ? 1.0 : normalized;
}

} // namespace

CObject *CAudioExtParam::create(CObjectClass *record) {
    auto *object = new CAudioExtParam();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

CError *CAudioExtParam::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    // hostValue and hostBridge are reset first, so an init that fails later leaves them at 0 and
    // null.
    hostValue.store(0.0);
    hostBridge = nullptr;
    if (CError *error = findObjectByAttr<CAudioParamCollector>(&collector, "param-collector", true))
        return withLocation(error, kUnit, __LINE__, getName());
    extName = getAttrString("ext-name");
    // An empty name or one longer than 7 characters fails init. The check runs before the
    // parameter is acquired or connected.
    if (extName.isEmpty() || extName.length() > kHostTextChars)
        return addError(nullptr, kUnit, __LINE__, getName(),
                        "@tarnstr_CAudioExtParam_attrExtName_LongName Externalized parameter name '%1' is too long",
                        extName);
    element = getAttrInt("element-index");
    group = getAttrInt("group");
    param = collector->acquireParam(getAttrString("param-name"));
    connect(collector, param);
    CAudioParamLock lock(*param, nullptr);
    // With an unusable parameter, hostValue stays at 0.
    if (isUsable())
        hostValue.store(hostClamped(param->info.converters[0]->toNormalizedValue(param->info, 0, elementValue())));
    return nullptr;
}

void CAudioExtParam::deinit() {
    disconnect();
    CObject::deinit();
}

bool CAudioExtParam::isUsable() const {
    const CAudioParamInfo &info = param->info;
    return info.defined && info.elementSize == 1 && info.dataType == CAudioParamInfo::kNumeric &&
           !info.converters.isEmpty() && info.converters[0] != nullptr;
}

double CAudioExtParam::elementValue() const {
    // Without an initialised snapshot the element reads 0; otherwise valueAt supplies the value.
    return param->valueSnapshot.isInitialised() ? param->valueAt(group, element) : 0.0;
}

void CAudioExtParam::setNormalizedValue(double value) {
    // NaN and infinities are dropped outright here rather than clamped.
    if (param == nullptr || !std::isfinite(value))
        return;
    // Hosts send values outside 0..1 now and then; the mappings would extrapolate them past the range.
    const double x = hostClamped(value);
    CAudioParamLock lock(*param, nullptr);
    // The clamped value is compared, so writing 1.2 after 1.0 does nothing. A negative group or
    // element also writes nothing.
    if (!isUsable() || x == hostValue.load() || group < 0 || element < 0)
        return;
    hostValue.store(x);
    const CAudioParamInfo &info = param->info;
    const double plain = info.converters[0]->toPlainValue(info, 0, x);
    const CAudioParamStorage &values = param->valueSnapshot;
    // held is how many elements the group already stores, or 0 when the snapshot is not
    // initialised.
    const int32_t held = values.isInitialised() ? values.getElementCount(group) : 0;

    CAudioParamChange change;
    values.copyShapeTo(change);
    change.group = group;
    // The change is non-replacing, so elements outside the run keep their values. The originator
    // lets onParamChanged skip the echo of this write.
    change.isReplacing = 0;
    change.originator = static_cast<CObject *>(this);
    change.dataSet = &values.getItems();
    ValueArray written;
    // Example: the group holds 2 elements and the bound element is 5. The common values of
    // elements 2, 3 and 4 are appended, then the plain value, giving firstElement 2 and
    // elementCount 4.
    if (held < element) {
        // The elements before the bound one take their common values, so the change leaves no gap.
        for (int32_t i = held; i < element; ++i)
            written.append(param->valueAt(-1, i));
        change.firstElement = held;
    } else {
        change.firstElement = element;
    }
    written.append(plain);
    change.elementCount = written.count();
    change.values = written.data();
    // change.values points into written, which lives until applyChange returns.
    param->applyChange(change, &lock, CAudioParamChangeContext{});
}

CString CAudioExtParam::getLabel() {
    if (param == nullptr)
        return CString();
    CAudioParamLock lock(*param, nullptr);
    return isUsable() ? param->info.converters[0]->label : CString();
}

CString CAudioExtParam::getDisplay() { return formatNormalizedValue(hostValue.load()); }

CString CAudioExtParam::formatNormalizedValue(double value) {
    CString text;
    if (param == nullptr || std::isnan(value))
        return text;
    // The value is clamped before conversion, and format 2 is the short display form.
    const double x = hostClamped(value);
    CAudioParamLock lock(*param, nullptr);
    if (!isUsable())
        return text;
    const CAudioParamInfo &info = param->info;
    const CAudioParamConverter &converter = *info.converters[0];
    converter.formatValue(text, info, 0, converter.toPlainValue(info, 0, x), &param->valueSnapshot.getItems(), 2);
    return text;
}

bool CAudioExtParam::findDisplayedValue(const CString &text, double &plain) const {
    const CAudioParamInfo &info = param->info;
    const CAudioParamConverter &converter = *info.converters[0];
    double low = CAudioParamConverter::getMin(info, 0);
    double high = CAudioParamConverter::getMax(info, 0);
    // Reversed bounds are swapped and rounded inward to whole numbers, so a range of 0.5..3.7
    // tries 1, 2 and 3.
    if (low > high)
        std::swap(low, high);
    low = std::ceil(low);
    high = std::floor(high);
    // A range of more steps than a host could list is no list of settings.
    if (!(high - low < kMaxDisplayedSteps))
        return false;
    CString shown;
    for (double v = low; v <= high; v += 1.0) {
        // Each candidate tries the short form 2 before the full form 0. The first match in
        // ascending order wins.
        for (int32_t form : {2, 0}) {
            converter.formatValue(shown, info, 0, v, &param->valueSnapshot.getItems(), form);
            if (equalsIgnoringCase(shown, text)) {
                plain = v;
                return true;
            }
        }
    }
    return false;
}

bool CAudioExtParam::parseNormalizedValue(const CString &text, double &normalized) {
    // 0.5 is the result left when there is no parameter or no usable description.
    normalized = 0.5;
    if (param == nullptr)
        return false;
    CAudioParamLock lock(*param, nullptr);
    if (!isUsable())
        return false;
    const CAudioParamInfo &info = param->info;
    const CAudioParamConverter &converter = *info.converters[0];
    const CString typed = text.trim();
    double plain = 0.0;
    // An empty text names no value, whatever a converter makes of it.
    bool read = !typed.isEmpty() && converter.isDiscrete != 0 && findDisplayedValue(typed, plain);
    if (!read && !typed.isEmpty()) {
        uint8_t ok = 0;
        plain = converter.parseValue(info, 0, typed, &ok);
        read = ok != 0;
    }
    // The unit a host shows beside the number may be typed with it.
    const CString &label = converter.label;
    // Example: with label "dB", the text "-3 dB" ends in "dB" ignoring case, so the trimmed "-3"
    // is parsed. The text must be longer than the label, so a bare "dB" is never tried.
    if (!read && !label.isEmpty() && typed.length() > label.length() &&
        equalsIgnoringCase(typed.substring(typed.length() - label.length()), label)) {
        uint8_t ok = 0;
        plain = converter.parseValue(info, 0, typed.substring(0, typed.length() - label.length()).trim(), &ok);
        read = ok != 0;
    }
    // A text that does not read yields the element's current value, normalised, together with
    // false.
    if (!read)
        plain = elementValue();
    normalized = converter.toNormalizedValue(info, 0, plain);
    return read;
}

void CAudioExtParam::onNotify(const CBridgeNotification *record) {
    // Only a non-null record is passed on, and it is read as a parameter notification.
    if (record != nullptr)
        onParamChanged(*static_cast<const CAudioParamNotification *>(record));
}

void CAudioExtParam::onParamChanged(const CAudioParamNotification &notification) {
    const CAudioParamChange *change = notification.change;
    if (change == nullptr || param == nullptr || notification.param != param)
        return;
    // A change of every group skips the originator, group and element filters and always leads to
    // a recomputation.
    if (change->group != CAudioParamChange::kAllGroups) {
        if (change->originator == static_cast<const CObject *>(this) || change->group != group)
            return;
        // A replacing change also takes every element past its run back to the common values.
        if (element < change->firstElement ||
            (!change->isReplacing &&
             static_cast<int64_t>(element) >= static_cast<int64_t>(change->firstElement) + change->elementCount))
            return;
    }
    if (!isUsable())
        return;
    const double raw = param->info.converters[0]->toNormalizedValue(param->info, 0, elementValue());
    if (std::isnan(raw))
        return;
    const double normalized = hostClamped(raw);
    // Only a changed clamped value is stored and reported, so repeated notifications with the same
    // value report nothing.
    if (normalized == hostValue.load())
        return;
    hostValue.store(normalized);
    // The report is deferred to the notifying lock. Without a bridge or a lock, hostValue still
    // updates but nothing is reported.
    if (hostBridge != nullptr && notification.lock != nullptr)
        notification.lock->deferHostNotification(hostBridge, hostIndex, normalized);
}

void CAudioExtParam::copyToHost(const CString &text, char *buffer, int32_t maxChars) {
    if (buffer == nullptr || maxChars < 0)
        return;
    // Copies the smaller of the length and maxChars, then zero-fills through index maxChars, so
    // the buffer needs maxChars + 1 bytes. For example, "Volume" with maxChars 4 gives "Volu"
    // followed by 0.
    const int32_t n = text.length() < maxChars ? text.length() : maxChars;
    for (int32_t i = 0; i < n; ++i)
        buffer[i] = static_cast<char>(text.charAt(i) & 0xFF);
    for (int32_t i = n; i <= maxChars; ++i)
        buffer[i] = 0;
}

void CAudioExtParam::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("element-index", CAttrType::integer);
    record->declareAttr("ext-name", CAttrType::text);
    record->declareAttr("group", CAttrType::integer);
    record->declareAttr("param-name", CAttrType::text);
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("param-collector", CAttrType::path);
}

} // namespace tarn
