// The batch kernels, compiled once per instruction set (Highway's
// foreach_target includes this file again for each target of
// projections/batch_targets.h), and the choice of the best one the
// processor runs, made once per process from the processor's own report
// (cpuid through the compiler's __builtin_cpu_supports): no library is
// needed at run time, on Linux and on Windows alike.
#include "projections/batch_targets.h"
#include "projections/batch_kernels.h"
#include "projections/kernel.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "projections/batch_kernels.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include "hwy/highway.h"
#include "projections/batch_kernels-inl.h"
#include "projections/batch_albers-inl.h"
#include "projections/batch_bonne-inl.h"
#include "projections/batch_oblique_mercator-inl.h"
#include "projections/batch_eov-inl.h"
#include "projections/batch_pseudo_mercator-inl.h"
#include "projections/batch_oblique_stereographic-inl.h"
#include "projections/batch_polar_stereographic-inl.h"
#include "projections/batch_laea-inl.h"
#include "projections/batch_transverse_mercator_zoned-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {

// The vector maths of the kernels: the accurate functions of
// batch_kernels-inl.h, each within about a unit in the last place of the
// library's (Highway's hwy/contrib/math, 1 to 4 units, left the forward
// kernels up to 8 units of the northing from the scalar ones, and its fused
// multiply-adds on AVX-512 would make that target's bits differ; SLEEF's
// functions are calls to a library of 1-unit functions, no faster: the
// measurements are in bench/bench_batch_kernels.cpp).  Atan is only taken
// on Atan2's reduced argument, |r| <= 1/32.  Expm1 is inlined into the
// kernels (a call spills every live vector register of the caller's long
// chains on AVX2; the others the compiler places itself).
struct PortableMath {
  static void SinCos(Tag, V x, V* s, V* c) { SinCosAccurate(x, s, c); }
  static V Atan(Tag, V x) { return AtanSmall(x); }
  static V Atanh(Tag, V x) { return AtanhAccurate(x); }
  static HWY_INLINE V Expm1(Tag, V x) { return Expm1Accurate(x); }
  static V Exp(Tag, V x) { return ExpAccurate(x); }
  static V Log(Tag, V x) { return LogAccurate(x); }
};

// n points through `run(k, a, b, &p, &q)` a vector at a time; the last,
// partial vector padded with (padA, padB).
template <class Constants, class Run>
HWY_INLINE void RunN(const Constants& k, size_t n, const double* a, const double* b, double* p,
                     double* q, double padA, double padB, Run run) {
  const Tag d;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    V P, Q;
    run(k, hn::LoadU(d, a + i), hn::LoadU(d, b + i), &P, &Q);
    hn::StoreU(P, d, p + i);
    hn::StoreU(Q, d, q + i);
  }
  if (i == n) return;
  HWY_ALIGN double A[kMaxLanes], B[kMaxLanes], P[kMaxLanes], Q[kMaxLanes];
  const size_t rest = n - i;
  for (size_t j = 0; j < lanes; ++j) {
    A[j] = j < rest ? a[i + j] : padA;
    B[j] = j < rest ? b[i + j] : padB;
  }
  V vp, vq;
  run(k, hn::Load(d, A), hn::Load(d, B), &vp, &vq);
  hn::Store(vp, d, P);
  hn::Store(vq, d, Q);
  for (size_t j = 0; j < rest; ++j) {
    p[i + j] = P[j];
    q[i + j] = Q[j];
  }
}

// n points of a family through its vector kernel (VectorKernel, each
// family's -inl file), or through its scalar kernel point by point where it
// has none or the zone's constants are not the vector kernel's.
template <class Constants>
void ForwardOf(const Constants& k, size_t n, const double* lat, const double* lon, double* x,
               double* y) {
  using Vector = VectorKernel<Constants>;
  if constexpr (Vector::kHas) {
    if (Vector::Holds(k)) {
      const GeoPoint pad = Vector::ForwardPad(k);
      RunN(k, n, lat, lon, x, y, pad.lat, pad.lon, [](const Constants& c, V a, V b, V* p, V* q) {
        Vector::template Forward<PortableMath>(c, a, b, p, q);
      });
      return;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const GridPoint g = KernelOps<Constants>::Forward(k, lat[i], lon[i]);
    x[i] = g.x;
    y[i] = g.y;
  }
}

template <class Constants>
void InverseOf(const Constants& k, size_t n, const double* x, const double* y, double* lat,
               double* lon) {
  using Vector = VectorKernel<Constants>;
  if constexpr (Vector::kHas) {
    if (Vector::Holds(k)) {
      const GridPoint pad = Vector::InversePad(k);
      RunN(k, n, x, y, lat, lon, pad.x, pad.y, [](const Constants& c, V a, V b, V* p, V* q) {
        Vector::template Inverse<PortableMath>(c, a, b, p, q);
      });
      return;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const GeoPoint g = KernelOps<Constants>::Inverse(k, x[i], y[i]);
    lat[i] = g.lat;
    lon[i] = g.lon;
  }
}

// <unit>Forward and <unit>Inverse of every exact family
// (projections/families.h), and this target's table of them.
#define ZONVERT_BATCH_FUNCTIONS(unit)                                                          \
  void unit##Forward(const unit##_exact::Constants& k, size_t n, const double* lat,           \
                     const double* lon, double* x, double* y) {                               \
    ForwardOf(k, n, lat, lon, x, y);                                                           \
  }                                                                                            \
  void unit##Inverse(const unit##_exact::Constants& k, size_t n, const double* x,             \
                     const double* y, double* lat, double* lon) {                             \
    InverseOf(k, n, x, y, lat, lon);                                                           \
  }
#define ZONVERT_BATCH_FUNCTIONS_OF_LEGACY(id, name, legacy, unit) ZONVERT_BATCH_FUNCTIONS(unit)
#define ZONVERT_BATCH_FUNCTIONS_OF_EXACT(id, name, unit) ZONVERT_BATCH_FUNCTIONS(unit)
ZONVERT_LEGACY_FAMILIES(ZONVERT_BATCH_FUNCTIONS_OF_LEGACY)
ZONVERT_EXACT_FAMILIES(ZONVERT_BATCH_FUNCTIONS_OF_EXACT)
#undef ZONVERT_BATCH_FUNCTIONS_OF_LEGACY
#undef ZONVERT_BATCH_FUNCTIONS_OF_EXACT
#undef ZONVERT_BATCH_FUNCTIONS

#define ZONVERT_BATCH_POINTERS(unit) , &unit##Forward, &unit##Inverse
#define ZONVERT_BATCH_POINTERS_OF_LEGACY(id, name, legacy, unit) ZONVERT_BATCH_POINTERS(unit)
#define ZONVERT_BATCH_POINTERS_OF_EXACT(id, name, unit) ZONVERT_BATCH_POINTERS(unit)
zonvert::batch::Kernels TargetKernels(const char* target) {
  return zonvert::batch::Kernels{target ZONVERT_LEGACY_FAMILIES(ZONVERT_BATCH_POINTERS_OF_LEGACY)
                                     ZONVERT_EXACT_FAMILIES(ZONVERT_BATCH_POINTERS_OF_EXACT)};
}
#undef ZONVERT_BATCH_POINTERS_OF_LEGACY
#undef ZONVERT_BATCH_POINTERS_OF_EXACT
#undef ZONVERT_BATCH_POINTERS

}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "projections/batch_dispatch.h"
#include "projections/batch_kernels.h"

namespace zonvert::batch {
namespace {

#define ZONVERT_KERNELS_OF(NS, NAME) NS::batch::TargetKernels(NAME)

const TargetTable<Kernels>& Table() {
  // a fact of the processor, set once
  static const auto table = FillTargetTable<Kernels>(
      [](auto&& add) { ZONVERT_EACH_SUPPORTED_TARGET(add, ZONVERT_KERNELS_OF); });
  return table;
}
#undef ZONVERT_KERNELS_OF

}  // namespace

std::span<const Kernels> SupportedKernels() { return Table().All(); }

const Kernels& BestKernels() { return Table().Best(); }

}  // namespace zonvert::batch

#define ZONVERT_BATCH_ENTRY(unit)                                                              \
  namespace zonvert::unit##_exact {                                                            \
  void ForwardN(const Constants& k, size_t n, const double* lat, const double* lon, double* x, \
                double* y) {                                                                   \
    batch::BestKernels().unit##Forward(k, n, lat, lon, x, y);                                  \
  }                                                                                            \
  void InverseN(const Constants& k, size_t n, const double* x, const double* y, double* lat,   \
                double* lon) {                                                                 \
    batch::BestKernels().unit##Inverse(k, n, x, y, lat, lon);                                  \
  }                                                                                            \
  }
#define ZONVERT_BATCH_ENTRY_OF_LEGACY(id, name, legacy, unit) ZONVERT_BATCH_ENTRY(unit)
#define ZONVERT_BATCH_ENTRY_OF_EXACT(id, name, unit) ZONVERT_BATCH_ENTRY(unit)
ZONVERT_LEGACY_FAMILIES(ZONVERT_BATCH_ENTRY_OF_LEGACY)
ZONVERT_EXACT_FAMILIES(ZONVERT_BATCH_ENTRY_OF_EXACT)
#undef ZONVERT_BATCH_ENTRY_OF_LEGACY
#undef ZONVERT_BATCH_ENTRY_OF_EXACT
#undef ZONVERT_BATCH_ENTRY

#endif  // HWY_ONCE
