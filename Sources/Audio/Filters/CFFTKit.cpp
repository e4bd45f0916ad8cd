/*
 * Computes real FFTs of length L = 2^order through per-processor code paths (SSE2, AVX2 or
 * AVX-512), plus spectrum multiplication helpers. The path is chosen once, lazily, and kept in an
 * atomic pointer; every entry point goes through currentPath. Callers must size buffers with
 * getSizes, build a description with init inside their own block, then pass that description and a
 * work buffer to forward or inverse. A description holds a header, a twiddle table for each
 * transform pass, and the split factors that turn an M = L/2 complex transform into the real one.
 * Spectra are packed: slot 0 holds the real DC bin, slot 1 the real Nyquist bin, and complex bins
 * follow from index 2.
 */
#include "Audio/Filters/CFFTKit.h"

#include "Audio/Filters/CFFTKitAVX2.h"
#include "Audio/Filters/CFFTKitAVX512.h"
#include "Audio/Filters/CFFTKitSSE2.h"
#include "Platform/CFloatControlGuard.h"

#include <atomic>
#include <cmath>
#include <cstddef>

namespace tarn {
namespace {

// Null until the first selection. The release store and acquire load publish the path table to
// other threads. Racing first calls all pick the same automatic path.
std::atomic<const SFFTKitPath *> gPath{nullptr};

// Function-local statics query the processor once, and their initialisation is thread-safe.
bool hasAVX2() {
    static const bool kHas = platform::processorHasAVX2();
    return kHas;
}

bool hasAVX512() {
    static const bool kHas = platform::processorHasAVX512();
    return kHas;
}

bool prefersAVX512() {
    static const bool kPrefers = platform::processorRunsAVX512AtFullSpeed();
    return kPrefers;
}

// Any value other than avx512 or avx2, including automatic, maps to SSE2.
const SFFTKitPath &pathOf(CFFTKit::ECodePath path) {
    switch (path) {
    case CFFTKit::ECodePath::avx512:
        return CFFTKitAVX512::path();
    case CFFTKit::ECodePath::avx2:
        return CFFTKitAVX2::path();
    default:
        return CFFTKitSSE2::path();
    }
}

// e^(-2 pi i t / n), folded into the first octant so that sin and cos see angles of at most pi/4.
void rootOfUnity(long long t, long long n, double &re, double &im) {
    t %= n;
    if (t < 0)
        t += n;
    long long num = 8 * t;
    const long long den = 8 * n;
    bool negSin = false, negCos = false, swap = false;
    if (2 * num > den) {
        num = den - num;
        negSin = true;
    }
    if (4 * num > den) {
        num = den / 2 - num;
        negCos = true;
    }
    if (8 * num > den) {
        num = den / 4 - num;
        swap = true;
    }
    const long double kTwoPi = 6.283185307179586476925286766559L;
    // The product is formed in long double and rounded to double only once.
    const double angle = static_cast<double>(kTwoPi * static_cast<long double>(num) / static_cast<long double>(den));
    double c = std::cos(angle), s = std::sin(angle);
    if (swap) {
        const double x = c;
        c = s;
        s = x;
    }
    if (negCos)
        c = -c;
    if (negSin)
        s = -s;
    re = c;
    im = -s;
}

// Rounds v up to a multiple of a positive `to`.
constexpr std::int64_t roundUp(std::int64_t v, std::int64_t to) { return (v + to - 1) / to * to; }

// Radices of the complex passes for M = 2^halfOrder points. Below 16 points the scalar code runs radix-4 passes
// and a final radix-2 one. The vector code starts with a radix-4 pass over the whole length; from 2048 points on,
// where the passes run out of the first-level cache and each one costs a sweep through the next, it takes radix 8
// where it can. Shorter transforms stay in the cache and are faster in radix 4, with a last radix-8 pass (which
// needs no twiddles) instead of a radix-4 and a radix-2 one when log2 M is odd.
int passRadicesOf(int halfOrder, std::uint8_t *radix) {
    int count = 0, e = halfOrder;
    if (halfOrder >= 11) {
        // The radix-4 passes come first, so that the last pass, which the split may join, is always radix 8.
        radix[count++] = 4;
        e -= 2;
        // halfOrder 12 leaves e = 10 and eights = 2, then two more 4s: the radices are 4, 4, 4, 8,
        // 8. halfOrder 13 leaves e = 11 and gives 4, 4, 8, 8, 8. The exponents always sum to
        // halfOrder.
        const int eights = e % 3 == 0 ? e / 3 : e % 3 == 2 ? (e - 2) / 3 : (e - 4) / 3;
        for (e -= 3 * eights; e > 0; e -= 2)
            radix[count++] = 4;
        for (int i = 0; i < eights; ++i)
            radix[count++] = 8;
        return count;
    }
    // Example: halfOrder 7 gives 4, 4, 8. halfOrder 3 is below 5 and gives 4, 2. Even orders take
    // only radix-4 passes.
    if (halfOrder >= 5 && e % 2 == 1) {
        for (; e > 3; e -= 2)
            radix[count++] = 4;
        radix[count++] = 8;
        return count;
    }
    for (; e >= 2; e -= 2)
        radix[count++] = 4;
    if (e == 1)
        radix[count++] = 2;
    return count;
}

// Layout of a description: header, then per twiddled pass 2 (r - 1) arrays of n/r doubles, then the split
// factors; every block starts on the kit's alignment.
struct SLayout {
    int passes = 0;
    std::uint8_t radix[SFFTKitDescription::kMaxPasses] = {};
    std::int64_t pass[SFFTKitDescription::kMaxPasses] = {};
    std::int64_t split = 0;
    int splitCount = 0;
    std::int64_t total = 0;
};

// A pass whose remaining length n equals its radix needs no twiddles, because they are all 1. Such
// a pass gets no table, and its offset stays 0. For order 3, M = 4 takes a single radix-4 pass
// with no table, and 3 split factors.
SLayout layoutOf(int order) {
    SLayout l;
    const std::int64_t m = std::int64_t(1) << (order - 1);
    std::int64_t at = roundUp(sizeof(SFFTKitDescription), CFFTKit::kAlignment);
    l.passes = passRadicesOf(order - 1, l.radix);
    std::int64_t n = m;
    for (int i = 0; i < l.passes; ++i) {
        const int r = l.radix[i];
        if (n > r) {
            l.pass[i] = at;
            at += roundUp(2 * (r - 1) * (n / r) * std::int64_t(sizeof(double)), CFFTKit::kAlignment);
        }
        n /= r;
    }
    l.split = at;
    // Split factors cover k = 0 to M/2 inclusive.
    l.splitCount = static_cast<int>(m / 2 + 1);
    at += roundUp(2 * std::int64_t(l.splitCount) * std::int64_t(sizeof(double)), CFFTKit::kAlignment);
    l.total = at;
    return l;
}

std::int64_t workBytesOf(int order) {
    // Two complex buffers of M = L/2 points, split into re and im arrays, staggered.
    return 4 * ((std::int64_t(1) << (order - 1)) + kFFTKitWorkStagger) * std::int64_t(sizeof(double));
}

// The mask requires kAlignment to be a power of two.
template <class P>
P *alignUp(P *p) {
    const auto a = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<P *>((a + CFFTKit::kAlignment - 1) & ~std::uintptr_t(CFFTKit::kAlignment - 1));
}

bool validOrder(int order) { return order >= CFFTKit::kMinOrder && order <= CFFTKit::kMaxOrder; }

// Bin 0 is real in slot 0 and bin pairCount is real in slot 1. Bins 1 to pairCount - 1 are complex
// at 2k. Example: pairCount 4, firstBin 3, binCount 2 reaches pairCount + 1. The Nyquist product
// goes to slot 1, and the single complex bin 3 is done at offset 6.
template <bool kAccumulate>
CFFTKit::EStatus binProducts(double *dst, const double *a, const double *b, int firstBin, int binCount, int pairCount,
                             void (*complexProducts)(double *, const double *, const double *, int)) {
    if (!dst || !a || !b)
        return CFFTKit::EStatus::badArgument;
    if (pairCount < 1 || firstBin < 0 || binCount < 0 ||
        std::int64_t(firstBin) + binCount > std::int64_t(pairCount) + 1)
        return CFFTKit::EStatus::badRange;
    int first = firstBin, count = binCount;
    if (count == 0)
        return CFFTKit::EStatus::ok;
    if (first == 0) {
        const double dc = a[0] * b[0];
        dst[0] = kAccumulate ? dst[0] + dc : dc;
        --count;
        first = 1;
        if (count == 0)
            return CFFTKit::EStatus::ok;
    }
    if (first + count == pairCount + 1) {
        const double nyquist = a[1] * b[1];
        dst[1] = kAccumulate ? dst[1] + nyquist : nyquist;
        --count;
    }
    if (count > 0)
        complexProducts(dst + 2 * first, a + 2 * first, b + 2 * first, count);
    return CFFTKit::EStatus::ok;
}

} // namespace

// Partitions are handled in groups of at most kFFTKitMaxPartitionGroup. Destinations with index
// below `fresh` are added to, and the rest are overwritten. In a group starting at `start`, that
// count is fresh - start, clipped to 0 to n.
CFFTKit::EStatus CFFTKit::multiplyPartitions(double *const *dst, const double *a, const double *const *b, int count,
                                             int fresh, int pairCount) {
    if (!dst || !a || !b || count < 0)
        return EStatus::badArgument;
    if (pairCount < 1)
        return EStatus::badRange;
    for (int j = 0; j < count; ++j)
        if (!dst[j] || !b[j])
            return EStatus::badArgument;
    const SFFTKitPath &path = currentPath();
    double *groupDst[kFFTKitMaxPartitionGroup];
    const double *groupB[kFFTKitMaxPartitionGroup];
    for (int start = 0; start < count; start += kFFTKitMaxPartitionGroup) {
        const int n = count - start < kFFTKitMaxPartitionGroup ? count - start : kFFTKitMaxPartitionGroup;
        const int groupFresh = fresh <= start ? 0 : (fresh - start > n ? n : fresh - start);
        for (int j = 0; j < n; ++j) {
            double *d = dst[start + j];
            const double *h = b[start + j];
            const bool accumulate = j < groupFresh;
            const double dc = a[0] * h[0], nyquist = a[1] * h[1];
            d[0] = accumulate ? d[0] + dc : dc;
            d[1] = accumulate ? d[1] + nyquist : nyquist;
            groupDst[j] = d + 2;
            groupB[j] = h + 2;
        }
        // With pairCount 1 there are only the DC and Nyquist bins, both already done.
        if (pairCount > 1)
            path.multiplyGroup(groupDst, a + 2, groupB, n, groupFresh, pairCount - 1);
    }
    return EStatus::ok;
}

bool CFFTKit::isAvailable(ECodePath path) {
    switch (path) {
    case ECodePath::automatic:
    case ECodePath::sse2:
        return true;
    case ECodePath::avx2:
        return hasAVX2();
    case ECodePath::avx512:
        return hasAVX512();
    }
    return false;
}

CFFTKit::EStatus CFFTKit::selectCodePath(ECodePath path) {
    if (path == ECodePath::automatic)
        path = prefersAVX512() ? ECodePath::avx512 : hasAVX2() ? ECodePath::avx2 : ECodePath::sse2;
    if (!isAvailable(path)) {
        // Ensures some path is installed even when the request fails. An already installed path
        // stays in place.
        currentPath();
        return EStatus::unavailable;
    }
    gPath.store(&pathOf(path), std::memory_order_release);
    return EStatus::ok;
}

CFFTKit::ECodePath CFFTKit::codePath() { return static_cast<ECodePath>(currentPath().path); }

const SFFTKitPath &CFFTKit::currentPath() {
    const SFFTKitPath *p = gPath.load(std::memory_order_acquire);
    if (!p) {
        selectCodePath(ECodePath::automatic);
        p = gPath.load(std::memory_order_acquire);
    }
    return *p;
}

// The extra kAlignment bytes leave room for alignUp to move the start of an unaligned block. init
// takes no init buffer, so its size is 0.
CFFTKit::EStatus CFFTKit::getSizes(int order, int *descriptionBytes, int *initBytes, int *workBytes) {
    if (!validOrder(order))
        return EStatus::badOrder;
    if (descriptionBytes)
        *descriptionBytes = static_cast<int>(layoutOf(order).total + kAlignment);
    if (initBytes)
        *initBytes = 0;
    if (workBytes)
        *workBytes = static_cast<int>(workBytesOf(order) + kAlignment);
    return EStatus::ok;
}

CFFTKit::EStatus CFFTKit::init(int order, void *block, int blockBytes, void *initBuffer,
                               SFFTKitDescription **description) {
    if (description)
        *description = nullptr;
    if (!validOrder(order))
        return EStatus::badOrder;
    if (!block || !description)
        return EStatus::badArgument;
    const SLayout l = layoutOf(order);
    if (blockBytes < l.total + kAlignment)
        return EStatus::badSize;

    // Every stored offset is relative to this aligned base, not to the caller's block.
    char *base = alignUp(static_cast<char *>(block));
    auto *d = reinterpret_cast<SFFTKitDescription *>(base);
    *d = SFFTKitDescription{};
    d->order = order;
    d->length = 1 << order;
    d->halfLength = d->length / 2;
    d->passCount = l.passes;
    for (int i = 0; i < l.passes; ++i) {
        d->passRadix[i] = l.radix[i];
        d->passTwiddles[i] = l.pass[i];
    }
    d->splitTwiddles = l.split;
    d->splitCount = l.splitCount;
    d->totalBytes = l.total;

    // n shrinks by each pass's radix. For k = 1 to r - 1, the real parts of e^(-2 pi i k p / n)
    // fill the array at (2k - 2) m and the imaginary parts the array at (2k - 1) m, each of m = n
    // / r entries.
    long long n = d->halfLength;
    for (int i = 0; i < l.passes; n /= l.radix[i], ++i) {
        const int r = l.radix[i];
        if (n <= r)
            continue;
        double *tw = reinterpret_cast<double *>(base + l.pass[i]);
        const long long m = n / r;
        for (long long p = 0; p < m; ++p)
            for (int k = 1; k < r; ++k)
                rootOfUnity(k * p, n, tw[(2 * k - 2) * m + p], tw[(2 * k - 1) * m + p]);
    }
    double *tr = reinterpret_cast<double *>(base + l.split);
    double *ti = tr + l.splitCount;
    for (int k = 0; k < l.splitCount; ++k) {
        // -i e^(-2 pi i k / L)
        double wr, wi;
        rootOfUnity(k, d->length, wr, wi);
        // -i (wr + i wi) = wi - i wr, so the real part is wi and the imaginary part is -wr.
        tr[k] = wi;
        ti[k] = -wr;
    }
    // Written last. checkDescription rejects any block without it.
    d->magic = SFFTKitDescription::kMagic;
    *description = d;
    return EStatus::ok;
}

CFFTKit::EStatus CFFTKit::checkDescription(const SFFTKitDescription *description) {
    if (!description)
        return EStatus::badArgument;
    if (description->magic != SFFTKitDescription::kMagic || !validOrder(description->order) ||
        description->length != (1 << description->order))
        return EStatus::badDescription;
    return EStatus::ok;
}

CFFTKit::EStatus CFFTKit::forward(double *data, const SFFTKitDescription *description, void *work) {
    const EStatus s = checkDescription(description);
    if (s != EStatus::ok)
        return s;
    if (!data || !work)
        return EStatus::badArgument;
    // In place: the first and second halves of data serve as the two inputs. forwardHalves takes
    // them from separate buffers.
    currentPath().forward(data, data, data + description->halfLength, description,
                          alignUp(static_cast<double *>(work)));
    return EStatus::ok;
}

CFFTKit::EStatus CFFTKit::forwardHalves(double *spectrum, const double *lower, const double *upper,
                                        const SFFTKitDescription *description, void *work) {
    const EStatus s = checkDescription(description);
    if (s != EStatus::ok)
        return s;
    if (!spectrum || !lower || !upper || !work)
        return EStatus::badArgument;
    currentPath().forward(spectrum, lower, upper, description, alignUp(static_cast<double *>(work)));
    return EStatus::ok;
}

CFFTKit::EStatus CFFTKit::inverse(double *data, const SFFTKitDescription *description, void *work) {
    const EStatus s = checkDescription(description);
    if (s != EStatus::ok)
        return s;
    if (!data || !work)
        return EStatus::badArgument;
    currentPath().inverse(data, description, alignUp(static_cast<double *>(work)));
    return EStatus::ok;
}

// A non-positive count does nothing. No pointer is checked here.
void CFFTKit::multiply(double *dst, const double *a, const double *b, int pairs) {
    if (pairs > 0)
        currentPath().multiply(dst, a, b, pairs);
}

void CFFTKit::multiplyAdd(double *dst, const double *a, const double *b, int pairs) {
    if (pairs > 0)
        currentPath().multiplyAdd(dst, a, b, pairs);
}

CFFTKit::EStatus CFFTKit::multiplyBins(double *dst, const double *a, const double *b, int firstBin, int binCount,
                                       int pairCount) {
    return binProducts<false>(dst, a, b, firstBin, binCount, pairCount, currentPath().multiply);
}

CFFTKit::EStatus CFFTKit::multiplyAddBins(double *dst, const double *a, const double *b, int firstBin, int binCount,
                                          int pairCount) {
    return binProducts<true>(dst, a, b, firstBin, binCount, pairCount, currentPath().multiplyAdd);
}

} // namespace tarn
