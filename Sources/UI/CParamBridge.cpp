/*
 * Ties a UI object to one parameter of an audio engine, reached through an interface client.
 * Setting the "param" attribute subscribes to a parameter path and yields listenerId. The engine
 * then fills paramInfo through onParamInfo and sends value changes to onParamValue, which reshapes
 * and updates the paramValues snapshot and tells listeners "param-change". Reads come from that
 * snapshot, falling back to its shared default block; writes convert normalized values to plain
 * ones and leave through sendChange, tagged with undoId. Undo records are opened by beginChange or
 * adopted by setUndoId, and closed by submitUndo or reset; listenerId and undoId are -1 while none
 * is held.
 */
#include "UI/CParamBridge.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Audio/CAudioParamChange.h"
#include "Audio/CAudioParamConverter.h"
#include "Audio/CAudioParamData.h"
#include "UI/CUIParam.h"

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/CParamBridge";

// The value records hold four components; larger elements are cut to them.
int32_t recordSize(int32_t elementSize) {
    // A negative size gives 0, so callers' loops run zero times.
    if (elementSize < 0)
        return 0;
    return elementSize < CUIParamValue::kComponents ? elementSize : CUIParamValue::kComponents;
}

// An integer text (decimal, or hexadecimal after "0x", "#" or "$"); anything else is the default.
int32_t intParam(CAttrMap &params, const char *name, int32_t defaultValue) {
    // A missing entry, or one whose value is none, gives the default.
    const CAttrMap::Node *node = params.find(name);
    if (node == nullptr || node->value.isNone())
        return defaultValue;
    return node->value.getText().toInt(defaultValue);
}

// A missing entry reads as false.
bool boolParam(CAttrMap &params, const char *name) {
    const CAttrMap::Node *node = params.find(name);
    return node != nullptr && node->value.getBool();
}

} // namespace

CParamBridge::CParamBridge() = default;

// The client binding is undone before the snapshot is cleared.
CParamBridge::~CParamBridge() {
    interfaceClient.unbind();
    paramValues.clear();
}

CObject *CParamBridge::create(CObjectClass *record) {
    auto *object = new CParamBridge();
    if (object != nullptr)
        object->setClassRecord(record);
    return object;
}

// Adds the "param" attribute, set through attrParam, and the "reset" event, handled by onReset, to
// the base class's table.
void CParamBridge::buildAttrTable(CObjectClass *record) {
    CObject::buildAttrTable(record);
    record->addAttr("param", TARN_ATTR_WRAPPER(CParamBridge, attrParam, kUnit));
    record->addEvent("reset", TARN_PARAM_EVENT_WRAPPER(CParamBridge, onReset, kUnit));
    // Read by name through links, parameter maps or by the objects that use them.
    record->declareAttr("interface-client", CAttrType::path);
}

// The client is found through the "interface-client" attribute declared in buildAttrTable.
CError *CParamBridge::init() {
    if (CError *error = CObject::init())
        return withLocation(error, kUnit, __LINE__, getName());
    interfaceClient.bind(this, emptyString, emptyString, nullptr, "interface-client");
    interfaceClient.setReportMissing(true);
    return nullptr;
}

// If the client can still be found, the subscription and any open undo record are dropped at the
// engine before the base deinit; without a client, both are left as they are.
void CParamBridge::deinit() {
    if (CAudioInterfaceClient *client = interfaceClient.find()) {
        if (listenerId != -1)
            client->unlistenParam(listenerId);
        if (undoId != -1)
            client->removeUndoData(undoId);
    }
    CObject::deinit();
}

// Any earlier subscription ends first and paramInfo.defined is cleared, whatever the new path is.
// An empty path or a missing client leaves listenerId at -1, with no subscription.
CError *CParamBridge::attrParam(CAttrValue &value) {
    const CString path = value.getText();
    CAudioInterfaceClient *client = interfaceClient.find();
    if (listenerId != -1) {
        if (client != nullptr)
            client->unlistenParam(listenerId);
        listenerId = -1;
        paramInfo.defined = 0;
    }
    if (!path.isEmpty() && client != nullptr)
        listenerId = client->listenParam(path, this);
    return nullptr;
}

// Missing parameters default to group 0, element 0, undo-id -1 and false for both flags; with
// those defaults, reset passes -1 as the record.
CError *CParamBridge::onReset(CAttrMap &params) {
    if (!isDefined())
        return nullptr;
    reset(intParam(params, "group", 0), intParam(params, "element", 0), intParam(params, "undo-id", -1),
          boolParam(params, "do-create-undo"), boolParam(params, "use-first-element"));
    return nullptr;
}

CError *CParamBridge::onParamInfo(CInputStream &stream) {
    if (CError *error = paramInfo.load(stream))
        return withLocation(error, kUnit, __LINE__, getName());
    return nullptr;
}

// A change is accepted only if it has the shape that paramInfo describes; any other change is
// dropped.
void CParamBridge::onParamValue(const CAudioParamChange &change) {
    if (!isDefined())
        return;
    CAudioParamChange shape;
    paramInfo.describeChange(shape);
    if (!shape.hasShapeOf(change))
        return;
    // The snapshot is reshaped from paramInfo before its first change, and again whenever its
    // shape differs from the change's; only then is the change applied.
    if (!paramValues.isInitialised() || !paramValues.hasShapeOf(change))
        paramValues.setShape(paramInfo);
    paramValues.applyChange(change);
    // Listeners receive the changed range: group, first element, element count, and is-replacing
    // as 0 or 1. Any error they return is logged here, not passed on.
    CAttrMap params;
    params.findOrInsert("group")->value.setInt(change.group);
    params.findOrInsert("element-offset")->value.setInt(change.firstElement);
    params.findOrInsert("element-count")->value.setInt(change.elementCount);
    params.findOrInsert("is-replacing")->value.setInt(change.isReplacing != 0 ? 1 : 0);
    logAndRelease(withLocation(notifyWithParams("param-change", params), kUnit, __LINE__, getFullName()));
}

// --- conversions ---

const CAudioParamConverter *CParamBridge::converter(int32_t component) const {
    // There is no converter while the parameter is undefined or for a component outside the
    // converter list; the conversions below then give 0.0 and the formatters an empty text.
    if (!isDefined() || component < 0 || component >= paramInfo.converters.count())
        return nullptr;
    return paramInfo.converters[component];
}

double CParamBridge::toPlainValue(double normalized, int32_t component) const {
    const CAudioParamConverter *cvt = converter(component);
    return cvt != nullptr ? cvt->toPlainValue(paramInfo, component, normalized) : 0.0;
}

double CParamBridge::toNormalizedValue(double plain, int32_t component) const {
    const CAudioParamConverter *cvt = converter(component);
    return cvt != nullptr ? cvt->toNormalizedValue(paramInfo, component, plain) : 0.0;
}

// Converts to the plain value first, then formats it through formatPlainValue.
CString &CParamBridge::formatNormalizedValue(CString &out, double normalized, int32_t component, int32_t digits) const {
    const CAudioParamConverter *cvt = converter(component);
    if (cvt == nullptr) {
        out = emptyString;
        return out;
    }
    return formatPlainValue(out, cvt->toPlainValue(paramInfo, component, normalized), component, digits);
}

CString &CParamBridge::formatPlainValue(CString &out, double plain, int32_t component, int32_t digits) const {
    const CAudioParamConverter *cvt = converter(component);
    if (cvt == nullptr) {
        out = emptyString;
        return out;
    }
    // A digit count below 1 is passed on as 0.
    return cvt->formatValue(out, paramInfo, component, plain, &paramValues.getItems(), digits < 1 ? 0 : digits);
}

// --- reads ---

const double *CParamBridge::sharedElement(int32_t element) const {
    // The shared block holds length / size default elements; a size of 0, fewer values than one
    // element, or a negative element gives null.
    const int32_t size = paramValues.getElementSize();
    const int32_t length = paramValues.getDefaultCount();
    if (size <= 0 || length < size || element < 0)
        return nullptr;
    const double *block = paramValues.getDefaultValues();
    // An element past the end of the block reads element 0: with size 2 and length 6 there are 3
    // elements, so element 5 returns the start of the block.
    return element < length / size ? block + static_cast<int64_t>(element) * size : block;
}

const double *CParamBridge::elementAddress(int32_t group, int32_t element) const {
    const int32_t size = paramValues.getElementSize();
    if (size <= 0 || element < 0)
        return nullptr;
    // A single-group parameter reads group 0, whatever group is asked for.
    if (isSingleGroup())
        group = 0;
    if (group >= 0 && paramValues.isInitialised() && group < paramValues.getGroupCount() &&
        element < paramValues.getElementCount(group)) {
        const double *values = paramValues.getValues(group);
        if (values != nullptr)
            return values + static_cast<int64_t>(element) * size;
    }
    // A group or element outside the snapshot, or a group without values, reads the shared default
    // element instead.
    return sharedElement(element);
}

// out is emptied first, so every early return leaves it empty; unlike formatPlainValue, this
// passes digits on unchanged.
void CParamBridge::formatValue(int32_t group, int32_t element, int32_t component, CString &out, int32_t digits) const {
    out = emptyString;
    const CAudioParamConverter *cvt = converter(component);
    const double *values = elementAddress(group, element);
    if (cvt == nullptr || values == nullptr || component >= paramValues.getElementSize())
        return;
    cvt->formatValue(out, paramInfo, component, values[component], &paramValues.getItems(), digits);
}

void CParamBridge::getValues(int32_t group, int32_t element, CUIParamValue &out) const {
    const double *values = elementAddress(group, element);
    if (values == nullptr) {
        // Nothing stored to address (no shape, no shared block, a negative element): zeros.
        out = CUIParamValue();
        return;
    }
    // Only the first recordSize components of out are written: with a 2-component element,
    // value[2] and value[3] keep whatever out held.
    const int32_t n = recordSize(paramValues.getElementSize());
    for (int32_t i = 0; i < n; ++i)
        out.value[i] = values[i];
}

void CParamBridge::getNormalizedValues(int32_t group, int32_t element, CUIParamValue &out) const {
    getValues(group, element, out);
    const int32_t n = recordSize(paramValues.getElementSize());
    for (int32_t i = 0; i < n; ++i)
        out.value[i] = toNormalizedValue(out.value[i], i);
}

// Reads only the shared default block, not the values stored for a group.
double CParamBridge::getComponent(int32_t element, int32_t component) const {
    if (!isDefined() || component < 0 || component >= paramValues.getElementSize())
        return 0.0;
    const double *values = sharedElement(element);
    return values != nullptr ? values[component] : 0.0;
}

double CParamBridge::getNormalizedComponent(int32_t element, int32_t component) const {
    // An undefined parameter reads as 0.5.
    if (!isDefined())
        return 0.5;
    return toNormalizedValue(getComponent(element, component), component);
}

// group is taken as 0 for a single-group parameter, and a negative group has no elements.
int32_t CParamBridge::getElementCount(int32_t group) const {
    if (isSingleGroup())
        group = 0;
    if (group < 0)
        return 0;
    return paramValues.getElementCount(group);
}

// --- writes ---

void CParamBridge::setValues(int32_t group, int32_t element, const CUIParamValue &values) {
    // Without a positive element size, nothing is sent.
    const int32_t size = paramValues.getElementSize();
    if (size <= 0)
        return;
    // An element wider than a record sends its further components from the stored values.
    CArray<double, 16 * sizeof(double)> element1;
    element1.resize(size);
    const double *stored = elementAddress(group, element);
    // With a 6-component element, components 0 to 3 come from values and components 4 and 5 from
    // the stored element, or are 0.0 when nothing is stored.
    for (int32_t i = 0; i < size; ++i)
        element1[i] = i < CUIParamValue::kComponents ? values.value[i] : (stored != nullptr ? stored[i] : 0.0);
    // Sends one element, with isReplacing false.
    changeValues(isSingleGroup() ? 0 : group, element, 1, element1.data(), false);
}

void CParamBridge::setNormalizedValues(int32_t group, int32_t element, const CUIParamValue &values) {
    CUIParamValue plain = values;
    const int32_t n = recordSize(paramValues.getElementSize());
    for (int32_t i = 0; i < n; ++i)
        plain.value[i] = toPlainValue(values.value[i], i);
    setValues(group, element, plain);
}

void CParamBridge::setNormalizedRecords(int32_t group, int32_t firstElement, int32_t count,
                                        const CUIParamValue *records, bool isReplacing) {
    // The flat array must stay within kMaxValues. The product is taken in 64 bits so a large count
    // cannot wrap around the check, which also keeps count * size within int32_t for the resize.
    const int32_t size = paramValues.getElementSize();
    if (size <= 0 || count < 0 || (count > 0 && records == nullptr) ||
        static_cast<int64_t>(count) * size > CAudioParamStorage::kMaxValues)
        return;
    CArray<double, 16 * sizeof(double)> plain;
    plain.resize(count * size);
    // Unlike setValues, components beyond a record are sent as 0.0 instead of being taken from the
    // stored values.
    for (int32_t e = 0; e < count; ++e)
        for (int32_t i = 0; i < size; ++i)
            plain[e * size + i] = i < CUIParamValue::kComponents ? toPlainValue(records[e].value[i], i) : 0.0;
    changeValues(isSingleGroup() ? 0 : group, firstElement, count, plain.data(), isReplacing);
}

void CParamBridge::setValueText(int32_t group, int32_t element, int32_t component, const CString &text) {
    const int32_t size = paramValues.getElementSize();
    if (!isDefined() || component < 0 || component >= size)
        return;
    // A string item goes out in a copy of the data set; the echo brings it into the snapshot.
    CAudioParamData items;
    items.assign(paramValues.getItems());
    double value = 0.0;
    // For a non-numeric parameter, the text is added to the copied data set and the value sent is
    // the number addString returns. A numeric parameter parses the text instead, and text that
    // fails to parse sends nothing.
    if (paramValues.getDataType() != CAudioParamInfo::kNumeric) {
        value = items.addString(text);
    } else {
        const CAudioParamConverter *cvt = converter(component);
        uint8_t ok = 0;
        if (cvt != nullptr)
            value = cvt->parseValue(paramInfo, component, text, &ok);
        if (ok == 0)
            return;
    }
    CArray<double, 16 * sizeof(double)> values;
    values.resize(size);
    const double *stored = elementAddress(group, element);
    // The other components keep their stored values, or are 0.0 when nothing is stored.
    for (int32_t i = 0; i < size; ++i)
        values[i] = stored != nullptr ? stored[i] : 0.0;
    values[component] = value;
    // A negative target group or element stops here, before isChanged is set.
    const int32_t target = isSingleGroup() ? 0 : group;
    if (target < 0 || element < 0)
        return;
    isChanged = true;
    sendChange(target, element, 1, values.data(), false, &items, undoId);
}

void CParamBridge::changeValues(int32_t group, int32_t firstElement, int32_t count, const double *values,
                                bool isReplacing) {
    // setValues and setNormalizedRecords send through here. An undefined parameter, a negative
    // group, first element or count, or no element size sends nothing.
    if (!isDefined() || group < 0 || firstElement < 0 || count < 0 || paramValues.getElementSize() <= 0)
        return;
    isChanged = true;
    sendChange(group, firstElement, count, values, isReplacing, &paramValues.getItems(), undoId);
}

void CParamBridge::sendChange(int32_t group, int32_t firstElement, int32_t count, const double *values,
                              bool isReplacing, const CAudioParamData *dataSet, int32_t recordId) {
    const int32_t size = paramValues.getElementSize();
    // A group beyond the snapshot's groups counts as holding no elements.
    const int32_t current = group < paramValues.getGroupCount() ? paramValues.getElementCount(group) : 0;
    CArray<double, 16 * sizeof(double)> widened;
    int32_t first = firstElement;
    int32_t total = count;
    const double *sent = values;
    if (firstElement > current) {
        // The group holds no elements between its end and the first written one: they go out too, from the
        // shared block, so the group stays without gaps.
        const int64_t n = static_cast<int64_t>(firstElement - current) + count;
        // A change that the filled gap would push past kMaxValues is not sent at all.
        if (n * size > CAudioParamStorage::kMaxValues)
            return;
        widened.resize(static_cast<int32_t>(n * size));
        // With current 2, firstElement 5, count 1 and size 2, n is 4: elements 2 to 4 come from
        // the shared block, the written element fills indices 6 and 7, and the change starts at
        // element 2 with 4 elements.
        for (int32_t e = current; e < firstElement; ++e) {
            const double *fill = sharedElement(e);
            for (int32_t i = 0; i < size; ++i)
                widened[(e - current) * size + i] = fill != nullptr ? fill[i] : 0.0;
        }
        for (int32_t i = 0; i < count * size; ++i)
            widened[(firstElement - current) * size + i] = values[i];
        first = current;
        total = static_cast<int32_t>(n);
        sent = widened.data();
    }
    CAudioParamChange change;
    paramValues.copyShapeTo(change);
    change.group = group;
    change.firstElement = first;
    change.elementCount = total;
    change.isReplacing = isReplacing ? 1 : 0;
    change.originator = this;
    change.values = sent;
    change.dataSet = dataSet;
    if (CAudioInterfaceClient *client = interfaceClient.get())
        client->changeParam(listenerId, change, recordId);
}

// Replaces destGroup wholesale with the elements of sourceGroup, under copyUndoId. A source past
// the snapshot, or one without elements, sends an empty replacement with no values.
void CParamBridge::copyGroup(int32_t sourceGroup, int32_t destGroup, int32_t copyUndoId) {
    if (!isDefined() || isSingleGroup() || sourceGroup < 0 || destGroup < 0)
        return;
    const int32_t count = sourceGroup < paramValues.getGroupCount() ? paramValues.getElementCount(sourceGroup) : 0;
    sendChange(destGroup, 0, count, count > 0 ? paramValues.getValues(sourceGroup) : nullptr, true,
               &paramValues.getItems(), copyUndoId);
}

// --- undo records ---

CString CParamBridge::groupName(int32_t group) const {
    // Group names come from the client when it can be found; otherwise the group number counts
    // from 1, so group 0 becomes "1".
    if (CAudioInterfaceClient *client = const_cast<CParamBridge *>(this)->interfaceClient.find())
        return client->getGroupName(group);
    return CString::fromInt(group + 1);
}

void CParamBridge::beginChange(int32_t group, bool mergeFlag, int32_t mergeKey, const CArray<int32_t> *groupList) {
    if (!isDefined())
        return;
    CAudioInterfaceClient *client = interfaceClient.get();
    if (client == nullptr)
        return;
    // Opening a record drops any record still open at the engine.
    if (undoId != -1)
        client->removeUndoData(undoId);
    CString title(paramInfo.visualName);
    title.append(" change");
    // For a multi-group parameter, the title adds in parentheses the group's name, or the name of
    // each group in groupList separated by commas.
    if (!isSingleGroup()) {
        title.append(" (");
        if (groupList == nullptr || groupList->isEmpty()) {
            title.append(groupName(group));
        } else {
            for (int32_t i = 0; i < groupList->count(); ++i) {
                if (i > 0)
                    title.append(", ");
                title.append(groupName((*groupList)[i]));
            }
        }
        title.append(")");
    }
    // isChanged starts false for the new record.
    undoId = client->createUndoData(title, mergeFlag, static_cast<uint32_t>(mergeKey));
    isChanged = false;
}

// -1 forgets the held id without removing its record at the engine. Any other id replaces the held
// one, removing the old record first, and clears isChanged.
void CParamBridge::setUndoId(int32_t id) {
    if (id == -1) {
        undoId = -1;
        return;
    }
    // Adopting the record already held must not drop it at the engine.
    if (!isDefined() || id == undoId)
        return;
    if (undoId != -1)
        if (CAudioInterfaceClient *client = interfaceClient.get())
            client->removeUndoData(undoId);
    undoId = id;
    isChanged = false;
}

// The id is cleared even when no client is bound, so the record is no longer tracked here.
void CParamBridge::submitUndo() {
    if (undoId == -1)
        return;
    if (CAudioInterfaceClient *client = interfaceClient.get())
        client->submitUndoData(undoId, emptyString);
    undoId = -1;
}

// Handles three cases. If a record is given, or no undo is wanted, the reset goes into resetUndoId
// as passed. If a record is open, the reset goes into it and the record is submitted. Otherwise
// reset creates a record of its own, fills it and submits it at once.
void CParamBridge::reset(int32_t group, int32_t element, int32_t resetUndoId, bool doCreateUndo, bool useFirstElement) {
    CAudioInterfaceClient *client = interfaceClient.get();
    if (client == nullptr)
        return;
    if (resetUndoId != -1 || !doCreateUndo) {
        client->resetParam(listenerId, group, element, resetUndoId, useFirstElement);
        return;
    }
    if (undoId >= 0) {
        // The reset closes the open record: it is submitted here, so nothing may go into it afterwards.
        isChanged = true;
        client->resetParam(listenerId, group, element, undoId, useFirstElement);
        client->submitUndoData(undoId, emptyString);
        undoId = -1;
        return;
    }
    CString title(paramInfo.visualName);
    title.append(" reset");
    // Group -1, or a single-group parameter, leaves the group name out of the title.
    if (group != -1 && !isSingleGroup()) {
        title.append(" (");
        title.append(groupName(group));
        title.append(")");
    }
    // The record is created without merging, with the merge key -1 converted to its unsigned
    // value.
    const int32_t id = client->createUndoData(title, false, static_cast<uint32_t>(-1));
    client->resetParam(listenerId, group, element, id, useFirstElement);
    client->submitUndoData(id, emptyString);
}

} // namespace tarn
