/*
 * Implements the spectral kernels and registers them as one kernel area. Most routines unpack the
 * integer argument into a count (low 24 bits) and a shift k (high 8 bits) giving 2^k pairs. When
 * the arguments fail their checks, a routine returns without writing or silences its first buffer;
 * otherwise it hands the task's buffers to CFFTKit. convacquire builds each frame from the new
 * block and the previous one, rdftf, rdftfring and rdfti move frames in and out of packed spectra,
 * and the conv multiply kernels combine spectra. Most kernel entries also carry a silence routine
 * that writes what the kernel would write when a factor or input is missing.
 */
#include "Audio/Filters/ORVELSpectralKernels.h"

#include "Audio/Filters/CFFTKit.h"
#include "Audio/Filters/ORVELArithmeticKernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarn {

namespace {

// The low 24 bits of the integer argument hold the count, and shiftOf reads k from the high 8
// bits.
constexpr int32_t kCountMask = 0xFFFFFF;
// 2^k beyond this would not fit any buffer a handle can reach.
constexpr uint32_t kMaxShift = 24;

// The shift is done on the unsigned value, so a negative argument gives k up to 255, which every
// caller rejects against kMaxShift. For example, 0x0A000201 gives k = 10 with count 513.
uint32_t shiftOf(int32_t intArg) { return static_cast<uint32_t>(intArg) >> 24; }

// data[1] is the transform description and data[2] its work buffer. The integer argument and the
// status that forward returns are both ignored.
void rdftfRoutine(const CORVELTask &task) {
    CFFTKit::forward(task.samples(0), static_cast<const SFFTKitDescription *>(task.data[1]), task.data[2]);
}

// The frame of an input ring: the lower half from ring half h (the real argument, 0 or 1), the upper half from
// the other one. A frame of other arguments is silenced, as a frame whose ring is missing.
void rdftfringRoutine(const CORVELTask &task) {
    const auto *description = static_cast<const SFFTKitDescription *>(task.data[2]);
    const double h = task.realArg;
    // The description's length must equal L, so that both ring halves are L/2 long. A NaN h fails
    // both equalities and is rejected.
    if (description == nullptr || description->length != task.intArg || !(h == 0.0 || h == 1.0)) {
        orvelSilenceFirstBuffer(task);
        return;
    }
    const double *ring = task.samples(1);
    // For example, with L = 1024 and h = 1, the lower half is read from ring + 512 and the upper
    // half from ring.
    const int32_t half = task.intArg / 2;
    const double *lower = h == 0.0 ? ring : ring + half;
    const double *upper = h == 0.0 ? ring + half : ring;
    if (CFFTKit::forwardHalves(task.samples(0), lower, upper, description, task.data[3]) != CFFTKit::EStatus::ok)
        orvelSilenceFirstBuffer(task);
}

void rdftiRoutine(const CORVELTask &task) {
    CFFTKit::inverse(task.samples(0), static_cast<const SFFTKitDescription *>(task.data[1]), task.data[2]);
}

// An integer argument of count 512 with k = 9 gives half = 512: frame[0..512) gets the new block
// times g and frame[512..1024) the previous block.
void convacquireRoutine(const CORVELTask &task) {
    const int32_t count = task.intArg & kCountMask;
    const uint32_t k = shiftOf(task.intArg);
    if (count < 1 || k > kMaxShift)
        return;
    const int32_t half = int32_t{1} << k;
    double *frame = task.samples(0);
    double *previous = task.samples(1);
    const double *input = task.samples(2);
    const double g = task.realArg;
    // Within each step, previous[i] is copied into the upper half before it is overwritten with
    // the new sample.
    for (int32_t i = 0; i < count; ++i) {
        const double x = input[i] * g;
        frame[i + half] = previous[i];
        previous[i] = x;
        frame[i] = x;
    }
}

// A frame whose input is missing is filled as if the input had been silent.
void convacquireSilence(const CORVELTask &task) {
    const int32_t count = task.intArg & kCountMask;
    const uint32_t k = shiftOf(task.intArg);
    if (count < 1 || k > kMaxShift)
        return;
    const int32_t half = int32_t{1} << k;
    double *frame = task.samples(0);
    double *previous = task.samples(1);
    for (int32_t i = 0; i < count; ++i) {
        // Either buffer may be null here, so each write is guarded. A missing previous block gives
        // a silent upper half.
        if (frame != nullptr) {
            frame[i + half] = previous != nullptr ? previous[i] : 0.0;
            frame[i] = 0.0;
        }
        if (previous != nullptr)
            previous[i] = 0.0;
    }
}

// Adds 0.5 and rounds down, so 2.5 gives bin 3 and 2.4 gives bin 2. A negative value, NaN or a
// value above the count mask gives -1, which is passed on as the first bin.
int32_t firstBinOf(double realArg) {
    const double first = std::floor(realArg + 0.5);
    return first >= 0.0 && first <= double(kCountMask) ? static_cast<int32_t>(first) : -1;
}

void convmultRoutine(const CORVELTask &task) {
    const uint32_t k = shiftOf(task.intArg);
    if (k > kMaxShift)
        return;
    CFFTKit::multiplyBins(task.samples(0), task.samples(1), task.samples(2), firstBinOf(task.realArg),
                          task.intArg & kCountMask, int32_t{1} << k);
}

void convmultaddRoutine(const CORVELTask &task) {
    const uint32_t k = shiftOf(task.intArg);
    if (k > kMaxShift)
        return;
    CFFTKit::multiplyAddBins(task.samples(0), task.samples(1), task.samples(2), firstBinOf(task.realArg),
                             task.intArg & kCountMask, int32_t{1} << k);
}

// Fields unpacked from the real argument by ringArgsOf.
struct RingArgs {
    int32_t partitions;
    int32_t head;
    int32_t fresh;
    int32_t pairs;
};

// The real argument must lie in [0, 2^48); it is truncated to an integer and split into 16-bit P
// and head and a higher fresh field. For example, 4 + 2 * 2^16 + 3 * 2^32 gives P = 4, head = 2
// and f = 3. It also requires count = 2^k + 1 bins.
bool ringArgsOf(const CORVELTask &task, RingArgs &args) {
    const uint32_t k = shiftOf(task.intArg);
    const double packed = task.realArg;
    if (k > kMaxShift || !(packed >= 0.0 && packed < 281474976710656.0))
        return false;
    const auto bits = static_cast<uint64_t>(packed);
    args.partitions = static_cast<int32_t>(bits & 0xFFFF);
    args.head = static_cast<int32_t>((bits >> 16) & 0xFFFF);
    args.fresh = static_cast<int32_t>(bits >> 32);
    args.pairs = int32_t{1} << k;
    return (task.intArg & kCountMask) == args.pairs + 1 && args.head <= args.partitions &&
           args.fresh <= args.partitions;
}

void convmacringRoutine(const CORVELTask &task) {
    RingArgs args;
    if (!ringArgsOf(task, args))
        return;
    double *ring = task.samples(0);
    const double *spectrum = task.samples(1);
    const double *impulses = task.samples(2);
    // Stride between consecutive spectra: with 512 pairs this is 1024 + 40 = 1064 doubles.
    const int64_t length = int64_t{2} * args.pairs + kORVELSpectrumStagger;
    // With R = P + 1 slots, P = 4 and head = 2, accumulators 0 to 3 sit in slots 2, 3, 4 and 0.
    const int32_t slots = args.partitions + 1;
    double *dst[kFFTKitMaxPartitionGroup];
    const double *b[kFFTKitMaxPartitionGroup];
    // Partitions go in groups of at most kFFTKitMaxPartitionGroup, so that the dst and b arrays
    // fit.
    for (int32_t start = 0; start < args.partitions; start += kFFTKitMaxPartitionGroup) {
        const int32_t n =
            args.partitions - start < kFFTKitMaxPartitionGroup ? args.partitions - start : kFFTKitMaxPartitionGroup;
        for (int32_t j = 0; j < n; ++j) {
            dst[j] = ring + length * ((args.head + start + j) % slots);
            b[j] = impulses + length * (start + j);
        }
        // Counts this group's accumulators that lie below f and so accumulate. For example, with f
        // = 10, start = 8 and n = 4 the result is 2: j = 8 and 9 accumulate, and j = 10 and 11 are
        // overwritten.
        const int32_t fresh = args.fresh <= start ? 0 : (args.fresh - start > n ? n : args.fresh - start);
        CFFTKit::multiplyPartitions(dst, spectrum, b, n, fresh, args.pairs);
    }
}

// Accumulators that a missing factor would have overwritten become silent; the others gain nothing.
void convmacringSilence(const CORVELTask &task) {
    RingArgs args;
    double *ring = task.samples(0);
    if (ring == nullptr || !ringArgsOf(task, args))
        return;
    // Only the 2 * pairs doubles of each spectrum are cleared, not the stagger gap that follows.
    // Only accumulators from f on are cleared.
    const int64_t length = int64_t{2} * args.pairs;
    for (int32_t j = args.fresh; j < args.partitions; ++j)
        std::memset(ring + (length + kORVELSpectrumStagger) * ((args.head + j) % (args.partitions + 1)), 0,
                    static_cast<size_t>(length) * sizeof(double));
}

// A product with a missing factor is zero over the range.
void convmultSilence(const CORVELTask &task) {
    const uint32_t k = shiftOf(task.intArg);
    double *out = task.samples(0);
    if (out == nullptr || k > kMaxShift)
        return;
    const int32_t pairs = int32_t{1} << k;
    int32_t first = firstBinOf(task.realArg);
    int32_t count = task.intArg & kCountMask;
    // The range must start at bin 0 or above and end at the Nyquist bin (index pairs) or before
    // it.
    if (first < 0 || count < 1 || first + count > pairs + 1)
        return;
    // DC lives in out[0], Nyquist in out[1] and bin b in out[2b] and out[2b + 1]. For example,
    // with pairs = 4, first = 0 and count = 5, out[0] and out[1] are cleared and then 6 doubles
    // from out + 2 cover bins 1 to 3.
    if (first == 0) {
        out[0] = 0.0;
        ++first;
        --count;
    }
    if (count > 0 && first + count == pairs + 1) {
        out[1] = 0.0;
        --count;
    }
    if (count > 0)
        std::memset(out + 2 * first, 0, static_cast<size_t>(count) * 2 * sizeof(double));
}

} // namespace

constinit const CORVELKernel ORVEL_convacquire = {convacquireRoutine, 3, 0x3, "ORVEL_convacquire", convacquireSilence};
constinit const CORVELKernel ORVEL_convmacring = {convmacringRoutine, 3, 0x1, "ORVEL_convmacring", convmacringSilence};
constinit const CORVELKernel ORVEL_convmult = {convmultRoutine, 3, 0x1, "ORVEL_convmult", convmultSilence};
// Adding a product with a missing factor adds nothing.
constinit const CORVELKernel ORVEL_convmultadd = {convmultaddRoutine, 3, 0x1, "ORVEL_convmultadd", nullptr};
// A frame that cannot be transformed is silenced over the L doubles that the integer argument carries.
constinit const CORVELKernel ORVEL_rdftf = {rdftfRoutine, 3, 0x7, "ORVEL_rdftf", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_rdfti = {rdftiRoutine, 3, 0x7, "ORVEL_rdfti", orvelSilenceFirstBuffer};
constinit const CORVELKernel ORVEL_rdftfring = {rdftfringRoutine, 4, 0xD, "ORVEL_rdftfring", orvelSilenceFirstBuffer};

namespace {

// The area's kernel count is taken from this array's size.
const CORVELKernel *const kSpectralKernels[] = {
    &ORVEL_convacquire, &ORVEL_convmacring, &ORVEL_convmult,  &ORVEL_convmultadd,
    &ORVEL_rdftf,       &ORVEL_rdfti,       &ORVEL_rdftfring,
};

} // namespace

constinit const CORVELKernelArea ORVELSpectralKernelArea = {
    "spectral", kSpectralKernels, static_cast<int32_t>(sizeof kSpectralKernels / sizeof kSpectralKernels[0])};

} // namespace tarn
