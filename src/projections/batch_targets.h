// The instruction sets the batch kernels are compiled for, set before any
// Highway header in the units that compile them (batch_kernels.cpp,
// datum/helmert_batch.cpp, datum/grid_batch.cpp and the benchmarks): the
// portable 128-bit emulation (any x86 processor), SSE4, AVX2 and AVX-512
// (AVX3).  Every target computes with separate multiplies and adds (no
// fused multiply-add, as the library's -ffp-contract=off; the kernels use
// their own maths, never Highway's MulAdd or its vector maths), so that all
// give the same bits.  Left out: the later AVX-512 targets (no instruction
// the kernels need), SSSE3 (superseded by SSE4 on every processor that
// dispatch would choose it for) and the instructions the kernels do not use
// (BMI2, F16C, PCLMUL, AES), so that a target needs no more than its vector
// instructions.  projections/batch_dispatch.h chooses among them.
#pragma once

#ifdef HWY_HIGHWAY_INCLUDED
#error "projections/batch_targets.h must come before the Highway headers"
#endif

#define HWY_DISABLE_BMI2_FMA 1
#define HWY_DISABLE_F16C 1
#define HWY_DISABLE_PCLMUL_AES 1
#define HWY_DISABLED_TARGETS (HWY_AVX3_DL | HWY_SSSE3)
