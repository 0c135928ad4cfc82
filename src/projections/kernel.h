// The prepared constants of one zone's projection, whichever family it is,
// and the calls that reach its kernel.  Callers that convert many points
// with one zone choose the family once (VisitKernel) and call the family's
// Forward / Inverse directly in their loop.
#pragma once

#include <type_traits>
#include <variant>

#include "projections/bonne.h"
#include "projections/cassini_soldner.h"
#include "projections/lambert_conformal_conic.h"
#include "projections/mercator.h"
#include "projections/oblique_conformal_double.h"
#include "projections/projection.h"
#include "projections/transverse_mercator.h"

namespace zonvert {

// Alternatives in the order of Family (kNone holds std::monostate).
using Kernel = std::variant<std::monostate, tmerc::Constants, lcc::Constants, merc::Constants,
                            cass::Constants, bonne::Constants, ocd::Constants>;

inline Family FamilyOf(const Kernel& kernel) { return static_cast<Family>(kernel.index()); }

// The kernel of `family` over `record`.  Mercator takes its scale factor and
// central meridian from the caller (merc::Prepare); kNone and kMercator give
// std::monostate here.
inline Kernel PrepareKernel(Family family, const ZoneParams& record) {
  switch (family) {
    case Family::kTransverseMercator: return tmerc::Prepare(record);
    case Family::kLambertConformalConic: return lcc::Prepare(record);
    case Family::kCassiniSoldner: return cass::Prepare(record);
    case Family::kBonne: return bonne::Prepare(record);
    case Family::kObliqueConformalDouble: return ocd::Prepare(record);
    case Family::kMercator:
    case Family::kNone: break;
  }
  return std::monostate{};
}

// A family's functions as one type, for code that is written once for all
// families: KernelOps<C>::Forward(k, lat, lon) and so on.
template <typename C> struct KernelOps;
#define ZONVERT_KERNEL_OPS(NS)                                                                  \
  template <> struct KernelOps<NS::Constants> {                                                 \
    static GridPoint Forward(const NS::Constants& k, double lat, double lon) {                  \
      return NS::Forward(k, lat, lon);                                                          \
    }                                                                                           \
    static GeoPoint Inverse(const NS::Constants& k, double x, double y) {                       \
      return NS::Inverse(k, x, y);                                                              \
    }                                                                                           \
    static double CentralMeridianDeg(const NS::Constants& k) { return NS::CentralMeridianDeg(k); } \
  };
ZONVERT_KERNEL_OPS(tmerc)
ZONVERT_KERNEL_OPS(lcc)
ZONVERT_KERNEL_OPS(merc)
ZONVERT_KERNEL_OPS(cass)
ZONVERT_KERNEL_OPS(bonne)
ZONVERT_KERNEL_OPS(ocd)
#undef ZONVERT_KERNEL_OPS

}  // namespace zonvert
