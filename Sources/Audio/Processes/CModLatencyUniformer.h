#pragma once
// "audio:modLatencyUniformer": makes the latency after it one fixed number of samples per sample rate,
// whatever the oversampling upstream. Its definition's "latencies" lists "rate=samples" pairs separated by
// ";" (the first entry at or above the stream's rounded rate applies); each channel is delayed by the target
// minus the upstream latency, and the target travels on as the output's latency.
//
// Audio thread only.
#include "Audio/CAudioProcessDefBase.h"
#include "Audio/CAudioProcessTerminal.h"
#include "Audio/Processes/CLatencyDef.h"
#include "Audio/Processes/CModLatencyUniformerModule.h"

namespace tarn {

class CModLatencyUniformer : public CAudioProcessTerminal<CModLatencyUniformerModule> {
public:
    // Reset: the terminal reset, with every instance's delay line made fresh.
    void reset() override;
};

class CModLatencyUniformerDef : public CAudioProcessDefBase, public CLatencyDef {
public:
    static CObject *create(CObjectClass *record);
    // Declares the attributes the class reads by name.
    static void buildAttrTable(CObjectClass *record);

    // Initialisation: the base's init, then the table of "latencies"; pieces that do not read are skipped.
    CError *init() override;
    // Process creation: a new uniformer.
    CAudioProcessBase *newProcess() override;

    // Reads one field of the table: an optional "-", then "0x", "0X", "#" or "$" and hexadecimal digits, or
    // decimal digits. False for anything else, an empty field or a value beyond 32 bits.
    static bool parseField(const CString &text, int32_t &value);
};

} // namespace tarn
