/*
 * Implements the triode stage of one channel. applyParams finds the partner channel, builds a
 * fresh parameter record in a context buffer and queues its preparation kernel. processStep queues
 * the tube kernel on the signal, the partner and that record. The record's handle is kept together
 * with the context that issued it, so that the destructor and the next applyParams return the
 * buffer to that same context.
 */
#include "Audio/Processes/CModDedozModule.h"

#include "Audio/CAudioProcessTerminalBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/CORVELDedozKernels.h"

#include <cstring>

namespace tarn {

namespace {

// The values of the record's first thirteen fields when a parameter holds none.
constexpr double kDefaults[CModDedozModule::kParamCount] = {58.5,  1.23, 659.0, 267.0, 1849.0, 0.5, 5.5,
                                                            180.0, 1.0,  0.5,   0.0,   0.5,    0.5};

} // namespace

CModDedozModule::CModDedozModule() = default;

CModDedozModule::~CModDedozModule() {
    if (m_recordHandle != -1 && m_recordContext != nullptr)
        m_recordContext->releaseBuffer(m_recordHandle);
}

void CModDedozModule::bindModuleParams() {
    for (int32_t i = 0; i < kParamCount; ++i) {
        changeFlags[i] = &m_changed[i];
        process->regModuleParam(static_cast<uint32_t>(i), &m_params[i]);
    }
}

void CModDedozModule::applyParams() {
    if (fullUpdate && inputCount > 0) {
        const int32_t wanted[1][2] = {{outputs[0].key, outputs[0].group}};
        CAudioChannelRecord *const *found[1] = {nullptr};
        process->getInputChannels(found, wanted, 1, 1);
        m_secondInput = found[0];
    }
    // Each apply replaces the record: the previous buffer is released first, so a module holds at
    // most one record.
    if (m_recordHandle != -1 && m_recordContext != nullptr)
        m_recordContext->releaseBuffer(m_recordHandle);
    m_recordContext = context;
    // Without a context the handle becomes -1, which processStep treats as having no record and
    // passes the signal through.
    m_recordHandle = context != nullptr ? context->acquireBuffer(CORVELDedozKernels::kRecordBytes) : -1;
    auto *record = static_cast<double *>(context != nullptr ? context->bufferData(m_recordHandle) : nullptr);
    if (record == nullptr)
        return;
    std::memset(record, 0, CORVELDedozKernels::kRecordBytes);
    for (int32_t i = 0; i < kParamCount; ++i) {
        const double value = paramValue(m_params[i], kDefaults[i]);
        // The mode field holds a rounded integer in the bytes of its double slot; the others hold
        // doubles. Zeroing the record first keeps the rest of the mode slot at zero.
        if (i == CORVELDedozKernels::kMode) {
            const int32_t mode = roundedChoice(value, 0);
            std::memcpy(&record[i], &mode, sizeof mode);
        } else {
            record[i] = value;
        }
    }
    // The preparation kernel is queued with a sample count of 0 and the input rate as its scalar,
    // so the record is worked out once per apply, not per sample.
    context->queueKernel(ORVEL_koreni, 0, inputRate, m_recordHandle);
}

void CModDedozModule::processStep() {
    if (inputCount < 1 || outputCount < 1)
        return;
    const int32_t in = (*inputs[0])->handle;
    const CAudioChannelRecord *partner = m_secondInput != nullptr ? *m_secondInput : nullptr;
    if (partner == nullptr || partner->handle == -1 || m_recordHandle == -1) {
        // No partner channel: the signal passes unchanged rather than through a stale or missing block.
        passThrough(in);
        return;
    }
    // A fresh block of step doubles, computed from the record, the signal and the partner's
    // current block.
    const int32_t out = context->acquireBuffer(step * 8);
    outputs[0].handle = out;
    context->queueKernel(ORVEL_dedoz, step, 0.0, out, m_recordHandle, in, partner->handle);
}

} // namespace tarn
