#pragma once
// The items of an audio value list in mode "audio-routing-labels": how the host's inputs reach the internal
// channels and how the channels are grouped, as "routing-label-mode" asks: one label per active channel
// (its inputs' names, joined, with the channel letter raised: "(L+R)[SUP]B[/SUP]", "m(L & R)[SUP]A[/SUP]"
// for a mid/side pair, "L:sc(S)[SUP]A[/SUP]" with a side-chain), the channel letters, the input names, one
// entry per group that has channels ("name;number", the current group marked unavailable) or one group index
// per channel. Everything is read from the list's UI parameters at each build; nothing is kept.
#include "Core/CError.h"
#include "Core/CStringList.h"

#include <cstdint>

namespace tarn {

class CValueListAudio;

enum RoutingLabelMode : int32_t {
    kRoutingFull = 0,
    kRoutingActiveChannels = 1,
    kRoutingActiveChannelNames = 2,
    kRoutingActiveGroups = 3,
    kRoutingActiveGroupsWithChannels = 4,
    kRoutingGroupPerChannel = 5,
};

// The mark-up put in front of a group's name for a colour of the group-colour swatch.
CString groupColorMarkup(const CString &colorName);

// Appends the items of the list's routing-label mode. The only error comes from finding the group-colour
// swatch ("group-color-swatch"), needed while the list has a usable group-colour UI parameter.
CError *buildRoutingLabels(CValueListAudio &list, CStringList &out);

} // namespace tarn
