#pragma once
// "ui:value-list": a value list whose items are computed from engine data, chosen by "mode": the channel
// groups' names ("audio-groups"), the current group's name ("audio-curgroup"), channel letters
// ("audio-channels"), input and output names ("audio-ins", "audio-outs"), evenly spaced values of a range for
// knob scales ("audio-min-max"), an enumeration's state names ("audio-enum-value"), a parameter's element texts
// ("audio-param-values"), routing labels ("audio-routing-labels") or the written paragraphs ("manual").
//
// The engine data comes through UI-parameter children that the list makes from the template "ui-param-tag"
// (or that the description writes under it), told apart by their names; the list is their owner in direct
// mode and rebuilds on every change they report. It is ready while every registered UI parameter is usable;
// a list that is not ready holds no items at all. Counts come from the interface client at
// "ui.interface-client", the current group from the selector named by "group-selector".
//
// Editor thread only; no lock.
#include "Core/CArray.h"
#include "Core/CTarget.h"
#include "Core/CTreeMap.h"
#include "UI/CUIParamUpdateHandler.h"
#include "UI/CValueList.h"

#include <cstdint>

namespace tarn {

class CAudioInterfaceClient;
class CParamGroupSelector;

class CValueListAudio : public CValueList, public CUIParamUpdateHandler {
public:
    enum Mode : int32_t {
        kManual = 0,
        kGroups = 1,
        kCurrentGroup = 2,
        kChannels = 3,
        kInputs = 4,
        kMinMax = 5,
        kOutputs = 6,
        kRoutingLabels = 7,
        kEnumValue = 8,
        kParamValues = 9,
    };
    // What a UI-parameter child delivers, by its name.
    enum Kind : int32_t {
        kGrouping = 0,
        kGroupNames = 1,
        kInChannelNames = 2,
        kInRouting = 3,
        kMsPairs = 6,
        kSideChain = 7,
        kChannelMute = 8,
        kValue = 9,
        kGroupColor = 10,
    };
    struct CParamEntry {
        bool active = false;
        CUIParam *uiParam = nullptr;
    };

    // More items than this are no list a control can show: larger counts and ranges are cut to it, so that a
    // rebuild stays a bounded amount of work.
    static constexpr int32_t kMaxItems = 4096;

    static CObject *create(CObjectClass *record);
    static void buildAttrTable(CObjectClass *record);
    ~CValueListAudio() override;

    // The list's init, then the mode, its links and subscriptions and its UI-parameter children.
    CError *init() override;
    // Drops the links' subscriptions before the object's own teardown.
    void deinit() override;

    virtual CError *attrRoutingLabelShowAllGroups(CAttrValue &value);
    virtual CError *attrValueCount(CAttrValue &value);
    // "index" as an integer text; -1 when missing or no integer.
    virtual CError *onGroupChange(CAttrMap &params);

    void handleUIParamRegistered(CUIParam *param) override;
    void handleUIParamActive(CUIParam *param) override;
    void handleUIParamInactive(CUIParam *param) override;
    CError *handleUIParamChange(CUIParam *param, int32_t first, int32_t count) override;
    // A released child leaves the kinds map, so no rebuild reads it afterwards.
    void unlinkUIParam(CUIParam *param) override;

    // Follows the selector named by "group-selector" and takes its current group.
    void bindGroupSelector();

    // The registered UI parameter of a kind while it is usable; null otherwise.
    CUIParam *activeParam(int32_t kind) const;
    // The registered UI parameter of a kind, usable or not; null when none is registered.
    CUIParam *registeredParam(int32_t kind) const;
    // The value text of an element of a kind's UI parameter in its current group; empty without one.
    CString valueText(int32_t kind, int32_t element, int32_t digits = 0) const;
    // The same, "?" where the text is empty.
    CString nameText(int32_t kind, int32_t element) const;

    int32_t currentGroup = -1;
    CString format;
    int32_t formatStyle = -1;
    CTarget<CParamGroupSelector *> groupSelector;
    CTarget<CAudioInterfaceClient *> interfaceClient;
    bool isReady = true;
    bool hideReserve = false;
    bool showAllGroups = false;
    int32_t mode = kManual;
    CTreeMap<int32_t, CParamEntry> uiParams;
    CArray<int32_t> requiredKinds;
    int32_t routingLabelMode = 0;
    int32_t valueCount = 0;
    double minValue = 0.0;
    double maxValue = 0.0;

protected:
    CValueListAudio() = default;

    CError *fill(CStringList &list) override;

private:
    void updateReadiness(CUIParam *param, bool active);
    CError *createParam(const char *name, const CString &bridgePath, bool withGroupSelector);
    void fillMinMax(CStringList &list);
    void fillEnumValues(CStringList &list);
};

} // namespace tarn
