/*
 * Computes a value list's items from engine data, chosen by the "mode" attribute. `init` parses
 * the mode and binds the interface client or group selector. It also records which UI-parameter
 * kinds must be registered and creates those children from the "ui-param-tag" template. The
 * children report back through the update-handler callbacks, which file them by name in `uiParams`
 * and keep `isReady`. Attribute changes, count events, group changes, every reported parameter
 * change and each change of readiness call `rebuild`, which reaches `fill` and its per-mode branch
 * here.
 */
#include "UI/CValueListAudio.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/CObjectClass.h"
#include "Core/FormatDouble.h"
#include "Core/Nearest.h"
#include "Core/PassOn.h"
#include "UI/CParamBridge.h"
#include "UI/CParamGroupSelector.h"
#include "UI/CUIParam.h"
#include "UI/RoutingLabels.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/CValueListAudio";

// The engine's marker of an enumeration without an upper end.
constexpr int32_t kOpenEnumEnd = 8388608;

// Positions match the Mode enum, since `init` stores the found index as `mode`: "manual" is 0,
// "audio-param-values" is 9.
const char *const kModeNames[] = {"manual",           "audio-groups",      "audio-curgroup", "audio-channels",
                                  "audio-ins",        "audio-min-max",     "audio-outs",     "audio-routing-labels",
                                  "audio-enum-value", "audio-param-values"};

// The found position is stored as `routingLabelMode`.
const char *const kRoutingModeNames[] = {"full",
                                         "active-channels",
                                         "active-channel-names",
                                         "active-groups",
                                         "active-groups-with-channels",
                                         "active-group-per-channel"};

struct KindName {
    const char *name;
    int32_t kind;
};

// The names `createParam` gives the children; a child's name picks its kind on registration.
const KindName kKindNames[] = {
    {"ui-param-grouping", CValueListAudio::kGrouping},
    {"ui-param-group-names", CValueListAudio::kGroupNames},
    {"ui-param-in-channel-names", CValueListAudio::kInChannelNames},
    {"ui-param-in-routing", CValueListAudio::kInRouting},
    {"ui-param-ms-pairs", CValueListAudio::kMsPairs},
    {"ui-param-sidechain", CValueListAudio::kSideChain},
    {"ui-param-channel-mute", CValueListAudio::kChannelMute},
    {"ui-param-value", CValueListAudio::kValue},
    {"ui-param-group-color", CValueListAudio::kGroupColor},
};

// -1 for any other name, which registration ignores.
int32_t kindOf(const CString &name) {
    for (const KindName &entry : kKindNames)
        if (name == entry.name)
            return entry.kind;
    return -1;
}

// Exact, case-sensitive match; -1 when absent.
int32_t indexOf(const CString &text, const char *const *names, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (text == names[i])
            return i;
    return -1;
}

} // namespace

CObject *CValueListAudio::create(CObjectClass *record) {
    auto *list = new CValueListAudio();
    if (list != nullptr)
        list->setClassRecord(record);
    return list;
}

void CValueListAudio::buildAttrTable(CObjectClass *record) {
    CValueList::buildAttrTable(record);
    record->addAttr("routing-label-show-all-groups",
                    TARN_ATTR_WRAPPER(CValueListAudio, attrRoutingLabelShowAllGroups, kUnit));
    record->addAttr("value-count", TARN_ATTR_WRAPPER(CValueListAudio, attrValueCount, kUnit));
    record->addEvent("group-change", TARN_PARAM_EVENT_WRAPPER(CValueListAudio, onGroupChange, kUnit));
    // Read by name at initialisation or by the operations that use them.
    record->declareAttr("bridge", CAttrType::text);
    record->declareAttr("enum-max-index", CAttrType::integer);
    record->declareAttr("enum-min-index", CAttrType::integer);
    record->declareAttr("format", CAttrType::text);
    record->declareAttr("format-id", CAttrType::text);
    record->declareAttr("group-selector", CAttrType::path);
    record->declareAttr("is-enum-index-mode", CAttrType::boolean);
    record->declareAttr("is-hide-reserve", CAttrType::boolean);
    record->declareAttr("max-value", CAttrType::real);
    record->declareAttr("min-value", CAttrType::real);
    record->declareAttr("mode", CAttrType::text);
    record->declareAttr("routing-label-mode", CAttrType::text);
    record->declareAttr("routing-label-disable-current", CAttrType::boolean);
    record->declareAttr("group-color-swatch", CAttrType::path);
    record->declareAttr("ui-param-tag", CAttrType::text);
}

CValueListAudio::~CValueListAudio() = default;

CError *CValueListAudio::init() {
    TARN_PASS_ON(CValueList::init());
    const CString &modeText = getAttrString("mode");
    // An unknown mode fails initialisation with the text as written.
    mode = indexOf(modeText, kModeNames, static_cast<int32_t>(std::size(kModeNames)));
    if (mode < 0)
        return addError(nullptr, kUnit, __LINE__, getFullName(),
                        "@tarnstr_CValueListAudio_init_InvalidMode Invalid value list mode specified: %1", modeText);
    hideReserve = getAttrBool("is-hide-reserve");

    // The first switch sets links, subscriptions and required kinds; the second creates the
    // children those kinds come from.
    switch (mode) {
    case kCurrentGroup:
        requiredKinds.append(kGroupNames);
        bindGroupSelector();
        break;
    case kMinMax:
        format = getAttrString("format");
        maxValue = getAttrReal("max-value");
        minValue = getAttrReal("min-value");
        {
            const CString &style = getAttrString("format-id");
            // "knob-circle" gives style 1, "automation-string" or "normal" gives 2, and anything
            // else gives -1, which makes `fillMinMax` use the parameter's element texts.
            formatStyle = style == "knob-circle" ? 1 : (style == "automation-string" || style == "normal" ? 2 : -1);
        }
        break;
    case kEnumValue:
    case kParamValues:
        requiredKinds.append(kValue);
        break;
    case kGroups:
    case kChannels:
    case kInputs:
    case kOutputs:
    case kRoutingLabels: {
        interfaceClient.bind(this, CString("ui.interface-client"), emptyString, nullptr, emptyString);
        if (interfaceClient.find() == nullptr)
            return addError(nullptr, kUnit, __LINE__, getFullName(),
                            "@tarnstr_CValueListAudio_updateValues_NoInterfaceClient Unable to locate interface "
                            "client.");
        // "audio-ins", "audio-outs" and "audio-routing-labels" all follow the input and output
        // counts.
        const char *countEvent = mode == kGroups     ? "update-group-count"
                                 : mode == kChannels ? "update-internal-channel-count"
                                                     : "update-io-channel-counts";
        if (mode == kGroups)
            requiredKinds.append(kGroupNames);
        if (mode == kRoutingLabels) {
            for (int32_t kind : {kInRouting, kGroupNames, kInChannelNames, kGrouping})
                requiredKinds.append(kind);
            const CString &labelMode = getAttrString("routing-label-mode");
            routingLabelMode =
                indexOf(labelMode, kRoutingModeNames, static_cast<int32_t>(std::size(kRoutingModeNames)));
            if (routingLabelMode < 0)
                return addError(nullptr, kUnit, __LINE__, getFullName(),
                                "@tarnstr_CValueListAudio_init_InvalidRoutingLabelMode Invalid routing label mode "
                                "specified: %1",
                                labelMode);
            // Only these label modes follow the group selector.
            if (routingLabelMode <= kRoutingActiveChannelNames || routingLabelMode == kRoutingGroupPerChannel)
                bindGroupSelector();
        }
        // The client's count event is forwarded to this list's own "update-values", so a count
        // change rebuilds.
        interfaceClient.listenEvent(CString(countEvent), CString("update-values"));
        break;
    }
    default:
        break;
    }

    switch (mode) {
    case kGroups:
    case kCurrentGroup:
        return withLocation(createParam("ui-param-group-names", CString("ui.group-names-bridge"), false), kUnit,
                            __LINE__, getFullName());
    case kInputs:
        return withLocation(createParam("ui-param-in-channel-names", CString("ui.in-channel-names-bridge"), false),
                            kUnit, __LINE__, getFullName());
    case kMinMax:
    case kEnumValue:
    case kParamValues:
        // Without a bridge no value child is made, and these modes then have no parameter:
        // "audio-min-max" falls back to formatting its range, while the other two give no items.
        if (getAttrString("bridge").isEmpty())
            return nullptr;
        return withLocation(createParam("ui-param-value", getAttrString("bridge"), true), kUnit, __LINE__,
                            getFullName());
    case kRoutingLabels: {
        const std::pair<const char *, const char *> required[] = {
            {"ui-param-in-channel-names", "ui.in-channel-names-bridge"},
            {"ui-param-group-names", "ui.group-names-bridge"},
            {"ui-param-grouping", "ui.grouping-bridge"},
            {"ui-param-in-routing", "ui.in-routing-bridge"}};
        for (const auto &[name, path] : required)
            TARN_PASS_ON(createParam(name, CString(path), false));
        const std::pair<const char *, const char *> optional[] = {
            {"ui-param-ms-pairs", "ui.ms-pairs-bridge"},
            {"ui-param-sidechain", "ui.sidechain-bridge"},
            {"ui-param-channel-mute", "ui.sidechain-mute-bridge"}};
        // The optional children are made only when their bridge object exists.
        for (const auto &[name, path] : optional)
            if (findObject(CString(path)) != nullptr)
                TARN_PASS_ON(createParam(name, CString(path), false));
        return nullptr;
    }
    default:
        return nullptr;
    }
}

// The child gets its bridge path and, for value children, the list's "group-selector". The created
// pointer is not kept here; the child reaches the list through `handleUIParamRegistered`.
CError *CValueListAudio::createParam(const char *name, const CString &bridgePath, bool withGroupSelector) {
    CAttrMap attrs;
    attrs.findOrInsert("bridge")->value.setFromText(bridgePath);
    if (withGroupSelector)
        attrs.findOrInsert("group-selector")->value.setFromText(getAttrString("group-selector"));
    CUIParam *param = nullptr;
    return createChild(&param, getAttrString("ui-param-tag"), CString(name), true, &attrs, nullptr);
}

// Unbinding first stops forwarded events from reaching a list that is being torn down.
void CValueListAudio::deinit() {
    groupSelector.unbind();
    interfaceClient.unbind();
    CValueList::deinit();
}

void CValueListAudio::bindGroupSelector() {
    // The selector is found through this list's "group-selector" attribute, and its "group-change"
    // is forwarded to `onGroupChange`.
    groupSelector.bind(this, emptyString, emptyString, nullptr, CString("group-selector"));
    groupSelector.listenEvent(CString("group-change"), CString("group-change"));
    // Without a selector the current group stays as it is (-1 at first).
    if (CParamGroupSelector *selector = groupSelector.find())
        currentGroup = selector->getCurrentGroup();
}

CError *CValueListAudio::attrRoutingLabelShowAllGroups(CAttrValue &value) {
    const bool show = value.getBool();
    if (show == showAllGroups)
        return nullptr;
    showAllGroups = show;
    return withLocation(rebuild(), kUnit, __LINE__, getFullName());
}

// An unchanged count causes no rebuild; the count drives "audio-min-max".
CError *CValueListAudio::attrValueCount(CAttrValue &value) {
    const int32_t count = value.getInt();
    if (count == valueCount)
        return nullptr;
    valueCount = count;
    return withLocation(rebuild(), kUnit, __LINE__, getFullName());
}

// "index" = "3" sets group 3. A missing or non-integer index gives -1, which is no change when the
// group already is -1.
CError *CValueListAudio::onGroupChange(CAttrMap &params) {
    int32_t group = -1;
    if (const CAttrMap::Node *node = params.find("index"))
        group = node->value.getText().toInt(-1);
    if (group == currentGroup)
        return nullptr;
    currentGroup = group;
    return withLocation(rebuild(), kUnit, __LINE__, getFullName());
}

// --- the UI-parameter children ---

void CValueListAudio::handleUIParamRegistered(CUIParam *param) {
    // A second child of the same kind replaces the first's pointer.
    const int32_t kind = kindOf(param->getName());
    if (kind < 0)
        return;
    CParamEntry &entry = uiParams.findOrInsert(kind)->value;
    entry.uiParam = param;
    // Evaluating may report the activity at once; the entry then already points at the UI parameter.
    const bool active = param->isActive();
    // The entry is looked up again instead of using `entry`, since callbacks during `isActive` may
    // have changed the map.
    if (CTreeMap<int32_t, CParamEntry>::Node *node = uiParams.find(kind))
        node->value.active = active;
}

void CValueListAudio::handleUIParamActive(CUIParam *param) { updateReadiness(param, true); }

void CValueListAudio::handleUIParamInactive(CUIParam *param) { updateReadiness(param, false); }

// A required kind that is missing makes the list not ready at once, without a rebuild. Otherwise
// readiness means every registered entry is active: with three active entries, one going inactive
// turns `before` true into `after` false and rebuilds, which empties the list. The rebuild's error
// is logged because this handler returns nothing.
void CValueListAudio::updateReadiness(CUIParam *param, bool active) {
    for (int32_t kind : requiredKinds)
        if (uiParams.find(kind) == nullptr) {
            isReady = false;
            return;
        }
    bool before = true;
    for (auto &node : uiParams)
        before = before && node.value.active;
    bool after = true;
    for (auto &node : uiParams) {
        if (node.value.uiParam == param)
            node.value.active = active;
        after = after && node.value.active;
    }
    isReady = after;
    if (isReady != before)
        logAndRelease(withLocation(rebuild(), kUnit, __LINE__, getFullName()));
}

// Any reported change rebuilds the whole list; the changed range is not used.
CError *CValueListAudio::handleUIParamChange(CUIParam *, int32_t, int32_t) {
    return withLocation(rebuild(), kUnit, __LINE__, getFullName());
}

void CValueListAudio::unlinkUIParam(CUIParam *param) {
    CUIParamUpdateHandler::unlinkUIParam(param);
    // `next` is taken before removal, since the removed node cannot be stepped from afterwards.
    for (auto *node = uiParams.first(); node != nullptr;) {
        auto *next = uiParams.next(node);
        if (node->value.uiParam == param)
            uiParams.removeNode(node);
        node = next;
    }
}

CUIParam *CValueListAudio::registeredParam(int32_t kind) const {
    const auto *node = uiParams.find(kind);
    return node != nullptr ? node->value.uiParam : nullptr;
}

CUIParam *CValueListAudio::activeParam(int32_t kind) const {
    const auto *node = uiParams.find(kind);
    if (node == nullptr || node->value.uiParam == nullptr || !node->value.uiParam->isActive())
        return nullptr;
    return node->value.uiParam;
}

CString CValueListAudio::valueText(int32_t kind, int32_t element, int32_t digits) const {
    CString text;
    if (CUIParam *param = registeredParam(kind))
        param->getValueText(element, text, digits, -1);
    return text;
}

CString CValueListAudio::nameText(int32_t kind, int32_t element) const {
    CString text = valueText(kind, element);
    return text.isEmpty() ? CString("?") : text;
}

// --- the items ---

CError *CValueListAudio::fill(CStringList &list) {
    if (!isReady) {
        // Not usable: even the items placed in front go.
        list.clear();
        return nullptr;
    }
    CAudioInterfaceClient *client = interfaceClient.find();
    switch (mode) {
    case kManual:
        // With manual items on, `rebuild` has already added the paragraphs in front; running the
        // base fill again would add them twice.
        if (!addManualItems)
            return withLocation(CValueList::fill(list), kUnit, __LINE__, getFullName());
        return nullptr;
    case kGroups: {
        // Without a client the count is 0 and no items are made.
        const int32_t count = client != nullptr ? std::min(client->getGroupCount(), kMaxItems) : 0;
        for (int32_t g = 0; g < count; ++g)
            list.add(nameText(kGroupNames, g));
        return nullptr;
    }
    case kCurrentGroup:
        // Always one item; "?" while no group is known.
        list.add(currentGroup != -1 ? nameText(kGroupNames, currentGroup) : CString("?"));
        return nullptr;
    case kChannels: {
        const int32_t count = client != nullptr ? std::min(client->getInternalChannelCount(), kMaxItems) : 0;
        for (int32_t k = 0; k < count; ++k) {
            CString letter;
            // Letters start at "A": channel 0 is "A", channel 2 is "C".
            letter.appendChar(static_cast<uint32_t>(65 + k));
            list.add(letter);
        }
        return nullptr;
    }
    case kInputs: {
        const int32_t count = client != nullptr ? std::min(client->getInputChannelCount(), kMaxItems) : 0;
        const int32_t sideChain = client != nullptr ? client->getSideChainChannelCount() : 0;
        for (int32_t i = 0; i < count; ++i) {
            CString name = nameText(kInChannelNames, i);
            // The last `sideChain` inputs are enclosed: 4 inputs with 2 side-chain give "(name)"
            // for inputs 2 and 3.
            if (i >= count - sideChain) {
                CString enclosed("(");
                enclosed.append(name);
                enclosed.append(")");
                name = enclosed;
            }
            list.add(name);
        }
        return nullptr;
    }
    case kMinMax:
        fillMinMax(list);
        return nullptr;
    case kOutputs: {
        const int32_t count = client != nullptr ? std::min(client->getOutputChannelCount(), kMaxItems) : 0;
        // Numbered from 1: "OUT1" to "OUTn".
        for (int32_t j = 1; j <= count; ++j) {
            CString name("OUT");
            name.append(CString::fromInt(j, 0, 10));
            list.add(name);
        }
        return nullptr;
    }
    case kRoutingLabels:
        return withLocation(buildRoutingLabels(*this, list), kUnit, __LINE__, getFullName());
    case kEnumValue:
        fillEnumValues(list);
        return nullptr;
    case kParamValues:
        if (CUIParam *param = registeredParam(kValue)) {
            // Each element's text is taken with one digit.
            const int32_t count = std::min(param->getElementCount(-1), kMaxItems);
            for (int32_t m = 0; m < count; ++m)
                list.add(valueText(kValue, m, 1));
        }
        return nullptr;
    default:
        return nullptr;
    }
}

// Positions are evenly spaced from 0 to 1: a count of 5 gives 0, 0.25, 0.5, 0.75, 1, a count of 1
// gives 0.5, and zero or less gives nothing. Without a parameter the range is formatted with
// "format": min -12 and max 12 give -12, -6, 0, 6, 12. When the parameter has no bridge, the item
// is empty.
void CValueListAudio::fillMinMax(CStringList &list) {
    const int32_t count = std::min(valueCount, kMaxItems);
    CUIParam *param = registeredParam(kValue);
    for (int32_t m = 0; m < count; ++m) {
        const double x = count == 1 ? 0.5 : static_cast<double>(m) / (count - 1);
        if (param == nullptr) {
            list.add(formatDouble(format, minValue + x * (maxValue - minValue)));
        } else if (formatStyle == -1) {
            list.add(valueText(kValue, m));
        } else {
            CString text;
            if (CParamBridge *bridge = param->getBridge())
                bridge->formatNormalizedValue(text, x, 0, formatStyle);
            list.add(text);
        }
    }
}

void CValueListAudio::fillEnumValues(CStringList &list) {
    CUIParam *param = registeredParam(kValue);
    if (param == nullptr)
        return;
    const bool indexMode = getAttrBool("is-enum-index-mode");
    int32_t first = 0;
    int32_t last = 0;
    // In index mode the range comes from the attributes; otherwise it comes from element 0's
    // limits, rounded to the nearest integer.
    if (indexMode) {
        first = getAttrInt("enum-min-index");
        last = getAttrInt("enum-max-index");
    } else {
        first = nearest(param->getMinValue(0));
        last = nearest(param->getMaxValue(0));
    }
    // The subtraction is done in 64 bits so that extreme ends cannot overflow. An open-ended range
    // or one with fewer than two states gives no items.
    if (last == kOpenEnumEnd || first > last || static_cast<int64_t>(last) - first < 1)
        return;
    // A range wider than a list can show is cut at its start.
    if (static_cast<int64_t>(last) - first >= kMaxItems)
        last = first + kMaxItems - 1;
    CParamBridge *bridge = param->getBridge();
    bool numbered = false;
    for (int32_t v = first; v <= last; ++v) {
        if (indexMode) {
            list.add(valueText(kValue, v));
            continue;
        }
        bool skip = false;
        CString item;
        // Builds state `v`'s item, either as the bridge's plain text or, once `numbered`, as the
        // state's number. With a separator and `addEmptyValue`, the number is repeated behind the
        // separator: "3|3" has title "3" and identifier 3. State 0 is skipped under
        // `addEmptyValue`, since the "---" item is already in front.
        auto makeItem = [&]() {
            skip = false;
            item = CString();
            if (!numbered) {
                if (bridge != nullptr)
                    bridge->formatPlainValue(item, v, 0, 0);
                return;
            }
            if (v == 0 && addEmptyValue) {
                skip = true;
                return;
            }
            item = CString::fromInt(v, 0, 10);
            if (!separator.isEmpty() && addEmptyValue) {
                item.append(separator);
                item.append(CString::fromInt(v, 0, 10));
            }
        };
        makeItem();
        // A first state named "Reserve" switches this state and every later one to numbered items.
        if (v == first && !skip && item == "Reserve" && !numbered) {
            numbered = true;
            makeItem();
        }
        if (skip)
            continue;
        // A "Reserve" item ends the list, dropping it and every later state.
        if (hideReserve && item == "Reserve")
            return;
        list.add(item);
    }
}

} // namespace tarn
