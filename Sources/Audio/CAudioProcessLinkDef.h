#pragma once
// An "audio:process-link" of a container definition: one connection between two children of the container,
// or between a child and the container's own input or output ("*"). Read-only after init.
//
// Attributes: "src" and "dst" (a child name or "*", optionally "/" and a port number: "modDedoz/1"),
// "state-id" (-1, the default: the link belongs to every configuration) and "bypass-state-id" (blank-separated
// ids of bypass states that leave the link out while they hold).
#include "Core/CArray.h"
#include "Core/CObject.h"
#include "Core/CString.h"

#include <cstdint>

namespace tarn {

class CAudioProcessLinkDef : public CObject {
public:
    // The source or destination name that stands for the container itself.
    static constexpr const char *kContainer = "*";

    CAudioProcessLinkDef();
    ~CAudioProcessLinkDef() override;

    // Initialisation: reads and checks every attribute.
    CError *init() override;

    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    int32_t stateId = -1;
    CArray<int32_t, 8 * sizeof(int32_t)> bypassStateIds;
    CString sourceName;
    int32_t sourcePort = 0;
    CString destinationName;
    int32_t destinationPort = 0;
};

} // namespace tarn
