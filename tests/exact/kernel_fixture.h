// What the exact kernels' tests share: the ellipsoids of their cases and
// any exact kernel as one pair of functions in metres and degrees.
#pragma once

#include <functional>

#include "projections/cassini_soldner_exact.h"
#include "projections/hotine_oblique_mercator_exact.h"
#include "projections/lambert_azimuthal_equal_area_exact.h"
#include "projections/lambert_conformal_conic_exact.h"
#include "projections/oblique_stereographic_exact.h"
#include "projections/oblique_mercator_exact.h"
#include "projections/projection.h"
#include "projections/transverse_mercator_exact.h"

namespace zonvert::exact_test {

// Ellipsoids (a in metres, f), from the EPSG dataset.
struct Ellipsoid {
  double a;
  double f;
};
inline constexpr Ellipsoid kWgs84{6378137.0, 1.0 / 298.257223563};
inline constexpr Ellipsoid kGrs80{6378137.0, 1.0 / 298.257222101};
inline constexpr Ellipsoid kGrs67{6378160.0, 1.0 / 298.247167427};
inline constexpr Ellipsoid kInternational{6378388.0, 1.0 / 297.0};
inline constexpr Ellipsoid kClarke1880Ign{6378249.2, 1.0 / 293.4660212936269};
inline constexpr Ellipsoid kClarke1866{6378206.4, (6378206.4 - 6356583.8) / 6378206.4};
inline constexpr Ellipsoid kBessel{6377397.155, 1.0 / 299.1528128};

inline constexpr double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }

// One kernel in metres and degrees.
struct Kernel {
  std::function<GridPoint(double latDeg, double lonDeg)> forward;
  std::function<GeoPoint(double x, double y)> inverse;
};

#define ZONVERT_TEST_KERNEL(NAME, NS)                                                      \
  inline Kernel NAME(const NS::Definition& d) {                                            \
    const auto k = NS::Prepare(d);                                                         \
    return {[k](double lat, double lon) { return NS::Forward(k, lat, lon); },              \
            [k](double x, double y) { return NS::Inverse(k, x, y); }};                     \
  }
ZONVERT_TEST_KERNEL(Tmerc, tmerc_exact)
ZONVERT_TEST_KERNEL(Lcc, lcc_exact)
ZONVERT_TEST_KERNEL(Cass, cass_exact)
ZONVERT_TEST_KERNEL(Eov, eov_exact)
ZONVERT_TEST_KERNEL(Hom, hom_exact)
ZONVERT_TEST_KERNEL(Sterea, sterea_exact)
ZONVERT_TEST_KERNEL(Laea, laea_exact)
#undef ZONVERT_TEST_KERNEL

}  // namespace zonvert::exact_test
