// The choice among the instruction sets a batch kernel unit is compiled
// for (projections/batch_targets.h): the targets compiled in whose
// instructions this processor has, best first, from the processor's own
// report (cpuid through the compiler's __builtin_cpu_supports), so that no
// library is needed at run time, on Linux and on Windows alike.  A unit
// includes this after Highway's foreach_target, in its HWY_ONCE part, and
// fills a TargetTable of its kernels once per process:
//
//   #define ZONVERT_KERNELS_OF(NS, NAME) Kernels{NAME, &NS::unit::Forward, ...}
//   const TargetTable<Kernels>& Table() {
//     static const auto table = FillTargetTable<Kernels>(
//         [](auto&& add) { ZONVERT_EACH_SUPPORTED_TARGET(add, ZONVERT_KERNELS_OF); });
//     return table;
//   }
#pragma once

#include <cstddef>
#include <span>

#include "hwy/highway.h"

namespace zonvert::batch {

// AVX3 (AVX-512), AVX2, SSE4 and the portable one.
inline constexpr size_t kMaxTargets = 4;

// The optional targets this processor runs.  AVX3 is AVX-512 F, VL, DQ and
// BW; AVX2 here is AVX and AVX2 (no FMA, BMI2, F16C: see batch_targets.h);
// SSE4 is SSE4.1, SSE4.2 and SSSE3.  The portable target (EMU128 or SCALAR,
// whichever Highway compiles as the baseline) runs anywhere.
struct Processor {
  bool avx3 = false;
  bool avx2 = false;
  bool sse4 = false;
};

inline Processor ThisProcessor() {
  Processor p;
#if HWY_ARCH_X86
  __builtin_cpu_init();
  p.avx3 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw");
  p.avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx");
  p.sse4 = __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("sse4.1") &&
           __builtin_cpu_supports("ssse3");
#endif
  return p;
}

// A unit's kernel tables, one per target this processor runs, best first;
// the portable one last, always there.
template <class Kernels>
struct TargetTable {
  Kernels list[kMaxTargets]{};
  size_t count = 0;

  std::span<const Kernels> All() const { return {list, count}; }
  const Kernels& Best() const { return list[0]; }
  // The target of the narrowest vectors that still hold n points (the best
  // one from n up to its width): a call of a few points pads fewer lanes.
  // Needs Kernels::lanes.
  const Kernels& For(size_t n) const {
    const Kernels* chosen = &list[0];
    if (n >= chosen->lanes) return *chosen;
    for (size_t i = 1; i < count; ++i) {
      if (list[i].lanes >= n && list[i].lanes < chosen->lanes) chosen = &list[i];
    }
    return *chosen;
  }
};

// `fill(add)` calls add(kernels) for each target, best first (through
// ZONVERT_EACH_SUPPORTED_TARGET); the table keeps them.
template <class Kernels, class Fill>
TargetTable<Kernels> FillTargetTable(Fill fill) {
  TargetTable<Kernels> table;
  fill([&table](const Kernels& k) {
    if (table.count < kMaxTargets) table.list[table.count++] = k;
  });
  return table;
}

}  // namespace zonvert::batch

// add(OF(namespace, name)) for every target compiled in whose instructions
// this processor has, best first, the portable one last.
#if HWY_TARGETS & HWY_AVX3
#define ZONVERT_IF_AVX3(p, add, OF) \
  if (p.avx3) add(OF(N_AVX3, "AVX3"));
#else
#define ZONVERT_IF_AVX3(p, add, OF)
#endif
#if HWY_TARGETS & HWY_AVX2
#define ZONVERT_IF_AVX2(p, add, OF) \
  if (p.avx2) add(OF(N_AVX2, "AVX2"));
#else
#define ZONVERT_IF_AVX2(p, add, OF)
#endif
#if HWY_TARGETS & HWY_SSE4
#define ZONVERT_IF_SSE4(p, add, OF) \
  if (p.sse4) add(OF(N_SSE4, "SSE4"));
#else
#define ZONVERT_IF_SSE4(p, add, OF)
#endif
#if HWY_TARGETS & HWY_EMU128
#define ZONVERT_PORTABLE(add, OF) add(OF(N_EMU128, "EMU128"));
#else
#define ZONVERT_PORTABLE(add, OF) add(OF(N_SCALAR, "SCALAR"));
#endif
#define ZONVERT_EACH_SUPPORTED_TARGET(add, OF)                   \
  do {                                                           \
    const ::zonvert::batch::Processor zonvertProcessor =         \
        ::zonvert::batch::ThisProcessor();                       \
    (void)zonvertProcessor;                                      \
    ZONVERT_IF_AVX3(zonvertProcessor, add, OF)                   \
    ZONVERT_IF_AVX2(zonvertProcessor, add, OF)                   \
    ZONVERT_IF_SSE4(zonvertProcessor, add, OF)                   \
    ZONVERT_PORTABLE(add, OF)                                    \
  } while (false)
