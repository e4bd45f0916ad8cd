#pragma once
// The kernels that move frames in and out of the frequency domain and multiply packed real spectra (L doubles
// as L/2 pairs; pair 0 holds DC in its real and Nyquist in its imaginary slot; transforms unscaled).
//   rdftf        b0 frame of L doubles -> its packed spectrum, in place; b1 the set-up's transform description
//                (its spec handle), b2 its work buffer. The integer argument carries L and is not read.
//   rdfti        the same in the inverse direction.
//   rdftfring    the spectrum of a frame held in an input ring of L doubles: b0 the spectrum (L doubles), b1 the
//                ring, b2 and b3 as b1 and b2 of rdftf; integer argument L, real argument h (0 or 1): the frame's
//                first L/2 samples are ring half h, the others the other half. The ring is left as it is.
//   convacquire  integer argument count | (k << 24), real argument gain g; for i below count:
//                b0[i + 2^k] = b1[i]; b1[i] = b2[i] * g; b0[i] = b2[i] * g.
//   convmult     b0 = b1 * b2 over a range of bins, convmultadd b0 = b0 + b1 * b2; integer argument
//                count | (k << 24) with 2^k pairs, real argument the first bin (rounded down after adding 0.5).
//                DC and Nyquist are multiplied as reals, other bins as complex numbers; bins outside the range,
//                and ranges that leave the spectrum, are not touched.
//   convmacring  the products of one spectrum with every partition of an impulse, into a ring of accumulators:
//                b0 the ring of R = P + 1 spectra, b1 the spectrum, b2 the P partition spectra; the spectra of
//                b0 and b2 start kORVELSpectrumStagger doubles apart beyond their L; integer argument (L/2 + 1) | (k << 24) with 2^k = L/2 pairs, real argument
//                P + 2^16 h + 2^32 f (each below 2^16). Accumulator j < P is ring spectrum (h + j) mod R; it
//                becomes b1 * b2[j] for j >= f and gains b1 * b2[j] below, over all bins, rounded as convmult
//                and convmultadd. Arguments outside these ranges leave the ring untouched.
#include "Audio/CORVELKernel.h"

namespace tarn {

// The spectra of a ring or partition block start this many doubles (five cache lines) apart beyond their length,
// so that the streams of one sweep do not meet at the same offsets modulo 4 KiB.
constexpr int32_t kORVELSpectrumStagger = 40;

extern const CORVELKernel ORVEL_convacquire;
extern const CORVELKernel ORVEL_convmacring;
extern const CORVELKernel ORVEL_convmult;
extern const CORVELKernel ORVEL_convmultadd;
extern const CORVELKernel ORVEL_rdftf;
extern const CORVELKernel ORVEL_rdfti;
extern const CORVELKernel ORVEL_rdftfring;

extern const CORVELKernelArea ORVELSpectralKernelArea;

} // namespace tarn
