/*
 * Builds the routing-label items of an audio value list in one pass over its UI parameters. For
 * each internal channel it first gathers the muted flag, routed inputs, mid/side pair and
 * side-chain source into local maps. It then walks the grouping parameter's channels and emits
 * items as the mode asks. The group modes end with one entry per seen group, coloured when a
 * group-colour swatch is found.
 */
#include "UI/RoutingLabels.h"

#include "Audio/CAudioInterfaceClient.h"
#include "Core/CArray.h"
#include "Core/CTreeMap.h"
#include "Core/Nearest.h"
#include "UI/CColorSwatch.h"
#include "UI/CParamGroupSelector.h"
#include "UI/CUIParam.h"
#include "UI/CValueListAudio.h"
#include "UI/UnavailableMarker.h"

#include <algorithm>

namespace tarn {

namespace {

const char kUnit[] = "Sources/UI/RoutingLabels";

using Channels = CArray<int32_t>;
using ChannelMap = CTreeMap<int32_t, Channels>;
using IntMap = CTreeMap<int32_t, int32_t>;

// Parameters hold reals, so the first component is rounded to the nearest integer before use as an
// index or a 1-based choice.
int32_t roundedValue(CUIParam *param, int32_t element, int32_t group = -1) {
    return nearest(param->getValue(element, group).value[0]);
}

// Channel 0 gives "A", channel 1 gives "B", and so on.
CString channelLetter(int32_t channel) {
    CString letter;
    letter.appendChar(static_cast<uint32_t>(65 + channel));
    return letter;
}

// The names of the inputs, joined with "+".
CString joinedNames(const Channels &inputs, const CStringList &inputNames) {
    CString text;
    for (int32_t i = 0; i < inputs.count(); ++i) {
        if (i > 0)
            text.append("+");
        text.append(*inputNames[inputs[i]]);
    }
    return text;
}

} // namespace

CString groupColorMarkup(const CString &colorName) {
    CString text("[IMG=is.swatch:");
    text.append(colorName);
    text.append("]");
    return text;
}

CError *buildRoutingLabels(CValueListAudio &list, CStringList &out) {
    const int32_t mode = list.routingLabelMode;
    CUIParam *grouping = list.registeredParam(CValueListAudio::kGrouping);
    CUIParam *routing = list.registeredParam(CValueListAudio::kInRouting);
    if (grouping == nullptr || routing == nullptr)
        return nullptr;

    CTreeMap<int32_t, bool> muted;
    // A channel counts as muted when its mute value is 0.5 or more.
    if (CUIParam *mute = list.activeParam(CValueListAudio::kChannelMute)) {
        const int32_t count = mute->getElementCount(-1);
        for (int32_t c = 0; c < count; ++c)
            if (mute->getValue(c).value[0] >= 0.5)
                muted.findOrInsert(c)->value = true;
    }

    const int32_t routeCount = routing->getElementCount(-1);
    CStringList inputNames;
    if (CAudioInterfaceClient *client = list.interfaceClient.find()) {
        // Input names are taken only up to the host's input count, capped at the list's item
        // limit. With no interface client there are no names, so routed is 0 and nothing is
        // routed.
        const int32_t inputs = std::min(client->getInputChannelCount(), CValueListAudio::kMaxItems);
        for (int32_t i = 0; i < inputs; ++i)
            inputNames.add(list.nameText(CValueListAudio::kInChannelNames, i));
    }

    ChannelMap routes;
    const int32_t routed = std::min(routeCount, inputNames.count());
    for (int32_t o = 0; o < routed; ++o) {
        // Routing element o stands for input o and holds a 1-based channel, with 0 meaning
        // unrouted. For example, inputs 0 and 1 both set to 2 give routes[1] = {0, 1}, which
        // channel B shows as "L+R" if those inputs are named L and R.
        const int32_t k = roundedValue(routing, o) - 1;
        if (k >= 0)
            routes.findOrInsert(k)->value.append(o);
    }

    ChannelMap pairs;
    IntMap pairCode;
    if (CUIParam *msPairs = list.activeParam(CValueListAudio::kMsPairs)) {
        const int32_t count = msPairs->getElementCount(-1);
        for (int32_t c = 0; c < count; ++c) {
            // Mid/side values are 1-based pair numbers per channel, and only routed channels join
            // a pair.
            const int32_t p = roundedValue(msPairs, c) - 1;
            if (p >= 0 && routes.find(c) != nullptr)
                pairs.findOrInsert(p)->value.append(c);
        }
        for (auto &pair : pairs) {
            // Only pairs of exactly two channels get codes: the first channel gets the pair number
            // (mid) and the second gets that number plus 1000 (side). So pair 0 of channels 2 and
            // 5 gives codes 0 and 1000. The split holds while pair numbers stay below 1000.
            if (pair.value.count() != 2)
                continue;
            pairCode.findOrInsert(pair.value[0])->value = pair.key;
            pairCode.findOrInsert(pair.value[1])->value = pair.key + 1000;
        }
    }

    IntMap sideChains;
    if (CUIParam *sideChain = list.activeParam(CValueListAudio::kSideChain)) {
        const int32_t count = sideChain->getElementCount(-1);
        for (int32_t c = 0; c < count; ++c) {
            const int32_t s = roundedValue(sideChain, c);
            // A side-chain value is a 0-based source channel. A negative value, or the channel
            // itself, means no side-chain.
            if (s >= 0 && s != c && routes.find(c) != nullptr)
                sideChains.findOrInsert(c)->value = s;
        }
    }

    const int32_t channels = grouping->getElementCount(-1);
    const bool foreignHidden = !list.showAllGroups;
    if (mode == kRoutingGroupPerChannel) {
        for (int32_t c = 0; c < channels; ++c) {
            const int32_t g = roundedValue(grouping, c);
            int32_t shown = g;
            // A muted or unrouted channel yields -1, as does one outside the current group while
            // other groups are hidden. Every other channel gives its group index.
            if (muted.find(c) != nullptr || (g != list.currentGroup && foreignHidden) || routes.find(c) == nullptr)
                shown = -1;
            out.add(CString::fromInt(shown, 0, 10));
        }
        return nullptr;
    }

    // In the group modes, every unmuted channel marks its group as seen whatever the current group
    // is. The current-group filter applies only to the channel modes.
    const bool groupModes = mode == kRoutingActiveGroups || mode == kRoutingActiveGroupsWithChannels;
    IntMap seenGroups;
    for (int32_t c = 0; c < channels; ++c) {
        if (muted.find(c) != nullptr)
            continue;
        const int32_t g = roundedValue(grouping, c);
        if (groupModes)
            seenGroups.findOrInsert(g);
        else if (g != list.currentGroup && foreignHidden)
            continue;

        CString label;
        bool joined = false;
        if (const IntMap::Node *code = pairCode.find(c)) {
            const bool isSide = code->value >= 1000;
            // Both members of a pair show the inputs of both channels, prefixed "m(" on the first
            // and "s(" on the second. Pairs only ever hold routed channels, so both route lookups
            // return a node.
            const Channels &pair = pairs.find(isSide ? code->value - 1000 : code->value)->value;
            label = isSide ? "s(" : "m(";
            label.append(joinedNames(routes.find(pair[0])->value, inputNames));
            label.append(" & ");
            label.append(joinedNames(routes.find(pair[1])->value, inputNames));
            label.append(")");
        } else if (const ChannelMap::Node *inputs = routes.find(c)) {
            label = joinedNames(inputs->value, inputNames);
            joined = inputs->value.count() >= 2;
            // Channel-names mode adds each input's name as its own item and nothing more for this
            // channel.
            if (mode == kRoutingActiveChannelNames)
                for (int32_t input : inputs->value)
                    out.add(*inputNames[input]);
        }
        // A channel with neither inputs nor a pair adds nothing and does not count towards its
        // group.
        if (label.isEmpty())
            continue;

        if (mode == kRoutingFull) {
            if (joined) {
                CString enclosed("(");
                enclosed.append(label);
                enclosed.append(")");
                label = enclosed;
            }
            // The side-chain part appears only when the source channel itself has inputs.
            if (const IntMap::Node *source = sideChains.find(c))
                if (const ChannelMap::Node *inputs = routes.find(source->value)) {
                    label.append(":sc(");
                    label.append(joinedNames(inputs->value, inputNames));
                    label.append(")");
                }
            label.append("[SUP]");
            label.append(channelLetter(c));
            label.append("[/SUP]");
            out.add(label);
        } else if (mode == kRoutingActiveChannels) {
            out.add(channelLetter(c));
        } else if (mode == kRoutingActiveGroupsWithChannels) {
            ++seenGroups.findOrInsert(g)->value;
        }
    }
    if (!groupModes)
        return nullptr;

    if (list.getAttrBool("routing-label-disable-current") && list.groupSelector.find() == nullptr)
        list.bindGroupSelector();
    CUIParam *colors = list.activeParam(CValueListAudio::kGroupColor);
    CColorSwatch *swatch = nullptr;
    if (colors != nullptr)
        if (CError *error = list.findObjectByAttr<CColorSwatch>(&swatch, "group-color-swatch", true))
            return withLocation(error, kUnit, __LINE__, list.getFullName());
    for (auto &seen : seenGroups) {
        const int32_t g = seen.key;
        // In groups-with-channels mode, a group whose channels all gave empty labels is left out.
        if (mode == kRoutingActiveGroupsWithChannels && seen.value == 0)
            continue;
        CString text = list.nameText(CValueListAudio::kGroupNames, g);
        if (swatch != nullptr) {
            // An index that names no colour of the swatch adds none.
            const CString &color = swatch->colorName(roundedValue(colors, 0, g));
            if (!color.isEmpty()) {
                CString colored = groupColorMarkup(color);
                colored.append(" ");
                colored.append(text);
                text = colored;
            }
        }
        text.append(";");
        // The number after ";" is 1-based: group 0 named Drums gives "Drums;1", or "[N/A]Drums;1"
        // when it is the current group.
        text.append(CString::fromInt(g + 1, 0, 10));
        if (g == list.currentGroup)
            text = stripUnavailableMarker(text, false);
        out.add(text);
    }
    return nullptr;
}

} // namespace tarn
