#pragma once
// The arithmetic, fill, copy and cross-fade kernels. For every index i below the integer argument n (a count
// below 1 does nothing) with c the real argument:
//   copy        b0[i] = b1[i]                       addcid      b0[i] = b0[i] + b1[0]
//   add2        b0[i] = b1[i] + b2[i]               add2i       b0[i] = b0[i] + b1[i]
//   add3        b0[i] = (b1[i] + b2[i]) + b3[i]     add4        b0[i] = ((b1[i] + b2[i]) + b3[i]) + b4[i]
//   add2mul1c   b0[i] = b1[i] * c + b2[i]           mix         b0[i] = (b1[i] - b2[i]) * c + b2[i]
//   add2mul     b0[i] = (b1[i] + b2[i]) * c         add3mul     b0[i] = ((b1[i] + b2[i]) + b3[i]) * c
//   mulc        b0[i] = b1[i] * c                   mul2        b0[i] = b1[i] * b2[i]
//   mul2addi    b0[i] = b1[i] * b2[i] + b0[i]       fill0       b0[i] = +0.0
//   fillc       b0[i] = c (bit for bit)             filld       b0[i] = b1[0]
// Every kernel reads the elements of index i before it writes b0[i], so b0 may be one of the inputs (the same
// handle). Constants of buffer 1 are read once, before the loop.
//
// Cross-fade: xfadei fills the record b0 = {s, s_prev, k} for a fade of n samples from start phase c; xfade
// writes b0[i] = (0.5 - s) * b2[i] + (s + 0.5) * b3[i] and turns the recurrence s' = s * k - s_prev, keeping
// s and s_prev in the record b1 for the next block.
#include "Audio/CORVELKernel.h"

namespace tarn {

extern const CORVELKernel ORVEL_copy;
extern const CORVELKernel ORVEL_addcid;
extern const CORVELKernel ORVEL_add2;
extern const CORVELKernel ORVEL_add2i;
extern const CORVELKernel ORVEL_add3;
extern const CORVELKernel ORVEL_add4;
extern const CORVELKernel ORVEL_add2mul1c;
extern const CORVELKernel ORVEL_mix;
extern const CORVELKernel ORVEL_add2mul;
extern const CORVELKernel ORVEL_add3mul;
extern const CORVELKernel ORVEL_mulc;
extern const CORVELKernel ORVEL_mul2;
extern const CORVELKernel ORVEL_mul2addi;
extern const CORVELKernel ORVEL_fill0;
extern const CORVELKernel ORVEL_fillc;
extern const CORVELKernel ORVEL_filld;
extern const CORVELKernel ORVEL_xfadei;
extern const CORVELKernel ORVEL_xfade;

extern const CORVELKernelArea ORVELArithmeticKernelArea;

// The silence of the kernels whose only output is n samples in buffer 0: zeros there, when the task has it.
// Kernels of other units with that shape use it too.
void orvelSilenceFirstBuffer(const CORVELTask &task);
// The same for the kernels of a stereo pair whose output is 2n samples in buffer 0 (n for each channel).
void orvelSilencePairOutput(const CORVELTask &task);

} // namespace tarn
