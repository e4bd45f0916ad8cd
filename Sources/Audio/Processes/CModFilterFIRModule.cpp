/*
 * Implements the FIR filter of one channel. attach binds the generator parameters and reserves
 * extra value slots for the point sizes and counts. applyParams runs the selected filter
 * generators, combines their FIR impulses, uploads the result and builds a convolver held by a
 * CModUtilConvolver. processStep sends each input block through the holder's current convolver.
 * The holder is rebuilt on every apply. Until one exists, or when no FIR impulse comes out, the
 * input passes through unchanged. The owning process's keptOutputs decides which outputs the
 * convolver computes.
 */
#include "Audio/Processes/CModFilterFIRModule.h"

#include "Audio/CAudioProcessTerminalBase.h"
#include "Audio/CORVELContext.h"
#include "Audio/Filters/CAudioFilterGenArray.h"
#include "Audio/Filters/CORVELConvolver.h"
#include "Audio/Filters/CORVELImpulseSource.h"
#include "Audio/Processes/CModFilterFIR.h"
#include "Audio/Processes/CModUtilConvolver.h"
#include "Core/CError.h"
#include "Core/DebugLog.h"

namespace tarn {

namespace {

// These are the up to three point parameters that gatherPointData visits in order.
const char *const kPointNames[3] = {"points", "points2", "points3"};
// Slot 0 receives the element size; slots 1 to 3 receive the element counts of the first to third
// point parameter that acts.
const char *const kPointValueNames[4] = {"element-size", "element-count", "element-count2", "element-count3"};

} // namespace

CModFilterFIRModule::CModFilterFIRModule() = default;

CModFilterFIRModule::~CModFilterFIRModule() {
    delete m_holder;
    m_holder = nullptr;
}

void CModFilterFIRModule::bindModuleParams() {
    for (int32_t i = 0; i < kOwnParams; ++i) {
        changeFlags[i] = &m_ownChanged[i];
        process->regModuleParam(static_cast<uint32_t>(i), &m_own[i]);
    }
}

double CModFilterFIRModule::own(int32_t index, double fallback, int32_t offset) const {
    return paramValue(m_own[index], fallback, offset);
}

void CModFilterFIRModule::attach() {
    // m_owner is null when the process is not a CModFilterFIR; processStep then asks for every
    // output.
    m_owner = dynamic_cast<CModFilterFIR *>(process);
    if (!bindGenArray({"count", "index", "latency", "fixsr"}))
        return;
    bool found[3] = {false, false, false};
    for (int32_t k = 0; k < 3; ++k)
        if (const auto *node = m_names.find(CString(kPointNames[k]))) {
            m_pointPositions[k] = node->value;
            found[k] = true;
        }
    m_pointValueCount = 0;
    // Without "points" no extra slots are reserved, and m_pointValueCount stays 0.
    if (!found[0])
        return;
    // The element size and first count are always wanted; the second and third counts are wanted
    // only when "points2" or "points3" exist.
    const bool wanted[4] = {true, true, found[1], found[2]};
    const int32_t n = m_genParams.count();
    for (int32_t k = 0; k < 4; ++k) {
        // A name the generator already declares keeps its parameter. Each missing one gets a slot
        // after the n generator parameters, e.g. with n=5 and all four missing, slots 5 to 8.
        if (!wanted[k] || m_names.find(CString(kPointValueNames[k])) != nullptr)
            continue;
        const int32_t position = n + m_pointValueCount;
        m_names.findOrInsert(CString(kPointValueNames[k]))->value = position;
        m_pointValuePositions[k] = position;
        ++m_pointValueCount;
    }
}

// The first acting call hands the generator the values of its parameter directly; later ones gather all
// point elements so far in one scratch block. Every acting call stores its element count (the k-th one at
// "element-count", "element-count2", "element-count3"), the first also the element size.
void CModFilterFIRModule::gatherPointData(int32_t &calls, int32_t position, CArray<double, 4 * sizeof(double)> &scratch,
                                          const double *&points, int32_t &total, double *values) {
    // A position outside the generator parameters is skipped, and it does not count as a call.
    if (position < 0 || position >= m_genParams.count())
        return;
    const CAudioProcessParam *param = m_genParams[position];
    // A group0 parameter reads group 0 in every module; any other parameter reads this module's
    // group.
    const int32_t group = param != nullptr && param->group0 ? 0 : groupIndex;
    const int32_t size = param != nullptr ? param->snapshot.getElementSize() : 0;
    int32_t count = 0;
    if (param != nullptr && param->hasValues() && group >= 0 && group < param->snapshot.getGroupCount())
        count = param->snapshot.getElementCount(group);
    const double *own = count > 0 ? param->snapshot.getValues(group) : nullptr;
    ++calls;
    if (calls == 1) {
        if (m_pointValuePositions[0] >= 0)
            values[m_pointValuePositions[0]] = size;
        points = count > 0 ? own : nullptr;
    } else {
        // Until the second call the first call's elements were only referenced. Now they are
        // copied into scratch so the new ones can follow them. For example, size 2 with 4 then 2
        // elements gives 8 copied doubles, then 4 appended, and total 6.
        if (calls == 2) {
            scratch.resize(0);
            for (int32_t i = 0; i < total * size && points != nullptr; ++i)
                scratch.append(points[i]);
        }
        for (int32_t i = 0; i < count * size; ++i)
            scratch.append(own[i]);
        points = total + count > 0 ? scratch.data() : nullptr;
    }
    if (calls <= 3 && m_pointValuePositions[calls] >= 0)
        values[m_pointValuePositions[calls]] = count;
    total += count;
}

void CModFilterFIRModule::applyParams() {
    // Dropping the old holder first means any early return below leaves the module passing its
    // input through.
    delete m_holder;
    m_holder = nullptr;
    // The output latency starts at the module's base latency and grows only once a convolver is
    // built.
    if (outputCount > 0)
        outputs[0].latency = latency;
    if (m_genArray == nullptr || context == nullptr)
        return;
    if (genValuesMissing())
        return;
    const int32_t n = m_genParams.count();
    CArray<double, 8 * sizeof(double)> values;
    values.resize(n + m_pointValueCount);
    CArray<double, 4 * sizeof(double)> scratch;
    const double *points = nullptr;
    int32_t calls = 0;
    int32_t total = 0;
    for (int32_t k = 0; k < 3; ++k)
        gatherPointData(calls, m_pointPositions[k], scratch, points, total, values.data());
    // "count" gives the number of cascaded generators, 1 by default; element i of each per-cascade
    // parameter configures the i-th one.
    const int32_t count = roundedChoice(own(kCount, 1.0), 0);
    CAudioFilterCoeffList list;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = roundedChoice(own(kIndex, 0.0, i), -1);
        const CAudioFilterGen *generator = m_genArray->getFilterGen(index);
        if (generator == nullptr)
            continue;
        for (int32_t j = 0; j < n; ++j)
            values[j] = paramValue(m_genParams[j], 0.0, i);
        // With "fixsr" at 0.5 or above the generator designs for 44100 Hz instead of the input
        // rate.
        const double rate = own(kFixedRate, 0.0, i) >= 0.5 ? 44100.0 : inputRate;
        // Every generator appends its sets, and its latency, into the one shared list.
        generator->make(list, rate, values.data(), values.count(), m_names, context, const_cast<double *>(points));
    }
    // The impulses in cascade order; several are combined into one by convolving them.
    CArray<double, 32> taps;
    int32_t impulses = 0;
    for (const CAudioFilterCoeffSet *set : list.sets) {
        if (!set->isFIR() || set->numerator.isEmpty())
            continue;
        ++impulses;
        if (impulses == 1) {
            for (double tap : set->numerator)
                taps.append(tap);
            continue;
        }
        CArray<double, 32> combined;
        // This is full linear convolution: L and M taps give L+M-1, e.g. 3 and 2 taps give 4.
        combined.resize(taps.count() + set->numerator.count() - 1);
        for (int32_t a = 0; a < taps.count(); ++a)
            for (int32_t b = 0; b < set->numerator.count(); ++b)
                combined[a + b] += taps[a] * set->numerator[b];
        taps = combined;
    }
    if (impulses == 0)
        return;
    if (impulses > 1)
        writeDebugLog(CString("FIR filter combining was not implemented yet!"));
    // "latency" is the block-size exponent, 7 by default (128 samples), clamped to the module's
    // range.
    int32_t exponent = roundedChoice(own(kLatency, 7.0), 7);
    if (exponent < kMinBlockExponent)
        exponent = kMinBlockExponent;
    if (exponent > kMaxBlockExponent)
        exponent = kMaxBlockExponent;
    const int32_t block = 1 << exponent;
    CORVELImpulseSource source;
    if (CError *error = source.upload(context, taps.data(), taps.count())) {
        logAndRelease(error);
        return;
    }
    CORVELConvolver *empty = nullptr;
    // A convolver with an empty impulse becomes the holder's starting convolver, and the filtered
    // one is set as pending. On each failure, whatever was already made is deleted.
    if (CError *error = CORVELConvolver::create(&empty, context, block, true, CORVELImpulseSource())) {
        logAndRelease(error);
        return;
    }
    CORVELConvolver *convolver = nullptr;
    if (CError *error = CORVELConvolver::create(&convolver, context, block, true, source)) {
        logAndRelease(error);
        delete empty;
        return;
    }
    // The silent-priming choice is copied onto each new convolver, so it must be set on the
    // process before this apply.
    if (const auto *owner = dynamic_cast<const CModFilterFIR *>(process))
        convolver->setSilentPriming(owner->startsSilent());
    m_holder = new CModUtilConvolver(context, block, empty);
    if (m_holder == nullptr) {
        delete empty;
        delete convolver;
        return;
    }
    m_holder->setPending(convolver);
    // The total latency is the base latency, plus what the generators report, plus the convolver's
    // own.
    if (outputCount > 0)
        outputs[0].latency = latency + list.latency + convolver->latency();
}

void CModFilterFIRModule::processStep() {
    if (inputCount < 1 || outputCount < 1)
        return;
    const int32_t in = (*inputs[0])->handle;
    if (m_holder == nullptr) {
        passThrough(in);
        return;
    }
    const int32_t out = context->acquireBuffer(step * 8);
    outputs[0].handle = out;
    // With an empty step the output block is taken, but nothing is queued into it.
    if (step <= 0)
        return;
    CORVELConvolver *convolver = m_holder->takeCurrent();
    if (convolver != nullptr)
        convolver->queueBlock(in, out, step,
                              m_owner != nullptr ? m_owner->keptOutputs() : CORVELConvolverDirectStage::kKeepAll);
}

// Called from the owning process's reset; only the current convolver re-primes, not a pending one.
void CModFilterFIRModule::requestInput() {
    if (m_holder != nullptr && m_holder->current() != nullptr)
        m_holder->current()->requestInput();
}

} // namespace tarn
