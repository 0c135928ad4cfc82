// The exact method's batch kernels (projections/batch_kernels.h) behind
// the engine: every instruction set this processor runs gives the same
// bits, they agree with the scalar kernels over every catalogue zone of
// their families, a point's result does not depend on its batch, and the
// statuses of points outside a family's domain are those of the scalar
// loops; the conversions with factors give the bits and statuses of those
// without and the factors of zv_factors.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <type_traits>
#include <vector>

#include "../exact_batch_bits.h"
#include "engine/context.h"
#include "projections/batch_kernels.h"
#include "projections/conformal_latitude.h"
#include "projections/meridian_exact.h"
#include "zv.h"

namespace {

using namespace zonvert;

const std::string kDataDir = std::string(ZONVERT_BINARY_DIR) + "/template";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Agreement with the scalar kernels.  Inverse: 1e-12 degrees.  Forward,
// Transverse Mercator, Mercator, Lambert and Cassini-Soldner (the other
// families below): ForwardUnits(family) units of max(1e-9 m, one unit in the last place of
// the coordinate), what holds over the catalogue (the figures printed by
// the first test; docs/engine.md).  Both kernels round a northing about
// once (the roundings of the last sums and products carried); what is
// left comes from the vector sine, cosine, logarithm and arctangent, which
// differ from the library's in the last bit now and then, carried by the
// formulas: most, a Lambert cone radius rho0 (1 + q) far beyond its zone,
// q an exponential of -n psi + n psi0 (Lambert units are those of the
// larger of the coordinate and the cone radius).  Beyond 8,388,608 m
// one unit in the last place is already 1.86e-9 m.
constexpr double kForwardTolM = 1e-9;
constexpr double kInverseTolDeg = 1e-12;
constexpr double ForwardUnits(const tmerc_exact::Constants&) { return 3.0; }   // 2.8 measured
constexpr double ForwardUnits(const merc_exact::Constants&) { return 3.0; }    // 2.8
constexpr double ForwardUnits(const lcc_exact::Constants&) { return 8.5; }     // 7.0 of rho, far out
constexpr double ForwardUnits(const cass_exact::Constants&) { return 1.0; }    // 0.9
constexpr double ForwardUnits(const webmerc_exact::Constants&) { return 3.0; }
// the families without a vector kernel: the scalar kernel itself
constexpr double ForwardUnits(const eqc_exact::Constants&) { return 1.0; }
constexpr double ForwardUnits(const cea_exact::Constants&) { return 1.0; }
constexpr double ForwardUnits(const eqearth_exact::Constants&) { return 1.0; }

double Ulp(double v) {
  v = std::fabs(v);
  return std::nextafter(v, std::numeric_limits<double>::infinity()) - v;
}
// The unit of the forward agreement at a coordinate.
double ForwardUnit(double coordinate) { return std::max(kForwardTolM, Ulp(coordinate)); }

// Albers, Bonne and the oblique Mercators: agreement within 1e-9 m or
// kForwardUlps units in the last place of the largest quantity the
// formulas round at the result (x, y), which can be far larger than the
// coordinate.
constexpr double kForwardUlps = 8.0;
// An Albers radius is a sqrt(C - n q) / n: a unit in the last place of
// C - n q (of the size of C) moves it by that of a^2 C / (2 n^2 rho),
// large where the cone's radius is short (near its pole).
double FormulaScale(const aea_exact::Constants& k, double x, double y) {
  const double rho = std::hypot(x - k.x0, k.rho0 - (y - k.y0));
  const double underRoot = rho > 0.0 ? k.a * k.a * std::fabs(k.C) / (2.0 * k.n * k.n * rho) : 0.0;
  return std::max({std::fabs(x), std::fabs(y), std::fabs(k.rho0), rho, underRoot});
}
double FormulaScale(const bonne_exact::Constants& k, double x, double y) {
  const double rho = std::hypot(x - k.x0, k.Q - (y - k.y0));  // Q + M1 - M
  return std::max({std::fabs(x), std::fabs(y), std::fabs(k.Q), std::fabs(k.M1), rho});
}
// The oblique Mercators round sin bp, the sine of the latitude on the
// oblique graticule, and take v = kR atanh(sin bp) (up to sign): a unit in
// its last place moves v by about a unit in the last place of
// kR / (1 - sin^2 bp) = kR cosh^2(v / kR), which grows without bound
// toward the graticule's poles (on both kernels alike).
double ObliqueScale(double kR, double v) {
  const double c = std::cosh(v / kR);
  return kR * c * c;
}
// Oblique Mercator: the grid coordinates, u and v on the oblique graticule
// and the offset of variant A's false origin.
double FormulaScale(const hom_exact::Constants& k, double x, double y) {
  const double dx = x - k.x0;
  const double dy = y - k.y0;
  const double v = dx * k.cosGammaC - dy * k.sinGammaC;
  const double u = dy * k.cosGammaC + dx * k.sinGammaC;
  return std::max({std::fabs(x), std::fabs(y), std::fabs(u), std::fabs(k.uOffset),
                   std::fabs(u - k.uOffset), ObliqueScale(k.kR, v)});
}
double FormulaScale(const eov_exact::Constants& k, double x, double y) {
  return std::max({std::fabs(x), std::fabs(y), std::fabs(x - k.x0), ObliqueScale(k.kR, y - k.y0)});
}
// Oblique Stereographic: the offsets from the false origin are 2 R k0
// times a quotient N / D whose numerator, near the origin, is a difference
// of terms of order 1, and whose denominator D = B cosh q (of order 1 at the
// origin) vanishes toward the origin's antipode: a unit in the last place
// of D moves an offset r by r^2 / (2 R k0) units.
double FormulaScale(const sterea_exact::Constants& k, double x, double y) {
  const double r = std::hypot(x - k.x0, y - k.y0);
  return std::max({std::fabs(x), std::fabs(y), r, k.twoRk0, r * (r / k.twoRk0)});
}
// Polar Stereographic: the offsets rho sin, rho cos from the pole's grid
// point.
double FormulaScale(const stere_exact::Constants& k, double x, double y) {
  return std::max({std::fabs(x), std::fabs(y), std::hypot(x - k.x0, y - k.y0)});
}
// Polyconic (the scalar kernel point by point): the coordinates and the
// meridian distance.
double FormulaScale(const poly_exact::Constants& k, double x, double y) {
  return std::max({std::fabs(x), std::fabs(y), std::fabs(k.M0), k.meridian.A * 2.0});
}
// The azimuthal equidistant methods (the scalar kernel point by point):
// the coordinates and the meridian distance.
double FormulaScale(const aeqd_exact::Constants& k, double x, double y) {
  return std::max({std::fabs(x), std::fabs(y), std::fabs(k.M0), k.meridian.A * 2.0});
}
// Lambert azimuthal: B D and B / D, up to 2 Rq times D or 1 / D at the
// antipode's circle (the polar aspects: D = 1).
double FormulaScale(const laea_exact::Constants& k, double x, double y) {
  return std::max({std::fabs(x), std::fabs(y), 2.0 * k.Rq * std::max(k.D, 1.0 / k.D)});
}
// The forward tolerance at the coordinate `want` of the scalar result
// (x, y), and the unit the printout counts it in.
template <typename Constants>
double ForwardAllowedUnit(const Constants& k, double x, double y, double want) {
  if constexpr (std::is_same_v<Constants, lcc_exact::Constants>) {
    // both kernels round the cone radius rho = rho0 (1 + q) of the point,
    // larger than the coordinate far beyond the zone (the other hemisphere)
    const double rho = std::hypot(x - k.x0, k.rho0 - (y - k.y0));
    return ForwardUnit(std::max(std::fabs(want), std::isnan(rho) ? 0.0 : rho));
  } else if constexpr (requires { ForwardUnits(k); }) {
    return ForwardUnit(want);
  } else {
    // a coordinate that is not a number (the other one's longitude was not)
    // counts as 0
    const double scale = FormulaScale(k, std::isnan(x) ? 0.0 : x, std::isnan(y) ? 0.0 : y);
    return std::max(kForwardTolM / kForwardUlps, Ulp(scale));
  }
}
template <typename Constants>
constexpr double ForwardAllowedUnits(const Constants& k) {
  if constexpr (requires { ForwardUnits(k); }) {
    return ForwardUnits(k);
  } else {
    return kForwardUlps;
  }
}
template <typename Constants>
double ForwardTolerance(const Constants& k, double x, double y, double want) {
  return ForwardAllowedUnits(k) * ForwardAllowedUnit(k, x, y, want);
}

// The same bits, or both not-a-number (whose payload means nothing).
bool SameBits(double a, double b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

class BatchKernelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char error[256];
    context_ = zv_context_open(kDataDir.c_str(), error, sizeof error);
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    zv_context_close(context_);
    context_ = nullptr;
  }
  static zv_zone* Open(const char* name, bool mustOpen = true) {
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.method = ZV_METHOD_EXACT;
    options.central_meridian = 0.0;
    options.merc_lat_ts = 0.0;
    options.merc_central_meridian = 0.0;
    char error[256];
    zv_zone* zone = zv_zone_open(context_, name, &options, error, sizeof error);
    if (mustOpen) {
      EXPECT_NE(zone, nullptr) << name << ": " << error;
    }
    return zone;
  }
  static zv_context* context_;
};
zv_context* BatchKernelTest::context_ = nullptr;

// One family's batch kernels of one instruction set and its scalar kernel.
template <typename Constants>
struct Family;
#define ZONVERT_TEST_FAMILY(NS, FIELD)                                                       \
  template <>                                                                                \
  struct Family<NS::Constants> {                                                             \
    static constexpr auto kForward = &batch::Kernels::FIELD##Forward;                        \
    static constexpr auto kInverse = &batch::Kernels::FIELD##Inverse;                        \
    static GridPoint Forward(const NS::Constants& k, double a, double b) {                    \
      return NS::Forward(k, a, b);                                                           \
    }                                                                                        \
    static GeoPoint Inverse(const NS::Constants& k, double a, double b) {                    \
      return NS::Inverse(k, a, b);                                                           \
    }                                                                                        \
  };
ZONVERT_TEST_FAMILY(tmerc_exact, tmerc)
ZONVERT_TEST_FAMILY(merc_exact, merc)
ZONVERT_TEST_FAMILY(lcc_exact, lcc)
ZONVERT_TEST_FAMILY(cass_exact, cass)
ZONVERT_TEST_FAMILY(aea_exact, aea)
ZONVERT_TEST_FAMILY(bonne_exact, bonne)
ZONVERT_TEST_FAMILY(hom_exact, hom)
ZONVERT_TEST_FAMILY(eov_exact, eov)
ZONVERT_TEST_FAMILY(webmerc_exact, webmerc)
ZONVERT_TEST_FAMILY(eqc_exact, eqc)
ZONVERT_TEST_FAMILY(cea_exact, cea)
ZONVERT_TEST_FAMILY(eqearth_exact, eqearth)
ZONVERT_TEST_FAMILY(sterea_exact, sterea)
ZONVERT_TEST_FAMILY(stere_exact, stere)
ZONVERT_TEST_FAMILY(laea_exact, laea)
ZONVERT_TEST_FAMILY(poly_exact, poly)
ZONVERT_TEST_FAMILY(aeqd_exact, aeqd)
#undef ZONVERT_TEST_FAMILY

// The inverse's tolerance at the grid point (x, y) whose scalar result is
// p: kInverseTolDeg, or, where the result is ill-conditioned (an Albers
// latitude near a pole, where q(phi) is flat: a unit in the last place of
// the grid point moves it by some 1e-6 degrees), the change of the scalar
// result when the point moves by the forward tolerance.
template <typename Constants>
double InverseTolerance(const Constants& k, double x, double y, const GeoPoint& p) {
  const double step = std::max(ForwardTolerance(k, x, y, x), ForwardTolerance(k, x, y, y));
  double tolerance = kInverseTolDeg;
  for (const auto& [dx, dy] : {std::pair{step, 0.0}, std::pair{-step, 0.0}, std::pair{0.0, step},
                               std::pair{0.0, -step}}) {
    const GeoPoint moved = Family<Constants>::Inverse(k, x + dx, y + dy);
    if (std::isfinite(moved.lat) && std::isfinite(moved.lon)) {
      tolerance = std::max({tolerance, std::fabs(moved.lat - p.lat), std::fabs(moved.lon - p.lon)});
    }
  }
  return tolerance;
}

// Zones and points compared, and the largest forward difference in metres
// and in units in the last place of the formula's scale (printed: the
// figures of the documentation).
struct Counts {
  size_t zones = 0;
  size_t points = 0;
  double worstM = 0.0;
  double worstUlps = 0.0;
  double worstDeg = 0.0;      // inverse, where the latitude is well-conditioned
  size_t illConditioned = 0;  // inverse points beyond it, held to their conditioning
  double worstIllDeg = 0.0;
};

// Points around the zone's central meridian (latitudes -80..84, within
// 4 degrees), and a few beyond every domain, through every instruction
// set and the scalar kernel.
template <typename Constants>
void CompareWithScalar(const Constants& k, double centralMeridian, std::mt19937_64& random,
                       Counts* counts) {
  using F = Family<Constants>;
  constexpr size_t kPoints = 257;  // not a multiple of any vector: the padded tail too
  std::uniform_real_distribution<double> latitude(-80.0, 84.0);
  std::uniform_real_distribution<double> offset(-4.0, 4.0);
  std::vector<double> lat(kPoints), lon(kPoints), sx(kPoints), sy(kPoints);
  for (size_t i = 0; i < kPoints; ++i) {
    lat[i] = latitude(random);
    lon[i] = centralMeridian + offset(random);
  }
  // edges: not-a-number, the poles, the far side
  lat[0] = kNaN;
  lon[1] = kNaN;
  lat[2] = 90.0;
  lat[3] = -90.0;
  lat[4] = 0.0;
  lon[4] = centralMeridian + 89.0;
  for (size_t i = 0; i < kPoints; ++i) {
    const GridPoint g = F::Forward(k, lat[i], lon[i]);
    sx[i] = g.x;
    sy[i] = g.y;
  }
  std::vector<double> x0, y0, lat0, lon0;
  for (const batch::Kernels& target : batch::SupportedKernels()) {
    SCOPED_TRACE(target.target);
    std::vector<double> x(kPoints), y(kPoints), lat2(kPoints), lon2(kPoints);
    (target.*F::kForward)(k, kPoints, lat.data(), lon.data(), x.data(), y.data());
    (target.*F::kInverse)(k, kPoints, sx.data(), sy.data(), lat2.data(), lon2.data());
    for (size_t i = 0; i < kPoints; ++i) {
      SCOPED_TRACE(std::to_string(lat[i]) + ", " + std::to_string(lon[i]));
      for (const auto& [got, want] : {std::pair{x[i], sx[i]}, std::pair{y[i], sy[i]}}) {
        if (std::isfinite(want)) {
          EXPECT_NEAR(got, want, ForwardTolerance(k, sx[i], sy[i], want));
          counts->worstM = std::max(counts->worstM, std::fabs(got - want));
          counts->worstUlps = std::max(
              counts->worstUlps, std::fabs(got - want) / ForwardAllowedUnit(k, sx[i], sy[i], want));
        } else {  // the scalar kernel's not-a-number or infinity, kept
          EXPECT_TRUE(SameBits(got, want)) << got << " for " << want;
        }
      }
      if (std::isfinite(sx[i]) && std::isfinite(sy[i])) {
        const GeoPoint p = F::Inverse(k, sx[i], sy[i]);
        if (std::isfinite(p.lat)) {
          // a pole's longitude is any (the oblique kernels take it from a
          // vanishing cos b): not compared for a pole's grid point
          const bool pole = std::fabs(lat[i]) == 90.0;
          const double difference = std::max(std::fabs(lat2[i] - p.lat),
                                             pole ? 0.0 : std::fabs(lon2[i] - p.lon));
          const double tolerance = difference <= kInverseTolDeg
                                       ? kInverseTolDeg
                                       : InverseTolerance(k, sx[i], sy[i], p);
          EXPECT_NEAR(lat2[i], p.lat, tolerance);
          if (!pole) {
            EXPECT_NEAR(lon2[i], p.lon, tolerance);
          }
          if (difference > kInverseTolDeg) {
            ++counts->illConditioned;
            counts->worstIllDeg = std::max(counts->worstIllDeg, difference);
          } else {
            counts->worstDeg = std::max(counts->worstDeg, difference);
          }
        }
      }
    }
    if (x0.empty()) {
      x0 = x, y0 = y, lat0 = lat2, lon0 = lon2;
      continue;
    }
    for (size_t i = 0; i < kPoints; ++i) {  // every target: the same bits
      EXPECT_TRUE(SameBits(x[i], x0[i]) && SameBits(y[i], y0[i])) << i;
      EXPECT_TRUE(SameBits(lat2[i], lat0[i]) && SameBits(lon2[i], lon0[i])) << i;
    }
  }
  ++counts->zones;
  counts->points += kPoints;
}

// Every catalogue zone (zone codes and EPSG rows) of every exact family,
// and the cases of Albers, Bonne, Pseudo Mercator, the stereographics and
// Lambert azimuthal that no catalogue zone takes (definitions below).
TEST_F(BatchKernelTest, EveryTargetMatchesTheScalarKernelOverTheCatalogue) {
  std::mt19937_64 random(26);
  // the stereographic zones draw their points from a generator of their
  // own, so that the other families' points stay those drawn before them
  std::mt19937_64 stereographicRandom(27);
  Counts tmerc, merc, lcc, cass, aea, bonne, hom, eov, webmerc, eqc, cea, eqearth, sterea, stere,
      laea, poly, aeqd;
  for (size_t r = 0; r < zv_catalogue_count(context_); ++r) {
    zv_catalogue_row entry;
    ASSERT_EQ(zv_catalogue_row_at(context_, r, &entry), 1);
    SCOPED_TRACE(entry.key);
    zv_zone* zone = Open(entry.key, false);
    if (zone == nullptr) continue;  // a zone without an exact method
    const double cm = zone->centralMeridianDeg;
    if (const auto* k = std::get_if<tmerc_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &tmerc);
    } else if (const auto* k = std::get_if<merc_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &merc);
    } else if (const auto* k = std::get_if<lcc_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &lcc);
    } else if (const auto* k = std::get_if<cass_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &cass);
    } else if (const auto* k = std::get_if<aea_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &aea);
    } else if (const auto* k = std::get_if<bonne_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &bonne);
    } else if (const auto* k = std::get_if<hom_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &hom);
    } else if (const auto* k = std::get_if<eov_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &eov);
    } else if (const auto* k = std::get_if<webmerc_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &webmerc);
    } else if (const auto* k = std::get_if<eqc_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &eqc);
    } else if (const auto* k = std::get_if<cea_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &cea);
    } else if (const auto* k = std::get_if<eqearth_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &eqearth);
    } else if (const auto* k = std::get_if<sterea_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, stereographicRandom, &sterea);
    } else if (const auto* k = std::get_if<stere_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, stereographicRandom, &stere);
    } else if (const auto* k = std::get_if<laea_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &laea);
    } else if (const auto* k = std::get_if<poly_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &poly);
    } else if (const auto* k = std::get_if<aeqd_exact::Constants>(&zone->zone.kernel)) {
      CompareWithScalar(*k, cm, random, &aeqd);
    }
    zv_zone_close(zone);
  }
  // Albers: a sphere (no atanh term), one standard parallel, a southern
  // cone (n < 0); Bonne: the standard parallel 0 (the Sinusoidal), a
  // southern one (the signs reversed), one near the equator (Q large)
  constexpr double kA = 6378137.0, kF = 1.0 / 298.257222101;
  const aea_exact::Definition albers[] = {
      {kA, 0.0, 40.0, -96.0, 29.5, 45.5, 0.0, 0.0},
      {kA, kF, 24.0, -84.0, 24.0, 24.0, 400000.0, 0.0},
      {kA, kF, 0.0, 132.0, -18.0, -36.0, 0.0, 0.0},
  };
  for (const aea_exact::Definition& d : albers) {
    SCOPED_TRACE("aea " + std::to_string(d.lat1Deg) + " " + std::to_string(d.lat2Deg));
    CompareWithScalar(aea_exact::Prepare(d), d.lon0Deg, random, &aea);
  }
  const bonne_exact::Definition bonnes[] = {
      {kA, kF, 0.0, 10.0, 500000.0, 0.0},
      {kA, kF, -35.0, 150.0, 0.0, 0.0},
      {kA, kF, 0.5, 0.0, 0.0, 0.0},
  };
  for (const bonne_exact::Definition& d : bonnes) {
    SCOPED_TRACE("bonne " + std::to_string(d.lat1Deg));
    CompareWithScalar(bonne_exact::Prepare(d), d.lon0Deg, random, &bonne);
  }
  // Pseudo Mercator: a false origin and a central meridian off Greenwich
  CompareWithScalar(webmerc_exact::Prepare({kA, kF, -60.0, 1e6, -2e6}), -60.0, random, &webmerc);
  // Oblique Stereographic: RD New (EPSG:28992), an origin on the equator
  // (sin chi0 = 0) and a southern one
  const sterea_exact::Definition stereas[] = {
      {6377397.155, 1.0 / 299.1528128, 52.15616055555555, 5.38763888888889, 0.9999079, 155000.0,
       463000.0},
      {kA, kF, 0.0, -60.0, 1.0, 0.0, 0.0},
      {kA, kF, -41.0, 173.0, 0.9996, 1000000.0, 2000000.0},
  };
  for (const sterea_exact::Definition& d : stereas) {
    SCOPED_TRACE("sterea " + std::to_string(d.lat0Deg));
    CompareWithScalar(sterea_exact::Prepare(d), d.lon0Deg, stereographicRandom, &sterea);
  }
  // Polar Stereographic: the three variants, both poles, a sphere
  const stere_exact::Definition steres[] = {
      {kA, 1.0 / 298.257223563, 90.0, 0.0, 0.994, 0.0, 2000000.0, 2000000.0,
       stere_exact::Variant::kA},
      {kA, 1.0 / 298.257223563, -90.0, -71.0, 1.0, 70.0, 6000000.0, 6000000.0,
       stere_exact::Variant::kB},
      {6378388.0, 1.0 / 297.0, -90.0, -67.0, 1.0, 140.0, 300000.0, 200000.0,
       stere_exact::Variant::kC},
      {6371000.0, 0.0, 90.0, 70.0, 1.0, -45.0, 0.0, 0.0, stere_exact::Variant::kB},
  };
  for (const stere_exact::Definition& d : steres) {
    SCOPED_TRACE("stere " + std::to_string(d.poleDeg) + " " + std::to_string(d.latTsDeg));
    CompareWithScalar(stere_exact::Prepare(d), d.lon0Deg, stereographicRandom, &stere);
  }
  // Lambert azimuthal: the sphere (1027), a south polar origin with false
  // origin, the equatorial aspect
  const laea_exact::Definition azimuthals[] = {
      {6378206.4, 1.0 / 294.978698213898, 45.0, -100.0, 0.0, 0.0, true},
      {kA, kF, -90.0, 0.0, 3000000.0, 3000000.0, false},
      {kA, kF, 0.0, 20.0, 0.0, 0.0, false},
  };
  for (const laea_exact::Definition& d : azimuthals) {
    SCOPED_TRACE("laea " + std::to_string(d.lat0Deg));
    CompareWithScalar(laea_exact::Prepare(d), d.lon0Deg, random, &laea);
  }
  for (const auto& [name, c] : {std::pair{"tmerc", tmerc}, std::pair{"merc", merc},
                                std::pair{"lcc", lcc}, std::pair{"cass", cass},
                                std::pair{"aea", aea}, std::pair{"bonne", bonne},
                                std::pair{"omerc", hom}, std::pair{"eov", eov},
                                std::pair{"webmerc", webmerc}, std::pair{"eqc", eqc},
                                std::pair{"cea", cea}, std::pair{"eqearth", eqearth},
                                std::pair{"sterea", sterea}, std::pair{"stere", stere},
                                std::pair{"laea", laea}, std::pair{"poly", poly},
                                std::pair{"aeqd", aeqd}}) {
    std::printf("%s: %zu zones, %zu points, largest forward difference %.3g m (%.1f units), "
                "inverse %.3g deg; %zu ill-conditioned inverse points, largest %.3g deg\n",
                name, c.zones, c.points, c.worstM, c.worstUlps, c.worstDeg, c.illConditioned,
                c.worstIllDeg);
  }
  // the catalogue holds zones of each family
  EXPECT_GT(tmerc.zones, 0u);
  EXPECT_GT(merc.zones, 0u);
  EXPECT_GT(lcc.zones, 0u);
  EXPECT_GT(cass.zones, 0u);
  EXPECT_GT(aea.zones, std::size(albers));
  EXPECT_GT(bonne.zones, std::size(bonnes));
  EXPECT_GT(hom.zones, 0u);
  EXPECT_GT(eov.zones, 0u);
  EXPECT_GT(webmerc.zones, 1u);
  EXPECT_GT(eqc.zones, 0u);
  EXPECT_GT(cea.zones, 0u);
  EXPECT_GT(eqearth.zones, 0u);
  EXPECT_GE(sterea.zones, std::size(stereas));
  EXPECT_GE(stere.zones, std::size(steres));
  EXPECT_GT(laea.zones, std::size(azimuthals));
  EXPECT_GT(poly.zones, 0u);
  EXPECT_GT(aeqd.zones, 0u);
}

// Whether long double arithmetic carries a 64-bit significand when run: the
// type may say so while an emulator (valgrind's) computes it in double
// precision, where 1 + 2^-63 is 1.
bool ExtendedPrecision() {
  volatile long double one = 1.0L;
  volatile long double epsilon = std::numeric_limits<long double>::epsilon();
  return std::numeric_limits<long double>::digits >= 64 && one + epsilon != one;
}

// Whether a zone's batch kernel sums its conformal series (else the batch
// entry runs the scalar kernel point by point).
template <typename Constants>
bool Summed(const Constants& k) {
  return k.conformal.summed;
}
bool Summed(const cass_exact::Constants&) { return true; }  // no conformal series

// Calls visit(zone, k) for every catalogue zone whose exact kernel has the
// constants `Constants` and whose batch kernel sums its series, each zone
// opened by `open` and closed after the visit.
template <typename Constants, typename Visit>
void ForEachBatchZone(zv_context* context, zv_zone* (*open)(const char*), Visit visit) {
  for (size_t r = 0; r < zv_catalogue_count(context); ++r) {
    zv_catalogue_row entry;
    EXPECT_EQ(zv_catalogue_row_at(context, r, &entry), 1);
    zv_zone* zone = open(entry.key);
    if (zone == nullptr) continue;  // a zone without an exact method
    if (const auto* k = std::get_if<Constants>(&zone->zone.kernel); k != nullptr && Summed(*k)) {
      visit(zone, k);
    }
    zv_zone_close(zone);
  }
}

// The Lambert forward formulas in 64-bit extended precision (x87 long
// double) from the kernels' latitude and polar angle in radians, the
// zone's prepared n, aF and psi0 taken as exact: Snyder's
// eqs. 15-7, 15-7a, 14-1 and 14-2 with tau' of Karney's eq. (7) by its
// hyperbolic functions.  The reference of the accuracy test below.
struct LongPoint {
  long double x, y;
};
// tau' of Karney's eq. (7) from the latitude, in extended precision.
long double TaupLong(long double phi, long double e) {
  const long double s = std::sin(phi);
  const long double tau = s / std::cos(phi);
  const long double sigma = std::sinh(e * std::atanh(e * s));
  return tau * std::sqrt(1 + sigma * sigma) - sigma * std::sqrt(1 + tau * tau);
}
LongPoint LambertReference(const lcc_exact::Constants& k, double lat, double lon) {
  using L = long double;
  const L phi = lat * angles::kDegToRad;  // the kernels' radians, taken as exact
  const L psi = std::asinh(TaupLong(phi, k.conformal.e));
  const L theta = L(k.n) * ((lon - k.lon0Deg) * angles::kDegToRad);
  const L rho0 = L(k.aF) * std::exp(-L(k.n) * L(k.psi0));
  const L rho = L(k.aF) * std::exp(-L(k.n) * psi);
  return LongPoint{k.x0 + rho * std::sin(theta), k.y0 + rho0 - rho * std::cos(theta)};
}

// The forward formulas as they stand, rho = aF t^n and y = y0 + rho0 - rho
// cos theta in doubles: with rho near 1e8 m the last line cancels.
GridPoint LambertTextbook(const lcc_exact::Constants& k, double lat, double lon) {
  const double theta = k.n * ((lon - k.lon0Deg) * angles::kDegToRad);
  const double phi = lat * angles::kDegToRad;
  const double psi = conformal::IsometricOfTaup(
      conformal::TaupOfSinCos(std::sin(phi), std::cos(phi), k.conformal));
  const double rho = k.aF * std::exp(-k.n * psi);
  return GridPoint{k.x0 + rho * std::sin(theta), k.y0 + k.rho0 - rho * std::cos(theta)};
}

// Over every catalogue Lambert zone (points within 4 degrees of the central
// meridian, latitudes -80 to 84), against the extended-precision
// reference: the scalar kernel's northing no longer cancels (its largest
// error falls below the textbook form's), and the batch kernel is as
// accurate as the scalar one.  Errors in metres and in units of max(1e-9 m,
// one unit in the last place of the coordinate).
// Largest errors allowed, within a zone (a cone radius within kZoneReachM of
// rho0) and in units of max(1e-9 m, one unit in
// the last place of the coordinate) anywhere: what is left is the error of
// psi and of the exponential's argument, relative to rho, largest at points
// in the other hemisphere, where a coordinate reaches 1e8 m.
constexpr double kZoneReachM = 1e6;
constexpr double kLambertReferenceZoneUnits = 100.0;
constexpr double kLambertReferenceUnits = 10.0;
TEST_F(BatchKernelTest, LambertForwardAgainstExtendedPrecision) {
  if (!ExtendedPrecision()) GTEST_SKIP() << "long double does not carry 64 bits here";
  struct Worst {
    double zoneM = 0.0, zoneUnits = 0.0, units = 0.0;
    void Add(double got, long double want, bool inZone) {
      const double err = static_cast<double>(std::fabs(static_cast<long double>(got) - want));
      const double u = err / ForwardUnit(static_cast<double>(want));
      if (inZone) zoneM = std::max(zoneM, err), zoneUnits = std::max(zoneUnits, u);
      units = std::max(units, u);
    }
  };
  Worst textbook, scalar, vector;
  double batchScalarZoneM = 0.0, batchScalarZoneUnits = 0.0;  // batch from scalar, in zones
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> latitude(-80.0, 84.0);
  std::uniform_real_distribution<double> offset(-4.0, 4.0);
  constexpr size_t kPoints = 64;
  const batch::Kernels& best = batch::BestKernels();
  size_t zones = 0, inZone = 0;
  const auto open = [](const char* name) { return Open(name, false); };
  ForEachBatchZone<lcc_exact::Constants>(context_, open, [&](zv_zone* zone,
                                                              const lcc_exact::Constants* k) {
    if (!std::isfinite(k->psi0)) return;
    ++zones;
    std::vector<double> lat(kPoints), lon(kPoints), x(kPoints), y(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
      lat[i] = latitude(random);
      lon[i] = zone->centralMeridianDeg + offset(random);
    }
    best.lccForward(*k, kPoints, lat.data(), lon.data(), x.data(), y.data());
    for (size_t i = 0; i < kPoints; ++i) {
      const LongPoint want = LambertReference(*k, lat[i], lon[i]);
      const GridPoint t = LambertTextbook(*k, lat[i], lon[i]);
      const GridPoint g = lcc_exact::Forward(*k, lat[i], lon[i]);
      const double rho = std::hypot(static_cast<double>(want.x) - k->x0,
                                    k->rho0 - (static_cast<double>(want.y) - k->y0));
      const bool near = std::fabs(rho - std::fabs(k->rho0)) <= kZoneReachM;
      inZone += near;
      textbook.Add(t.x, want.x, near), textbook.Add(t.y, want.y, near);
      scalar.Add(g.x, want.x, near), scalar.Add(g.y, want.y, near);
      vector.Add(x[i], want.x, near), vector.Add(y[i], want.y, near);
      if (near) {
        for (const auto& [b, c] : {std::pair{x[i], g.x}, std::pair{y[i], g.y}}) {
          batchScalarZoneM = std::max(batchScalarZoneM, std::fabs(b - c));
          batchScalarZoneUnits =
              std::max(batchScalarZoneUnits, std::fabs(b - c) / ForwardUnit(c));
        }
      }
    }
  });
  std::printf("lcc forward against extended precision, %zu zones, %zu points within them: "
              "textbook form %.3g m (%.1f units) within, %.1f units anywhere; scalar kernel "
              "%.3g m (%.1f), %.1f; batch kernel %.3g m (%.1f), %.1f; batch from scalar within "
              "%.3g m (%.1f)\n",
              zones, inZone, textbook.zoneM, textbook.zoneUnits, textbook.units, scalar.zoneM,
              scalar.zoneUnits, scalar.units, vector.zoneM, vector.zoneUnits, vector.units,
              batchScalarZoneM, batchScalarZoneUnits);
  EXPECT_GT(inZone, 0u);
  EXPECT_LT(scalar.zoneUnits, textbook.zoneUnits);
  EXPECT_LT(scalar.units, textbook.units);
  for (const Worst& w : {scalar, vector}) {
    EXPECT_LE(w.zoneUnits, kLambertReferenceZoneUnits);
    EXPECT_LE(w.units, kLambertReferenceUnits);
  }
  EXPECT_LE(batchScalarZoneUnits, kLambertReferenceZoneUnits);
}

// The Lambert inverse over the same zones: grid points from the
// extended-precision forward (rounded to doubles) back to the latitude and
// longitude they came from, within 1000 km of a zone's origin.  The
// differences as distances on the ground (the longitude's scaled by the
// cosine of the latitude: near a polar cone's apex a degree of longitude
// is short), printed; both kernels within kLambertInverseM, about the
// effect of rounding the grid coordinates.
constexpr double kLambertInverseM = 6e-9;  // 5.0e-9 measured (1.03e-8 from ln(rho / aF))
TEST_F(BatchKernelTest, LambertInverseAgainstExtendedPrecision) {
  if (!ExtendedPrecision()) GTEST_SKIP() << "long double does not carry 64 bits here";
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> latitude(-80.0, 84.0);
  std::uniform_real_distribution<double> offset(-4.0, 4.0);
  constexpr size_t kPoints = 64;
  const batch::Kernels& best = batch::BestKernels();
  double scalarM = 0.0, vectorM = 0.0;
  size_t zones = 0, inZone = 0;
  const auto open = [](const char* name) { return Open(name, false); };
  ForEachBatchZone<lcc_exact::Constants>(context_, open, [&](zv_zone* zone,
                                                              const lcc_exact::Constants* k) {
    if (!std::isfinite(k->psi0)) return;
    ++zones;
    std::vector<double> lat, lon, x, y;
    for (size_t i = 0; i < kPoints; ++i) {
      const double a = latitude(random), b = zone->centralMeridianDeg + offset(random);
      const LongPoint g = LambertReference(*k, a, b);
      const double rho = std::hypot(static_cast<double>(g.x) - k->x0,
                                    k->rho0 - (static_cast<double>(g.y) - k->y0));
      if (std::fabs(rho - std::fabs(k->rho0)) > kZoneReachM) continue;
      lat.push_back(a), lon.push_back(b);
      x.push_back(static_cast<double>(g.x)), y.push_back(static_cast<double>(g.y));
    }
    const size_t n = lat.size();
    std::vector<double> lat2(n), lon2(n);
    best.lccInverse(*k, n, x.data(), y.data(), lat2.data(), lon2.data());
    for (size_t i = 0; i < n; ++i) {
      const GeoPoint p = lcc_exact::Inverse(*k, x[i], y[i]);
      const auto ground = [&](double gotLat, double gotLon) {
        const double dLat = (gotLat - lat[i]) * angles::kDegToRad;
        const double dLon = angles::ReduceDegrees(gotLon - lon[i]) * angles::kDegToRad *
                            std::cos(lat[i] * angles::kDegToRad);
        return k->a * std::hypot(dLat, dLon);
      };
      scalarM = std::max(scalarM, ground(p.lat, p.lon));
      vectorM = std::max(vectorM, ground(lat2[i], lon2[i]));
    }
    inZone += n;
  });
  std::printf("lcc inverse against extended precision, %zu zones, %zu points within 1000 km: "
              "scalar kernel %.3g m, batch kernel %.3g m on the ground\n",
              zones, inZone, scalarM, vectorM);
  EXPECT_GT(inZone, 0u);
  EXPECT_LE(scalarM, kLambertInverseM);
  EXPECT_LE(vectorM, kLambertInverseM);
}

// The Transverse Mercator forward formulas in extended precision from the
// kernels' radians, the zone's alpha_j, k0 A and xi0 taken as exact: Karney
// eqs. (10), (11), (35) with the series summed term by term.
LongPoint TransverseMercatorReference(const tmerc_exact::Constants& k, double lat, double lon) {
  using L = long double;
  const L phi = lat * angles::kDegToRad;
  const L lam = (lon - k.lon0Deg) * angles::kDegToRad;
  const L taup = TaupLong(phi, k.conformal.e);
  const L xip = std::atan2(taup, std::cos(lam));
  const L etap = std::asinh(std::sin(lam) / std::hypot(taup, std::cos(lam)));
  L xi = xip, eta = etap;
  for (int j = 1; j <= tmerc_exact::kOrder; ++j) {
    xi += k.alpha[j] * std::sin(2 * j * xip) * std::cosh(2 * j * etap);
    eta += k.alpha[j] * std::cos(2 * j * xip) * std::sinh(2 * j * etap);
  }
  return LongPoint{k.x0 + L(k.kA) * eta, k.y0 + L(k.kA) * (xi - L(k.xi0))};
}

// Mercator forward in extended precision from the kernels' radians, a k0
// taken as exact: eqs. 7-6 and 7-7 with psi = asinh tau'.
LongPoint MercatorReference(const merc_exact::Constants& k, double lat, double lon) {
  using L = long double;
  const L lam = (lon - k.lon0Deg) * angles::kDegToRad;
  const L psi = std::asinh(TaupLong(lat * angles::kDegToRad, k.conformal.e));
  return LongPoint{k.x0 + L(k.ak0) * lam, k.y0 + L(k.ak0) * psi};
}

// Cassini-Soldner forward in extended precision from the kernels' radians,
// the zone's series, A, M0 + M0Lo, e'^2 taken as exact: Snyder eqs. 13-5,
// 13-6 with M = A (phi + sum toMu_j sin 2j phi).
LongPoint CassiniReference(const cass_exact::Constants& k, double lat, double lon) {
  using L = long double;
  const meridian_exact::Series& s = k.meridian;
  const L phi = lat * angles::kDegToRad;
  const L dlam = (lon - k.lon0Deg) * angles::kDegToRad;
  const L sinPhi = std::sin(phi), cosPhi = std::cos(phi);
  const L t = sinPhi / cosPhi, T = t * t;
  const L N = s.a / std::sqrt(1 - s.e2 * sinPhi * sinPhi);
  const L C = k.ep2 * cosPhi * cosPhi;
  const L A = dlam * cosPhi;
  const L P = A - T * A * A * A / 6 - (8 - T + 8 * C) * T * std::pow(A, 5) / 120;
  const L Q = A * A / 2 + (5 - T + 6 * C) * std::pow(A, 4) / 24;
  L mu = phi;
  for (int j = 1; j <= meridian_exact::kOrder; ++j) mu += s.toMu[j - 1] * std::sin(2 * j * phi);
  return LongPoint{k.x0 + N * P, k.y0 + ((L(s.A) * mu - (L(k.M0) + k.M0Lo)) + N * t * Q)};
}
// One family's forward kernels, scalar and batch (the best target), over
// every catalogue zone of the family, points within 4 degrees of the
// central meridian (latitudes -80 to 84), against the family's
// extended-precision reference: the largest error of each in units of
// max(1e-9 m, one unit in the last place of the coordinate).  Both round a
// northing about once (the roundings of the last sums and products
// carried), so that the error left is that of the terms before.
struct ReferenceErrors {
  size_t zones = 0;
  double scalarUnits = 0.0;
  double batchUnits = 0.0;
};
template <typename Constants, typename Reference>
ReferenceErrors ForwardAgainstReference(zv_zone* (*open)(const char*), zv_context* context,
                                        uint64_t seed, size_t points, Reference reference) {
  std::mt19937_64 random(seed);
  std::uniform_real_distribution<double> latitude(-80.0, 84.0);
  std::uniform_real_distribution<double> offset(-4.0, 4.0);
  const batch::Kernels& best = batch::BestKernels();
  ReferenceErrors errors;
  ForEachBatchZone<Constants>(context, open, [&](zv_zone* zone, const Constants* k) {
    ++errors.zones;
    std::vector<double> lat(points), lon(points), x(points), y(points);
    for (size_t i = 0; i < points; ++i) {
      lat[i] = latitude(random);
      lon[i] = zone->centralMeridianDeg + offset(random);
    }
    (best.*Family<Constants>::kForward)(*k, points, lat.data(), lon.data(), x.data(), y.data());
    const auto units = [](double got, long double want) {
      return static_cast<double>(std::fabs(got - want)) / ForwardUnit(static_cast<double>(want));
    };
    for (size_t i = 0; i < points; ++i) {
      const LongPoint want = reference(*k, lat[i], lon[i]);
      const GridPoint g = Family<Constants>::Forward(*k, lat[i], lon[i]);
      errors.scalarUnits =
          std::max({errors.scalarUnits, units(g.x, want.x), units(g.y, want.y)});
      errors.batchUnits = std::max({errors.batchUnits, units(x[i], want.x), units(y[i], want.y)});
    }
  });
  return errors;
}

// Transverse Mercator, Mercator and Cassini-Soldner forward against
// extended precision, each within its bound (measured: scalar / batch;
// before the carried roundings in brackets).
TEST_F(BatchKernelTest, ForwardAgainstExtendedPrecision) {
  if (!ExtendedPrecision()) GTEST_SKIP() << "long double does not carry 64 bits here";
  const auto open = [](const char* name) { return Open(name, false); };
  struct Row {
    const char* family;
    ReferenceErrors errors;
    double bound;  // units
  };
  const Row rows[] = {
      {"tmerc",  // 1.9 / 2.1 (2.8 / 2.8)
       ForwardAgainstReference<tmerc_exact::Constants>(open, context_, 16, 16,
                                                       TransverseMercatorReference),
       2.5},
      {"merc",  // 1.8 / 2.2 (2.8 / 3.3)
       ForwardAgainstReference<merc_exact::Constants>(open, context_, 17, 512, MercatorReference),
       2.5},
      {"cass",  // 0.5 / 0.5 (2.3 / 2.3)
       ForwardAgainstReference<cass_exact::Constants>(open, context_, 18, 512, CassiniReference),
       1.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.family);
    std::printf("%s forward against extended precision, %zu zones: scalar kernel %.1f units, "
                "batch kernel %.1f units\n",
                row.family, row.errors.zones, row.errors.scalarUnits, row.errors.batchUnits);
    EXPECT_GT(row.errors.zones, 0u);
    EXPECT_LE(row.errors.scalarUnits, row.bound);
    EXPECT_LE(row.errors.batchUnits, row.bound);
  }
}

// The same points in batches of 1, 3, 8, 17 and 1000 at different offsets
// give the bits and statuses of one batch of all, both ways; the points
// mix good ones with bad input and points outside each family's domain, so
// that masks and padded tails meet every kind of neighbour.
TEST_F(BatchKernelTest, APointsResultDoesNotDependOnItsBatch) {
  struct Case {
    const char* zone;
    double centralMeridian;
  };
  const Case cases[] = {
      {"utm:grs80:33", 15.0},       // Transverse Mercator
      {"spcs27:0405", -118.0},      // Lambert (California V)
      {"merc:wgs84", 0.0},          // Mercator
      {"soldner-berlin", 13.627},   // Cassini-Soldner
      {"epsg:3005", -126.0},        // Albers equal area (BC Albers)
      {"bonne-portugal", -8.132},   // Bonne
      {"epsg:2963", -8.132},        // Bonne, south orientated (westing, southing)
      {"epsg:3078", -86.0},         // Hotine Oblique Mercator, variant A (Michigan)
      {"epsg:2056", 7.4395833},     // Hotine Oblique Mercator, variant B (Switzerland)
      {"eov", 19.0485718},          // EOV
      {"epsg:3857", 0.0},           // Pseudo Mercator
  };
  constexpr size_t kPoints = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    zv_zone* zone = Open(c.zone);
    ASSERT_NE(zone, nullptr);
    std::mt19937_64 random(1000);
    std::uniform_real_distribution<double> latitude(-89.0, 89.0);
    std::uniform_real_distribution<double> offset(-10.0, 10.0);
    std::vector<double> lat(kPoints), lon(kPoints);
    for (size_t i = 0; i < kPoints; ++i) {
      lat[i] = latitude(random);
      lon[i] = c.centralMeridian + offset(random);
      switch (i % 37) {
        case 5: lat[i] = kNaN; break;
        case 11: lat[i] = 90.0; break;
        case 12: lat[i] = -90.0; break;
        case 19: lon[i] = c.centralMeridian + 179.0; lat[i] = 0.0; break;
        case 23: lon[i] = std::numeric_limits<double>::infinity(); break;
        case 29: lat[i] = 91.0; break;
        default: break;
      }
    }
    std::vector<double> x(kPoints), y(kPoints), lat2(kPoints), lon2(kPoints);
    std::vector<int> status(kPoints), status2(kPoints);
    zv_to_grid(zone, kPoints, lat.data(), lon.data(), x.data(), y.data(), status.data());
    // the grid points back, with bad ones among them
    std::vector<double> gx = x, gy = y;
    for (size_t i = 0; i < kPoints; i += 41) gx[i] = kNaN;
    zv_to_geo(zone, kPoints, gx.data(), gy.data(), lat2.data(), lon2.data(), status2.data());
    size_t ok = 0, failed = 0;
    for (size_t i = 0; i < kPoints; ++i) (status[i] == ZV_OK ? ok : failed)++;
    EXPECT_GT(ok, kPoints / 2);
    EXPECT_GT(failed, 0u);

    for (const size_t size : {size_t{1}, size_t{3}, size_t{8}, size_t{17}, kPoints}) {
      for (const size_t first : {size_t{0}, size_t{5}}) {
        SCOPED_TRACE("batches of " + std::to_string(size) + " from " + std::to_string(first));
        std::vector<double> bx(kPoints, 0.0), by(kPoints, 0.0), blat(kPoints, 0.0),
            blon(kPoints, 0.0);
        std::vector<int> bs(kPoints, -1), bs2(kPoints, -1);
        // points before `first` in one batch of their own, then batches of `size`
        size_t start = 0;
        while (start < kPoints) {
          const size_t m = start == 0 && first > 0 ? first : std::min(size, kPoints - start);
          zv_to_grid(zone, m, &lat[start], &lon[start], &bx[start], &by[start], &bs[start]);
          zv_to_geo(zone, m, &gx[start], &gy[start], &blat[start], &blon[start], &bs2[start]);
          start += m;
        }
        for (size_t i = 0; i < kPoints; ++i) {
          ASSERT_EQ(bs[i], status[i]) << i;
          ASSERT_EQ(bs2[i], status2[i]) << i;
          ASSERT_TRUE(SameBits(bx[i], x[i]) && SameBits(by[i], y[i])) << i;
          ASSERT_TRUE(SameBits(blat[i], lat2[i]) && SameBits(blon[i], lon2[i])) << i;
        }
      }
    }
    zv_zone_close(zone);
  }
}

// Points outside a family's domain get the statuses of the scalar loops,
// whichever neighbours share their vector, both ways (the grid cases'
// "lat, lon" are an easting and northing in metres).
TEST_F(BatchKernelTest, StatusesOfPointsOutsideTheDomain) {
  struct Case {
    const char* zone;
    double lat, lon;
    int status;
  };
  const Case cases[] = {
      {"utm:grs80:33", 52.0, 15.5, ZV_OK},
      {"utm:grs80:33", kNaN, 15.0, ZV_BAD_INPUT},
      {"utm:grs80:33", 0.0, 15.0 + 89.9, ZV_NO_RESULT},  // |eta| beyond the series' bound
      {"utm:grs80:33", 90.0, 40.0, ZV_OK},               // the pole
      {"merc:wgs84", 90.0, 0.0, ZV_NO_RESULT},       // Mercator's poles are at infinity
      {"merc:wgs84", -89.9, 179.0, ZV_OK},
      {"spcs27:0405", 90.0, -118.0, ZV_OK},         // the apex of the cone
      {"spcs27:0405", -90.0, -118.0, ZV_NO_RESULT}, // the pole opposite the apex
      {"epsg:3005", -90.0, -126.0, ZV_OK},           // Albers reaches both poles
      {"epsg:3005", 45.0, kNaN, ZV_BAD_INPUT},
      {"bonne-portugal", -90.0, 100.0, ZV_OK},
      {"epsg:3078", 90.0, -86.0, ZV_OK},             // the aposphere's pole
      {"epsg:2056", -90.0, 7.0, ZV_OK},
      {"epsg:2056", kNaN, 7.0, ZV_BAD_INPUT},
      {"eov", 90.0, 19.0, ZV_NO_RESULT},  // atanh(sin phi) infinite, as the scalar kernel
      {"eov", -90.0, 19.0, ZV_NO_RESULT},
      {"eov", 47.5, 19.0, ZV_OK},
      {"epsg:3857", 90.0, 0.0, ZV_NO_RESULT},  // Pseudo Mercator's poles are at infinity
      {"epsg:3857", -89.9, 179.0, ZV_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.lat) + ", " + std::to_string(c.lon));
    zv_zone* zone = Open(c.zone);
    ASSERT_NE(zone, nullptr);
    // the case between two good points, in one batch
    const double lat[3] = {45.0, c.lat, 30.0};
    const double lon[3] = {zone->centralMeridianDeg, c.lon, zone->centralMeridianDeg + 1.0};
    double x[3], y[3];
    int status[3];
    EXPECT_EQ(zv_to_grid(zone, 3, lat, lon, x, y, status), c.status == ZV_OK ? 3u : 2u);
    EXPECT_EQ(status[0], ZV_OK);
    EXPECT_EQ(status[1], c.status);
    EXPECT_EQ(status[2], ZV_OK);
    if (c.status != ZV_OK) {
      EXPECT_TRUE(std::isnan(x[1]) && std::isnan(y[1]));
    }
    zv_zone_close(zone);
  }
  // Grid points outside the image of the ellipsoid, back to the globe,
  // between the grid points of two good ones.
  const Case gridCases[] = {
      {"epsg:3005", 1e6, 5e7, ZV_NO_RESULT},  // Albers: q below -qp, beyond the south pole
      {"epsg:3005", 1e6, kNaN, ZV_BAD_INPUT},
      {"epsg:3005", 1e6, 1e6, ZV_OK},
      {"bonne-portugal", 0.0, 7e6, ZV_NO_RESULT},  // Bonne: beyond the north pole
      {"bonne-portugal", 0.0, 0.0, ZV_OK},
  };
  for (const Case& c : gridCases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.lat) + ", " + std::to_string(c.lon));
    zv_zone* zone = Open(c.zone);
    ASSERT_NE(zone, nullptr);
    const double lat[2] = {45.0, 30.0};
    const double lon[2] = {zone->centralMeridianDeg, zone->centralMeridianDeg + 1.0};
    double gx[2], gy[2];
    ASSERT_EQ(zv_to_grid(zone, 2, lat, lon, gx, gy, nullptr), 2u);
    const double x[3] = {gx[0], c.lat, gx[1]};
    const double y[3] = {gy[0], c.lon, gy[1]};
    double back[3], backLon[3];
    int status[3];
    EXPECT_EQ(zv_to_geo(zone, 3, x, y, back, backLon, status), c.status == ZV_OK ? 3u : 2u);
    EXPECT_EQ(status[0], ZV_OK);
    EXPECT_EQ(status[1], c.status);
    EXPECT_EQ(status[2], ZV_OK);
    if (c.status != ZV_OK) {
      EXPECT_TRUE(std::isnan(back[1]) && std::isnan(backLon[1]));
    }
    zv_zone_close(zone);
  }
}

// zv_to_grid_factors and zv_to_geo_factors: the bits and statuses of
// zv_to_grid and zv_to_geo (in place too, as the tool calls them) and the
// factors zv_factors gives at each point's geographic position (1e-12
// relative; NaN where zv_factors gives none).  Zones of several families,
// one in US feet and arc-seconds, one with a westing and southing, one of
// the legacy method; among the points a bad one, one outside the domain and
// a pole, and a grid point beyond the ellipsoid's image.
TEST_F(BatchKernelTest, ConversionsWithFactorsGiveTheConversionsAndTheFactors) {
  struct Case {
    const char* zone;
    int method;
    int gridUnit;
    int angleUnit;
    double lat;     // a latitude inside the zone, degrees
    double outLat;  // a point outside the forward's domain, degrees from
    double outLon;  // the central meridian
    double outX;    // a grid point outside the inverse's reach, metres
    double outY;    // (NaN: a bad grid point instead)
  };
  const Case cases[] = {
      {"utm:grs80:33", ZV_METHOD_EXACT, ZV_METRE, ZV_DEGREE, 45.0, 0.0, 89.9, 2e7, 0.0},
      {"spcs27:0405", ZV_METHOD_EXACT, ZV_US_FOOT, ZV_ARC_SECOND, 34.0, -90.0, 0.0, kNaN, kNaN},
      {"merc:wgs84", ZV_METHOD_EXACT, ZV_METRE, ZV_DEGREE, 10.0, 90.0, 0.0, kNaN, kNaN},
      {"epsg:3005", ZV_METHOD_EXACT, ZV_METRE, ZV_DEGREE, 54.0, kNaN, 0.0, 1e6, 5e7},
      {"bonne-portugal", ZV_METHOD_EXACT, ZV_METRE, ZV_DEGREE, 39.5, kNaN, 0.0, 0.0, 7e6},
      {"soldner-berlin", ZV_METHOD_EXACT, ZV_METRE, ZV_DEGREE, 52.4, kNaN, 0.0, kNaN, kNaN},
      {"epsg:2056", ZV_METHOD_EXACT, ZV_METRE, ZV_DEGREE, 46.9, kNaN, 0.0, kNaN, kNaN},
      {"eov", ZV_METHOD_EXACT, ZV_METRE, ZV_DEGREE, 47.2, 90.0, 0.0, kNaN, kNaN},
      {"utm:grs80:33", ZV_METHOD_LEGACY, ZV_METRE, ZV_DEGREE, 45.0, 89.9995, 1.0, 2e7, 0.0},
  };
  constexpr double kTolerance = 1e-12;
  const auto close = [&](double got, double want) {
    return std::isnan(want) ? std::isnan(got)
                            : std::fabs(got - want) <= kTolerance * std::max(std::fabs(want), 1.0);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + (c.method == ZV_METHOD_LEGACY ? " legacy" : " exact"));
    zv_zone_options options;
    zv_zone_options_init(&options);
    options.method = c.method;
    options.grid_unit = c.gridUnit;
    options.angle_unit = c.angleUnit;
    options.merc_lat_ts = 0.0;
    options.merc_central_meridian = 0.0;
    char error[256];
    zv_zone* zone = zv_zone_open(context_, c.zone, &options, error, sizeof error);
    ASSERT_NE(zone, nullptr) << error;
    const double cm = zone->centralMeridianDeg;
    const double perDeg = c.angleUnit == ZV_ARC_SECOND ? 3600.0 : 1.0;
    const std::vector<std::pair<double, double>> degrees = {
        {c.lat, cm},        {c.lat + 0.5, cm + 0.7}, {c.lat - 0.4, cm - 0.9},
        {kNaN, cm},         {c.lat, cm + 0.2},       {c.outLat, cm + c.outLon},
        {c.lat + 0.1, 500.0}, {90.0, cm}};
    const size_t n = degrees.size();
    std::vector<double> lat(n), lon(n);
    for (size_t i = 0; i < n; ++i) {
      lat[i] = degrees[i].first * perDeg;
      lon[i] = degrees[i].second * perDeg;
    }

    // To the grid.
    std::vector<double> x(n), y(n), gamma(n), h(n), k(n);
    std::vector<int> status(n), factorStatus(n);
    const size_t converted = zv_to_grid(zone, n, lat.data(), lon.data(), x.data(), y.data(),
                                        status.data());
    zv_factors(zone, n, lat.data(), lon.data(), gamma.data(), h.data(), k.data(),
               factorStatus.data());
    std::vector<double> x2(n), y2(n), gamma2(n), h2(n), k2(n);
    std::vector<int> status2(n);
    EXPECT_EQ(zv_to_grid_factors(zone, n, lat.data(), lon.data(), x2.data(), y2.data(),
                                 gamma2.data(), h2.data(), k2.data(), status2.data()),
              converted);
    // in place (the grid values over the geographic ones), one factor asked for
    std::vector<double> a = lat, b = lon, one(n);
    EXPECT_EQ(zv_to_grid_factors(zone, n, a.data(), b.data(), a.data(), b.data(), one.data(),
                                 nullptr, nullptr, nullptr),
              converted);
    size_t withFactors = 0;
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE("to the grid, point " + std::to_string(i));
      EXPECT_TRUE(SameBits(x2[i], x[i]) && SameBits(y2[i], y[i]));
      EXPECT_TRUE(SameBits(a[i], x[i]) && SameBits(b[i], y[i]));
      EXPECT_EQ(status2[i], status[i]);
      const bool has = status[i] == ZV_OK && factorStatus[i] == ZV_OK;
      withFactors += has ? 1 : 0;
      const double none = kNaN;
      EXPECT_TRUE(close(gamma2[i], has ? gamma[i] : none)) << gamma2[i] << " " << gamma[i];
      EXPECT_TRUE(close(h2[i], has ? h[i] : none)) << h2[i] << " " << h[i];
      EXPECT_TRUE(close(k2[i], has ? k[i] : none)) << k2[i] << " " << k[i];
      EXPECT_TRUE(SameBits(one[i], gamma2[i]));
    }
    EXPECT_GE(withFactors, 4u);  // the points inside the zone
    EXPECT_EQ(status[3], ZV_BAD_INPUT);

    // Back to the globe, with a grid point beyond the inverse's reach (or
    // a bad one) in place of the bad geographic point.
    x[3] = c.outX;
    y[3] = c.outY;
    std::vector<double> back(n), backLon(n);
    const size_t returned = zv_to_geo(zone, n, x.data(), y.data(), back.data(), backLon.data(),
                                      status.data());
    zv_factors(zone, n, back.data(), backLon.data(), gamma.data(), h.data(), k.data(),
               factorStatus.data());
    EXPECT_EQ(zv_to_geo_factors(zone, n, x.data(), y.data(), x2.data(), y2.data(), gamma2.data(),
                                h2.data(), k2.data(), status2.data()),
              returned);
    a = x;
    b = y;
    EXPECT_EQ(zv_to_geo_factors(zone, n, a.data(), b.data(), a.data(), b.data(), nullptr,
                                nullptr, one.data(), nullptr),
              returned);
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE("to the globe, point " + std::to_string(i));
      EXPECT_TRUE(SameBits(x2[i], back[i]) && SameBits(y2[i], backLon[i]));
      EXPECT_TRUE(SameBits(a[i], back[i]) && SameBits(b[i], backLon[i]));
      EXPECT_EQ(status2[i], status[i]);
      const bool has = status[i] == ZV_OK && factorStatus[i] == ZV_OK;
      const double none = kNaN;
      EXPECT_TRUE(close(gamma2[i], has ? gamma[i] : none)) << gamma2[i] << " " << gamma[i];
      EXPECT_TRUE(close(h2[i], has ? h[i] : none)) << h2[i] << " " << h[i];
      EXPECT_TRUE(close(k2[i], has ? k[i] : none)) << k2[i] << " " << k[i];
      EXPECT_TRUE(SameBits(one[i], k2[i]));
    }
    EXPECT_EQ(status[3], std::isnan(c.outX) ? ZV_BAD_INPUT : ZV_NO_RESULT);
    zv_zone_close(zone);
  }
  // No zone, no points: nothing converted, nothing written.
  double v = 1.0;
  EXPECT_EQ(zv_to_grid_factors(nullptr, 1, &v, &v, &v, &v, &v, &v, &v, nullptr), 0u);
  EXPECT_EQ(zv_to_geo_factors(nullptr, 1, &v, &v, &v, &v, &v, &v, &v, nullptr), 0u);
  EXPECT_EQ(v, 1.0);
}

// The bits of a fixed set of conversions, which the Windows builds compare
// too (tests/exact_batch_bits.h); a point alone gives its batch's bits.
TEST_F(BatchKernelTest, TheBitsEveryBuildGives) {
  const zv_test::ExactBatch run = zv_test::ExactBatchBits(context_);
  EXPECT_EQ(run.bits, zv_test::kExactBatchBits) << "0x" << std::hex << run.bits;
  EXPECT_TRUE(run.sameAlone);
  EXPECT_LE(run.worstBackDeg, 1e-11);
}

}  // namespace
