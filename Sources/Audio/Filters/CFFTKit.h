#pragma once

#include <cstdint>

namespace tarn {

// Transform description of one real FFT length, built by CFFTKit::init inside caller memory. Only offsets are
// stored, so the block may be copied or moved as a whole after initialisation.
struct SFFTKitDescription {
    static constexpr std::uint32_t kMagic = 0x54464b31u;
    static constexpr int kMaxPasses = 16;

    std::uint32_t magic;
    std::int32_t order;      // log2 of the real length L
    std::int32_t length;     // L
    std::int32_t halfLength; // M = L/2, the length of the complex transform
    std::int32_t passCount;  // passes of the complex transform, the last one without twiddles
    std::int32_t reserved;
    // Radix (2, 4 or 8) of each pass, first to last.
    std::uint8_t passRadix[kMaxPasses];
    // Per pass but the last: byte offset from the description's start to 2 (r - 1) arrays of sub-length/r
    // doubles for radix r (re and im of w^p, w^2p, ... w^(r-1)p).
    std::int64_t passTwiddles[kMaxPasses];
    // Byte offset to the real split factors -i e^(-2 pi i k / L) for k = 0 .. M/2: re array, then im array,
    // each of splitCount doubles.
    std::int64_t splitTwiddles;
    std::int32_t splitCount;
    std::int32_t reserved2;
    std::int64_t totalBytes; // from the description's start to the end of its tables
};

// Doubles between the end of one work array of a transform and the start of the next.
constexpr int kFFTKitWorkStagger = 40;

// One code path of the kit: the routines that differ by instruction set.
struct SFFTKitPath {
    int path; // CFFTKit::ECodePath
    // The signal's first L/2 samples from lower, the others from upper; the spectrum to data.
    void (*forward)(double *data, const double *lower, const double *upper, const SFFTKitDescription *description,
                    double *work);
    void (*inverse)(double *data, const SFFTKitDescription *description, double *work);
    void (*multiply)(double *dst, const double *a, const double *b, int pairs);
    void (*multiplyAdd)(double *dst, const double *a, const double *b, int pairs);
    // dst[j] = a * b[j] for j >= fresh, dst[j] = dst[j] + a * b[j] below, for j < count (at most
    // kFFTKitMaxPartitionGroup), in one sweep over the pairs.
    void (*multiplyGroup)(double *const *dst, const double *a, const double *const *b, int count, int fresh, int pairs);
};

constexpr int kFFTKitMaxPartitionGroup = 8;

// Signal-processing primitives: real FFT of power-of-two length in place in the packed real-spectrum layout, and
// complex products of packed spectra.
//
// Packed spectrum of L real samples: L doubles read as L/2 pairs (re, im). Pair 0 holds the DC bin in its real
// slot and the Nyquist bin (L/2) in its imaginary slot; pair k (1 .. L/2-1) holds bin k of
// X[k] = sum x[j] e^(-2 pi i j k / L). Neither direction scales, so inverse(forward(x)) = L x.
//
// Nothing here allocates: descriptions and work buffers live in memory that the caller provides, sized by
// getSizes. The code path is chosen once per process by selectCodePath (automatically on first use otherwise);
// every path gives the same results up to rounding, and descriptions do not depend on the path.
class CFFTKit {
public:
    enum class ECodePath { automatic = 0, sse2 = 1, avx2 = 2, avx512 = 3 };
    enum class EStatus { ok = 0, badOrder, badArgument, badSize, badDescription, badRange, unavailable };

    static constexpr int kMinOrder = 1;
    static constexpr int kMaxOrder = 24;
    // Alignment that the kit gives its description and work areas inside the caller's blocks.
    static constexpr int kAlignment = 64;

    // Chooses the code path: automatic takes the fastest one the processor and operating system support (AVX-512
    // only on the processors that keep their clock under it; elsewhere it can still be asked for).
    // Asking for a path that is not available keeps the current one and reports unavailable.
    static EStatus selectCodePath(ECodePath path = ECodePath::automatic);
    static ECodePath codePath();
    static bool isAvailable(ECodePath path);

    // Byte sizes of the description block, of the temporary buffer that init may use (0: init needs none and
    // accepts a null buffer) and of the work buffer of a transform of length 2^order. All include the slack
    // for the kit's own alignment, so any 8-byte-aligned blocks of these sizes serve.
    static EStatus getSizes(int order, int *descriptionBytes, int *initBytes, int *workBytes);

    // Builds the description of order `order` inside `block` (blockBytes at least the description size) and
    // returns its aligned position inside the block through `description`.
    static EStatus init(int order, void *block, int blockBytes, void *initBuffer, SFFTKitDescription **description);

    // In-place transforms of description->length doubles; `work` is a work buffer of the work size.
    static EStatus forward(double *data, const SFFTKitDescription *description, void *work);
    static EStatus inverse(double *data, const SFFTKitDescription *description, void *work);
    // The forward transform of the signal whose first L/2 samples are at `lower` and the others at `upper`,
    // written to `spectrum` (L doubles); the halves are left as they are. The result is the same, bit for bit, as
    // that of forward over the two halves copied one after the other. The halves may lie anywhere but must not
    // overlap the spectrum.
    static EStatus forwardHalves(double *spectrum, const double *lower, const double *upper,
                                 const SFFTKitDescription *description, void *work);

    // Plain complex products of `pairs` interleaved (re, im) pairs: dst = a * b and dst = dst + a * b.
    // dst may be a or b itself, but must not overlap them otherwise.
    static void multiply(double *dst, const double *a, const double *b, int pairs);
    static void multiplyAdd(double *dst, const double *a, const double *b, int pairs);

    // Products of bins firstBin .. firstBin + binCount - 1 of packed spectra with pairCount pairs (L/2), bins
    // numbered 0 .. pairCount: the DC and Nyquist bins of pair 0 are real and are multiplied as reals, every
    // other bin as a complex number. Bins outside the range are untouched, so consecutive ranges give the same
    // result as one call over all of them. A range that leaves the spectrum is refused whole (badRange).
    static EStatus multiplyBins(double *dst, const double *a, const double *b, int firstBin, int binCount,
                                int pairCount);
    static EStatus multiplyAddBins(double *dst, const double *a, const double *b, int firstBin, int binCount,
                                   int pairCount);
    // The products of one spectrum `a` with `count` others, over all bins, in one sweep that reads each pair of
    // `a` once: dst[j] = a * b[j] for j >= fresh, dst[j] = dst[j] + a * b[j] for j < fresh. Every bin is
    // rounded exactly as by multiplyBins and multiplyAddBins over the whole spectrum.
    static EStatus multiplyPartitions(double *const *dst, const double *a, const double *const *b, int count, int fresh,
                                      int pairCount);

private:
    static const SFFTKitPath &currentPath();
    static EStatus checkDescription(const SFFTKitDescription *description);
};

} // namespace tarn
