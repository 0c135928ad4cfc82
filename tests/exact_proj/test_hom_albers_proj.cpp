// The exact Hotine Oblique Mercator (variants A and B) and Albers Equal
// Area kernels against PROJ (Debian libproj-dev) on real EPSG definitions
// and a few PROJ strings for the cases EPSG lacks (southern centre, one
// standard parallel).  For an EPSG code PROJ's conversion comes from its
// database (the base geographic CRS to the projected CRS), so the table's
// Definition is checked as a reading of EPSG's parameters too.  Points
// fill the code's area of use (PROJ's database), or the case's box, on a
// grid; forward and inverse must agree with PROJ within 1 mm (the inverse
// as a ground distance), and forward-inverse-forward cycles of the kernel
// must come back within kRoundTripMetres.  The largest differences are
// printed.
#include <gtest/gtest.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <numbers>
#include <string>
#include <variant>

#include "projections/albers_equal_area_exact.h"
#include "projections/hotine_oblique_mercator_exact.h"

namespace zonvert {
namespace {

constexpr double kToleranceMetres = 1e-3;    // against PROJ, both directions
// grid, forward after inverse after forward: a few units in the last place
// of coordinates of millions of metres (9.3e-10 m from 4.2e6 m)
constexpr double kRoundTripMetres = 1e-8;
constexpr int kSteps = 24;                   // (kSteps + 1)^2 points per case
constexpr double kDegToRad = std::numbers::pi / 180.0;
constexpr double kMetresPerDegree = 111320.0;  // ground distance of an inverse difference

struct Ellipsoid {
  double a, f;
};
constexpr Ellipsoid kGrs80{6378137.0, 1.0 / 298.257222101};
constexpr Ellipsoid kBessel{6377397.155, 1.0 / 299.1528128};
constexpr Ellipsoid kInternational{6378388.0, 1.0 / 297.0};
constexpr Ellipsoid kEverest1967{6377298.556, 1.0 / 300.8017};

// EPSG's sexagesimal degrees (unit 9110) as degrees.
constexpr double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }

struct Box {
  double west, south, east, north;  // degrees
};

using Definition = std::variant<hom_exact::Definition, aea_exact::Definition>;

struct Case {
  const char* name;
  const char* crs;  // "EPSG:n" (from the database) or a PROJ string
  Definition definition;
  Box box;          // used for a PROJ string
};

using hom_exact::Variant;
const Case kCases[] = {
    // Hotine Oblique Mercator, variant A (EPSG 9812)
    {"Alaska zone 1", "EPSG:26931",
     hom_exact::Definition{kGrs80.a, kGrs80.f, 57.0, -Dms(133, 40, 0), Dms(323, 7, 48.3685),
                           Dms(323, 7, 48.3685), 0.9999, 5000000.0, -5000000.0, Variant::kA},
     {}},
    {"Michigan Oblique Mercator", "EPSG:3078",
     hom_exact::Definition{kGrs80.a, kGrs80.f, Dms(45, 18, 33), -86.0, 337.25556, 337.25556,
                           0.9996, 2546731.496, -4354009.816, Variant::kA},
     {}},
    {"Peninsula RSO (skew)", "EPSG:3375",
     hom_exact::Definition{kGrs80.a, kGrs80.f, 4.0, Dms(102, 15, 0), Dms(323, 1, 32.86728),
                           Dms(323, 7, 48.3685), 0.99984, 804671.0, 0.0, Variant::kA},
     {}},
    {"East Malaysia BRSO (skew)", "EPSG:3376",
     hom_exact::Definition{kGrs80.a, kGrs80.f, 4.0, 115.0, Dms(53, 18, 56.91582),
                           Dms(53, 7, 48.3685), 0.99984, 0.0, 0.0, Variant::kA},
     {}},
    {"southern centre, variant A",
     "+proj=omerc +no_uoff +lat_0=-18.9 +lonc=46.4372291 +alpha=18.9 +gamma=20 +k=0.9995 "
     "+x_0=400000 +y_0=800000 +ellps=intl",
     hom_exact::Definition{kInternational.a, kInternational.f, -18.9, 46.4372291, 18.9, 20.0,
                           0.9995, 400000.0, 800000.0, Variant::kA},
     {42.0, -26.0, 51.0, -11.0}},
    // Hotine Oblique Mercator, variant B (EPSG 9815)
    {"Swiss LV95 (azimuth 90)", "EPSG:2056",
     hom_exact::Definition{kBessel.a, kBessel.f, Dms(46, 57, 8.66), Dms(7, 26, 22.5), 90.0, 90.0,
                           1.0, 2600000.0, 1200000.0, Variant::kB},
     {}},
    {"Nakhl e Taqi (azimuth near 0)", "EPSG:2057",
     hom_exact::Definition{kInternational.a, kInternational.f, Dms(27, 31, 7.7837),
                           Dms(52, 36, 12.741), Dms(0, 34, 17.9803), Dms(0, 34, 17.9803),
                           0.999895934, 658377.437, 3044969.194, Variant::kB},
     {}},
    {"RSO Borneo (skew)", "EPSG:29873",
     hom_exact::Definition{kEverest1967.a, kEverest1967.f, 4.0, 115.0, Dms(53, 18, 56.9537),
                           Dms(53, 7, 48.3685), 0.99984, 590476.87, 442857.65, Variant::kB},
     {}},
    {"southern centre, variant B",
     "+proj=omerc +lat_0=-18.9 +lonc=46.4372291 +alpha=18.9 +gamma=18.9 +k=0.9995 "
     "+x_0=400000 +y_0=800000 +ellps=intl",
     hom_exact::Definition{kInternational.a, kInternational.f, -18.9, 46.4372291, 18.9, 18.9,
                           0.9995, 400000.0, 800000.0, Variant::kB},
     {42.0, -26.0, 51.0, -11.0}},
    // Albers Equal Area (EPSG 9822)
    {"CONUS Albers", "EPSG:5070",
     aea_exact::Definition{kGrs80.a, kGrs80.f, 23.0, -96.0, Dms(29, 30, 0), Dms(45, 30, 0), 0.0,
                           0.0},
     {}},
    {"Australian Albers (n < 0)", "EPSG:3577",
     aea_exact::Definition{kGrs80.a, kGrs80.f, 0.0, 132.0, -18.0, -36.0, 0.0, 0.0}, {}},
    {"BC Albers", "EPSG:3005",
     aea_exact::Definition{kGrs80.a, kGrs80.f, 45.0, -126.0, 50.0, Dms(58, 30, 0), 1000000.0, 0.0},
     {}},
    {"Alaska Albers", "EPSG:3338",
     aea_exact::Definition{kGrs80.a, kGrs80.f, 50.0, -154.0, 55.0, 65.0, 0.0, 0.0}, {}},
    {"one standard parallel",
     "+proj=aea +lat_0=40 +lon_0=10 +lat_1=40 +lat_2=40 +x_0=500000 +y_0=200000 +ellps=GRS80",
     aea_exact::Definition{kGrs80.a, kGrs80.f, 40.0, 10.0, 40.0, 40.0, 500000.0, 200000.0},
     {-5.0, 25.0, 25.0, 60.0}},
};

// A kernel of either family.
struct Kernel {
  std::variant<hom_exact::Constants, aea_exact::Constants> k;
  explicit Kernel(const Definition& d) {
    if (const auto* hom = std::get_if<hom_exact::Definition>(&d)) {
      k = hom_exact::Prepare(*hom);
    } else {
      k = aea_exact::Prepare(std::get<aea_exact::Definition>(d));
    }
  }
  GridPoint Forward(double lat, double lon) const {
    if (const auto* hom = std::get_if<hom_exact::Constants>(&k)) return hom_exact::Forward(*hom, lat, lon);
    return aea_exact::Forward(std::get<aea_exact::Constants>(k), lat, lon);
  }
  GeoPoint Inverse(double x, double y) const {
    if (const auto* hom = std::get_if<hom_exact::Constants>(&k)) return hom_exact::Inverse(*hom, x, y);
    return aea_exact::Inverse(std::get<aea_exact::Constants>(k), x, y);
  }
};

// PROJ's conversion, (lon, lat) degrees to (easting, northing) metres.
struct Peer {
  PJ_CONTEXT* context = proj_context_create();
  PJ* op = nullptr;
  bool radians = false;  // a PROJ string's projection takes radians
  Box area{};
  ~Peer() {
    if (op != nullptr) proj_destroy(op);
    proj_context_destroy(context);
  }
  bool Open(const Case& c) {
    const std::string crsText = c.crs;
    if (crsText.rfind("EPSG:", 0) != 0) {
      op = proj_create(context, c.crs);
      radians = true;
      area = c.box;
      return op != nullptr;
    }
    PJ* crs = proj_create(context, c.crs);
    if (crs == nullptr) return false;
    PJ* geog = proj_crs_get_geodetic_crs(context, crs);
    PJ* raw = geog ? proj_create_crs_to_crs_from_pj(context, geog, crs, nullptr, nullptr) : nullptr;
    op = raw ? proj_normalize_for_visualization(context, raw) : nullptr;
    const bool hasArea = proj_get_area_of_use(context, crs, &area.west, &area.south, &area.east,
                                              &area.north, nullptr) != 0;
    for (PJ* p : {crs, geog, raw}) {
      if (p != nullptr) proj_destroy(p);
    }
    if (area.east < area.west) area.east += 360.0;  // across the antimeridian
    return op != nullptr && hasArea;
  }
  GridPoint Forward(double lat, double lon) const {
    const double s = radians ? kDegToRad : 1.0;
    const PJ_COORD out = proj_trans(op, PJ_FWD, proj_coord(lon * s, lat * s, 0, 0));
    return GridPoint{out.xy.x, out.xy.y};
  }
  GeoPoint Inverse(double x, double y) const {
    const double s = radians ? 1.0 / kDegToRad : 1.0;
    const PJ_COORD out = proj_trans(op, PJ_INV, proj_coord(x, y, 0, 0));
    return GeoPoint{out.lp.phi * s, out.lp.lam * s};
  }
};

class HomAlbersProjTest : public ::testing::TestWithParam<Case> {};

TEST_P(HomAlbersProjTest, AgreesWithProjOverTheArea) {
  const Case& c = GetParam();
  Peer peer;
  ASSERT_TRUE(peer.Open(c)) << c.crs << " cannot be opened by PROJ";
  const Kernel kernel(c.definition);
  const Box& b = peer.area;
  double worstForward = 0.0, worstInverse = 0.0, worstTrip = 0.0;
  int points = 0;
  for (int i = 0; i <= kSteps; ++i) {
    for (int j = 0; j <= kSteps; ++j) {
      const double lat = b.south + (b.north - b.south) * i / kSteps;
      const double lon = b.west + (b.east - b.west) * j / kSteps;
      const GridPoint want = peer.Forward(lat, lon);
      if (!std::isfinite(want.x) || !std::isfinite(want.y)) continue;  // PROJ has no result
      ++points;
      const GridPoint got = kernel.Forward(lat, lon);
      const double dForward = std::hypot(got.x - want.x, got.y - want.y);
      EXPECT_LE(dForward, kToleranceMetres) << c.name << " forward at " << lat << " " << lon;
      const GeoPoint back = kernel.Inverse(want.x, want.y);
      const GeoPoint wantBack = peer.Inverse(want.x, want.y);
      const double dInverse =
          kMetresPerDegree * std::hypot(back.lat - wantBack.lat,
                                        (back.lon - wantBack.lon) * std::cos(lat * kDegToRad));
      EXPECT_LE(dInverse, kToleranceMetres) << c.name << " inverse at " << want.x << " " << want.y;
      const GeoPoint mine = kernel.Inverse(got.x, got.y);
      const GridPoint again = kernel.Forward(mine.lat, mine.lon);
      const double dTrip = std::hypot(again.x - got.x, again.y - got.y);
      EXPECT_LE(dTrip, kRoundTripMetres) << c.name << " round trip at " << lat << " " << lon;
      worstForward = std::max(worstForward, std::isnan(dForward) ? INFINITY : dForward);
      worstInverse = std::max(worstInverse, std::isnan(dInverse) ? INFINITY : dInverse);
      worstTrip = std::max(worstTrip, std::isnan(dTrip) ? INFINITY : dTrip);
    }
  }
  EXPECT_GT(points, kSteps * kSteps / 2) << c.name << ": PROJ converted too few points";
  std::cout << c.name << " (" << points << " points): forward " << worstForward << " m, inverse "
            << worstInverse << " m, round trip " << worstTrip << " m\n";
}

INSTANTIATE_TEST_SUITE_P(Epsg, HomAlbersProjTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return "case" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace zonvert
