/*
 * Delays one channel so that its latency reaches the table's target for the current rate.
 * applyParams builds the delay line on the first call or a full update, looks up the entry for the
 * rounded input rate and sets the delay to the target minus the upstream latency. processStep runs
 * the delay into a fresh block each step. attach takes the table from the definition when the
 * definition is a CLatencyDef.
 */
#include "Audio/Processes/CModLatencyUniformerModule.h"

#include "Audio/CAudioProcessDefBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"
#include "Audio/Processes/CLatencyDef.h"
#include "Audio/Processes/CModUtilDelay.h"
#include "Core/CString.h"
#include "Core/DebugLog.h"

#include <cmath>
#include <cstdio>

namespace tarn {

namespace {

// Half away from zero; rates beyond the 32-bit range are held to it (no table entry reaches them).
int32_t roundRate(double rate) {
    // 44099.5 becomes 44100 and -2.5 becomes -3. A NaN rate fails the test below and becomes
    // INT32_MIN.
    const double r = rate >= 0.0 ? std::floor(rate + 0.5) : -std::floor(0.5 - rate);
    if (!(r > -2147483648.0))
        return INT32_MIN;
    if (r > 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(r);
}

void logLine(const char *text) { writeDebugLog(CString(text)); }

} // namespace

CModLatencyUniformerModule::~CModLatencyUniformerModule() { delete m_delay; }

void CModLatencyUniformerModule::attach() { m_table = dynamic_cast<const CLatencyDef *>(definition); }

void CModLatencyUniformerModule::applyParams() {
    if (fullUpdate || m_delay == nullptr) {
        delete m_delay;
        CModUtilDelay::Settings settings;
        settings.pageSize = kPageSize;
        // The cross-fade length is kCrossfadeSeconds at the input rate, rounded to whole samples.
        settings.crossFadeLength = roundRate(kCrossfadeSeconds * inputRate);
        settings.fillValue = 0.0;
        settings.holdMode = false;
        settings.feedbackTap = false;
        m_delay = new CModUtilDelay(context, settings);
        if (m_delay == nullptr)
            return;
    }
    // Without a table or a matching entry the delay is zero, and the output latencies are left as
    // they were.
    const CLatencyDef::Entry *entry = m_table != nullptr ? m_table->findEntry(roundRate(inputRate)) : nullptr;
    char line[160];
    if (entry == nullptr) {
        std::snprintf(line, sizeof line, "Unsupported sample rate %f in LatencyUniformer", inputRate);
        logLine(line);
        m_delay->setDelay(0);
        return;
    }
    // An upstream latency above the target cannot be shortened, so the delay drops to zero while
    // the outputs still announce the target. A target of 256 with a latency of 100 gives a delay
    // of 156.
    if (latency > entry->samples) {
        std::snprintf(line, sizeof line, "Too high latency %i at sample rate %f in LatencyUniformer",
                      static_cast<int>(latency), inputRate);
        logLine(line);
        m_delay->setDelay(0);
    } else {
        m_delay->setDelay(entry->samples - latency);
    }
    for (int32_t k = 0; k < outputCount; ++k)
        outputs[k].latency = entry->samples;
}

void CModLatencyUniformerModule::processStep() {
    if (inputCount < 1 || outputCount < 1)
        return;
    const int32_t input = (*inputs[0])->handle;
    if (m_delay == nullptr) {
        passThrough(input);
        return;
    }
    // Only input 0 is delayed, into a new block that becomes output 0.
    const int32_t out = context->acquireBuffer(step * 8);
    m_delay->process(input, out, step);
    outputs[0].handle = out;
}

void CModLatencyUniformerModule::resetDelay() {
    if (m_delay != nullptr)
        m_delay->reset();
}

} // namespace tarn
