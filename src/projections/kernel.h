// The prepared constants of one zone's projection, whichever family it is,
// and the calls that reach its kernel.  Callers that convert many points
// with one zone choose the family once (VisitKernel) and call the family's
// Forward / Inverse directly in their loop.
#pragma once

#include <cstddef>
#include <type_traits>
#include <variant>

#include "projections/batch_kernels.h"
#include "projections/domain.h"
#include "projections/method_units.h"
#include "projections/projection.h"

namespace zonvert {

// Alternatives in the order of Family (kNone holds std::monostate), the
// legacy kernels first, then the exact ones in the same order (the
// families without legacy routines last); both from projections/families.h.
#define ZONVERT_LEGACY_KERNEL(id, name, legacy, exact) , legacy::Constants
#define ZONVERT_EXACT_KERNEL_OF_LEGACY(id, name, legacy, unit) , unit##_exact::Constants
#define ZONVERT_EXACT_KERNEL(id, name, unit) , unit##_exact::Constants
using Kernel = std::variant<std::monostate ZONVERT_LEGACY_FAMILIES(ZONVERT_LEGACY_KERNEL)
                                ZONVERT_LEGACY_FAMILIES(ZONVERT_EXACT_KERNEL_OF_LEGACY)
                                    ZONVERT_EXACT_FAMILIES(ZONVERT_EXACT_KERNEL)>;
#undef ZONVERT_LEGACY_KERNEL
#undef ZONVERT_EXACT_KERNEL_OF_LEGACY
#undef ZONVERT_EXACT_KERNEL
// monostate and the legacy families.
#define ZONVERT_COUNT_ONE(...) +1
inline constexpr std::size_t kLegacyKernelCount = 1 ZONVERT_LEGACY_FAMILIES(ZONVERT_COUNT_ONE);
#undef ZONVERT_COUNT_ONE

inline Method MethodOf(const Kernel& kernel) {
  return kernel.index() < kLegacyKernelCount ? Method::kLegacy : Method::kExact;
}

// The kernel of `family` over `record`: the legacy namespace's
// Prepare(record) where it has one.  Mercator takes its scale factor and
// central meridian from the caller (merc::Prepare); kNone, Mercator and the
// families without a legacy kernel give std::monostate here.
template <typename PrepareFn>
Kernel PrepareIfFromRecord(PrepareFn prepare, const ZoneParams& record) {
  if constexpr (std::is_invocable_v<PrepareFn, const ZoneParams&>) {
    return prepare(record);
  } else {
    return std::monostate{};
  }
}
#define ZONVERT_PREPARE_LEGACY(id, name, legacy, unit)                                        \
  case Family::id:                                                                              \
    return PrepareIfFromRecord(                                                                 \
        [](const auto& r) -> decltype(legacy::Prepare(r)) { return legacy::Prepare(r); }, record);
#define ZONVERT_NO_LEGACY(id, name, unit) case Family::id:
inline Kernel PrepareKernel(Family family, const ZoneParams& record) {
  switch (family) {
    ZONVERT_LEGACY_FAMILIES(ZONVERT_PREPARE_LEGACY)
    ZONVERT_EXACT_FAMILIES(ZONVERT_NO_LEGACY)
    case Family::kNone: break;
  }
  return std::monostate{};
}
#undef ZONVERT_PREPARE_LEGACY
#undef ZONVERT_NO_LEGACY

// A family's functions as one type, for code that is written once for all
// families: KernelOps<C>::Forward(k, lat, lon) and so on.  kExact tells the
// exact kernels, which also give their convergence and scales in the same
// pass as a point (KernelOps<C>::Forward(k, lat, lon, &factors),
// KernelOps<C>::Inverse(k, x, y, &factors): the factors at the geographic
// point; a null pointer computes none) and convert arrays of points a
// vector at a time (KernelOps<C>::ForwardN / InverseN,
// projections/batch_kernels.h).  The
// domain (ProjectsAt, InverseHolds, HasFactorsAt) is the unit's where it
// names one, else the default of projections/domain.h.
template <typename C> struct KernelOps;
#define ZONVERT_KERNEL_OPS_COMMON(NS)                                                           \
  static GridPoint Forward(const NS::Constants& k, double lat, double lon) {                    \
    return NS::Forward(k, lat, lon);                                                            \
  }                                                                                             \
  static GeoPoint Inverse(const NS::Constants& k, double x, double y) {                         \
    return NS::Inverse(k, x, y);                                                                \
  }                                                                                             \
  static double CentralMeridianDeg(const NS::Constants& k) { return NS::CentralMeridianDeg(k); }
#define ZONVERT_KERNEL_OPS(NS)                                                                  \
  template <> struct KernelOps<NS::Constants> {                                                 \
    static constexpr bool kExact = false;                                                       \
    ZONVERT_KERNEL_OPS_COMMON(NS)                                                               \
  };
#define ZONVERT_EXACT_KERNEL_OPS(NS)                                                            \
  template <> struct KernelOps<NS::Constants> {                                                 \
    static constexpr bool kExact = true;                                                        \
    ZONVERT_KERNEL_OPS_COMMON(NS)                                                               \
    static GridPoint Forward(const NS::Constants& k, double lat, double lon,                   \
                             PointFactors* factors) {                                           \
      return NS::Forward(k, lat, lon, factors);                                                 \
    }                                                                                           \
    static GeoPoint Inverse(const NS::Constants& k, double x, double y, PointFactors* factors) { \
      return NS::Inverse(k, x, y, factors);                                                     \
    }                                                                                           \
    static void ForwardN(const NS::Constants& k, size_t n, const double* lat,                   \
                         const double* lon, double* x, double* y) {                             \
      NS::ForwardN(k, n, lat, lon, x, y);                                                       \
    }                                                                                           \
    static void InverseN(const NS::Constants& k, size_t n, const double* x, const double* y,    \
                         double* lat, double* lon) {                                            \
      NS::InverseN(k, n, x, y, lat, lon);                                                       \
    }                                                                                           \
  };
#define ZONVERT_OPS_OF_LEGACY(id, name, legacy, unit) \
  ZONVERT_KERNEL_OPS(legacy)                           \
  ZONVERT_EXACT_KERNEL_OPS(unit##_exact)
#define ZONVERT_OPS_OF_EXACT(id, name, unit) ZONVERT_EXACT_KERNEL_OPS(unit##_exact)
ZONVERT_LEGACY_FAMILIES(ZONVERT_OPS_OF_LEGACY)
ZONVERT_EXACT_FAMILIES(ZONVERT_OPS_OF_EXACT)
#undef ZONVERT_OPS_OF_LEGACY
#undef ZONVERT_OPS_OF_EXACT
#undef ZONVERT_KERNEL_OPS
#undef ZONVERT_EXACT_KERNEL_OPS
#undef ZONVERT_KERNEL_OPS_COMMON

}  // namespace zonvert
