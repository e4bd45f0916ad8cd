#pragma once
// The kernels that move frames in and out of the frequency domain and multiply packed real spectra (L doubles
// as L/2 pairs; pair 0 holds DC in its real and Nyquist in its imaginary slot; transforms unscaled).
//   rdftf        b0 frame of L doubles -> its packed spectrum, in place; b1 the set-up's transform description
//                (its spec handle), b2 its work buffer. The integer argument carries L and is not read.
//   rdfti        the same in the inverse direction.
//   convacquire  integer argument count | (k << 24), real argument gain g; for i below count:
//                b0[i + 2^k] = b1[i]; b1[i] = b2[i] * g; b0[i] = b2[i] * g.
//   convmult     b0 = b1 * b2 over a range of bins, convmultadd b0 = b0 + b1 * b2; integer argument
//                count | (k << 24) with 2^k pairs, real argument the first bin (rounded down after adding 0.5).
//                DC and Nyquist are multiplied as reals, other bins as complex numbers; bins outside the range,
//                and ranges that leave the spectrum, are not touched.
#include "Audio/CORVELKernel.h"

namespace tarn {

extern const CORVELKernel ORVEL_convacquire;
extern const CORVELKernel ORVEL_convmult;
extern const CORVELKernel ORVEL_convmultadd;
extern const CORVELKernel ORVEL_rdftf;
extern const CORVELKernel ORVEL_rdfti;

extern const CORVELKernelArea ORVELSpectralKernelArea;

} // namespace tarn
