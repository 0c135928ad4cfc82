// The batch kernels, compiled once per instruction set (Highway's
// foreach_target includes this file again for each target of
// projections/batch_targets.h), and the choice of the best one the
// processor runs, made once per process from the processor's own report
// (cpuid through the compiler's __builtin_cpu_supports): no library is
// needed at run time, on Linux and on Windows alike.
#include "projections/batch_targets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "projections/batch_kernels.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include "hwy/highway.h"
#include "projections/batch_kernels-inl.h"
#include "projections/batch_albers-inl.h"
#include "projections/batch_bonne-inl.h"
#include "projections/batch_oblique_mercator-inl.h"
#include "projections/batch_eov-inl.h"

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
// on Atan2's reduced argument, |r| <= 1/32.
struct PortableMath {
  static void SinCos(Tag, V x, V* s, V* c) { SinCosAccurate(x, s, c); }
  static V Atan(Tag, V x) { return AtanSmall(x); }
  static V Atanh(Tag, V x) { return AtanhAccurate(x); }
  static V Expm1(Tag, V x) { return Expm1Accurate(x); }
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

// An ellipsoid whose conformal series is not summed (eccentricity beyond
// 0.1: no reference ellipsoid) takes the scalar kernel point by point.
#define ZONVERT_BATCH_FAMILY(NS, KERNEL, FORWARD_PAD_LAT, FORWARD_PAD_LON, INVERSE_PAD_X,          \
                             INVERSE_PAD_Y)                                                          \
  void NS##Forward(const NS##_exact::Constants& k, size_t n, const double* lat, const double* lon, \
                   double* x, double* y) {                                                           \
    if (!k.conformal.summed) {                                                                       \
      for (size_t i = 0; i < n; ++i) {                                                               \
        const GridPoint g = NS##_exact::Forward(k, lat[i], lon[i]);                                  \
        x[i] = g.x;                                                                                  \
        y[i] = g.y;                                                                                  \
      }                                                                                              \
      return;                                                                                        \
    }                                                                                                \
    RunN(k, n, lat, lon, x, y, FORWARD_PAD_LAT, FORWARD_PAD_LON,                                     \
         [](const NS##_exact::Constants& c, V a, V b, V* p, V* q) {                                  \
           KERNEL::Forward<PortableMath>(c, a, b, p, q);                                             \
         });                                                                                         \
  }                                                                                                  \
  void NS##Inverse(const NS##_exact::Constants& k, size_t n, const double* x, const double* y,     \
                   double* lat, double* lon) {                                                       \
    if (!k.conformal.summed) {                                                                       \
      for (size_t i = 0; i < n; ++i) {                                                               \
        const GeoPoint g = NS##_exact::Inverse(k, x[i], y[i]);                                       \
        lat[i] = g.lat;                                                                              \
        lon[i] = g.lon;                                                                              \
      }                                                                                              \
      return;                                                                                        \
    }                                                                                                \
    RunN(k, n, x, y, lat, lon, INVERSE_PAD_X, INVERSE_PAD_Y,                                         \
         [](const NS##_exact::Constants& c, V a, V b, V* p, V* q) {                                  \
           KERNEL::Inverse<PortableMath>(c, a, b, p, q);                                             \
         });                                                                                         \
  }

// Cassini-Soldner has no conformal series: every zone takes the vector
// kernel.
void cassForward(const cass_exact::Constants& k, size_t n, const double* lat, const double* lon,
                 double* x, double* y) {
  RunN(k, n, lat, lon, x, y, k.lat0Deg, k.lon0Deg,
       [](const cass_exact::Constants& c, V a, V b, V* p, V* q) {
         cs::Forward<PortableMath>(c, a, b, p, q);
       });
}
void cassInverse(const cass_exact::Constants& k, size_t n, const double* x, const double* y,
                 double* lat, double* lon) {
  RunN(k, n, x, y, lat, lon, k.x0, k.y0, [](const cass_exact::Constants& c, V a, V b, V* p, V* q) {
    cs::Inverse<PortableMath>(c, a, b, p, q);
  });
}

// Padding points: the origin of each zone, both ways.
ZONVERT_BATCH_FAMILY(tmerc, tm, 0.0, k.lon0Deg, k.x0, k.y0)
ZONVERT_BATCH_FAMILY(merc, mc, 0.0, k.lon0Deg, k.x0, k.y0)
ZONVERT_BATCH_FAMILY(lcc, lc, 0.0, k.lon0Deg, k.x0, k.y0)
ZONVERT_BATCH_FAMILY(hom, hom, 0.0, k.lonCDeg, k.x0, k.y0)
ZONVERT_BATCH_FAMILY(eov, eov, 0.0, k.lam0Deg, k.x0, k.y0)
#undef ZONVERT_BATCH_FAMILY

// Albers equal area and Bonne have no conformal series: every zone takes
// the vector kernel.  Padding points: (0, the central meridian) and the
// false origin for Albers, the origin both ways for Bonne.
void aeaForward(const aea_exact::Constants& k, size_t n, const double* lat, const double* lon,
                double* x, double* y) {
  RunN(k, n, lat, lon, x, y, 0.0, k.lon0Deg,
       [](const aea_exact::Constants& c, V a, V b, V* p, V* q) {
         ae::Forward<PortableMath>(c, a, b, p, q);
       });
}
void aeaInverse(const aea_exact::Constants& k, size_t n, const double* x, const double* y,
                double* lat, double* lon) {
  RunN(k, n, x, y, lat, lon, k.x0, k.y0, [](const aea_exact::Constants& c, V a, V b, V* p, V* q) {
    ae::Inverse<PortableMath>(c, a, b, p, q);
  });
}
void bonneForward(const bonne_exact::Constants& k, size_t n, const double* lat, const double* lon,
                  double* x, double* y) {
  RunN(k, n, lat, lon, x, y, k.lat1Deg, k.lon0Deg,
       [](const bonne_exact::Constants& c, V a, V b, V* p, V* q) {
         bn::Forward<PortableMath>(c, a, b, p, q);
       });
}
void bonneInverse(const bonne_exact::Constants& k, size_t n, const double* x, const double* y,
                  double* lat, double* lon) {
  RunN(k, n, x, y, lat, lon, k.x0, k.y0, [](const bonne_exact::Constants& c, V a, V b, V* p, V* q) {
    bn::Inverse<PortableMath>(c, a, b, p, q);
  });
}

}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "projections/batch_dispatch.h"
#include "projections/batch_kernels.h"

namespace zonvert::batch {
namespace {

#define ZONVERT_KERNELS_OF(NS, NAME)                                                          \
  Kernels {                                                                                   \
    NAME, &NS::batch::tmercForward, &NS::batch::tmercInverse, &NS::batch::mercForward,        \
        &NS::batch::mercInverse, &NS::batch::lccForward, &NS::batch::lccInverse,              \
        &NS::batch::cassForward, &NS::batch::cassInverse, &NS::batch::aeaForward,             \
        &NS::batch::aeaInverse, &NS::batch::bonneForward, &NS::batch::bonneInverse,           \
        &NS::batch::homForward, &NS::batch::homInverse, &NS::batch::eovForward,               \
        &NS::batch::eovInverse                                                                \
  }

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

#define ZONVERT_BATCH_ENTRY(NS)                                                                  \
  namespace zonvert::NS##_exact {                                                                \
  void ForwardN(const Constants& k, size_t n, const double* lat, const double* lon, double* x,   \
                double* y) {                                                                     \
    batch::BestKernels().NS##Forward(k, n, lat, lon, x, y);                                      \
  }                                                                                              \
  void InverseN(const Constants& k, size_t n, const double* x, const double* y, double* lat,     \
                double* lon) {                                                                   \
    batch::BestKernels().NS##Inverse(k, n, x, y, lat, lon);                                      \
  }                                                                                              \
  }
ZONVERT_BATCH_ENTRY(tmerc)
ZONVERT_BATCH_ENTRY(merc)
ZONVERT_BATCH_ENTRY(lcc)
ZONVERT_BATCH_ENTRY(cass)
ZONVERT_BATCH_ENTRY(aea)
ZONVERT_BATCH_ENTRY(bonne)
ZONVERT_BATCH_ENTRY(hom)
ZONVERT_BATCH_ENTRY(eov)
#undef ZONVERT_BATCH_ENTRY

#endif  // HWY_ONCE
