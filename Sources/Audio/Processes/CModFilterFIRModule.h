#pragma once
// The finite-impulse-response filter of one channel: the generators of the generator array that the
// definition's "gen-array" names design the taps ("count" filters, generator "index", at the input rate or
// at 44100 Hz with "fixsr"), and an FFT-partitioned convolver with blocks of 2^"latency" samples runs them.
// The output announces the filter's delay plus the block size as added latency. Without a filter the input
// block is handed on by reference.
#include "Audio/Processes/CModFilterGenModule.h"
#include "Core/CArray.h"

namespace tarn {

class CModFilterFIR;
class CModUtilConvolver;

class CModFilterFIRModule : public CModFilterGenModule {
public:
    // Own parameter indexes.
    enum { kCount = 0, kIndex, kLatency, kFixedRate, kOwnParams };
    // Block-size exponents the convolver takes.
    static constexpr int32_t kMinBlockExponent = 5;
    static constexpr int32_t kMaxBlockExponent = 14;

    CModFilterFIRModule();
    // Deletes the convolver holder.
    ~CModFilterFIRModule() override;

    // Indexes 0 "count", 1 "index", 2 "latency", 3 "fixsr".
    void bindModuleParams() override;
    // Designs the impulse and sets up a new convolver, pending until the next step.
    void applyParams();
    // Once per module object: the generator array, the generator parameters and the positions of the point
    // data.
    void attach();
    void processStep();
    // The current convolver primes itself again from the next block's first sample (the process's reset).
    void requestInput();

    bool hasFilter() const { return m_holder != nullptr; }
    const CModUtilConvolver *holder() const { return m_holder; }

private:
    // Fills the point data of "points", "points2" or "points3" (see the .cpp).
    void gatherPointData(int32_t &calls, int32_t position, CArray<double, 4 * sizeof(double)> &scratch,
                         const double *&points, int32_t &total, double *values);
    double own(int32_t index, double fallback, int32_t offset = 0) const;

    CAudioProcessParam *m_own[kOwnParams] = {};
    uint8_t m_ownChanged[kOwnParams] = {};
    CModUtilConvolver *m_holder = nullptr;
    // The process when it is an FIR filter process (attach): it tells which outputs are read.
    CModFilterFIR *m_owner = nullptr;
    int32_t m_pointPositions[3] = {-1, -1, -1};
    int32_t m_pointValueCount = 0;
    // Positions of "element-size", "element-count", "element-count2", "element-count3" (-1: none).
    int32_t m_pointValuePositions[4] = {-1, -1, -1, -1};
};

} // namespace tarn
