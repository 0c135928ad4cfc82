// Every EPSG Helmert transformation of the geographic 2D domain that PROJ's
// database holds (geocentric translations, position vector, coordinate
// frame, both Molodensky-Badekas forms), run by HelmertStep and by PROJ
// (Debian libproj-dev, proj-data) side by side, forward and reverse, at
// points spread over each area of use.  The parameters, units, ellipsoids,
// prime meridians and angle units are read through PROJ's own API from its
// database, so nothing here depends on zonvert's shipped registry.
//
// Without PROJ's database the test is skipped, unless the build requires
// every test (ZONVERT_REQUIRE_ALL_TESTS), where it fails.
#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "datum/helmert.h"

namespace zonvert::datum {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;                 // radians per degree
constexpr double kArcSec = kDeg / 3600;            // radians per arc-second
constexpr double kMetresPerDegree = 6378137.0 * kDeg;
// Largest difference allowed between zonvert and PROJ, metres on the ground
// (the two agree to about a micrometre; a different reversal or a parameter
// read in the wrong unit moves points by millimetres to metres).
constexpr double kToleranceM = 1e-5;

// EPSG parameter codes of the Helmert family.
enum : int {
  kTx = 8605, kTy = 8606, kTz = 8607, kRx = 8608, kRy = 8609, kRz = 8610, kDs = 8611,
  kPx = 8617, kPy = 8618, kPz = 8667,
};

struct Side {
  Ellipsoid ellipsoid{0, 0};
  double pmDeg = 0;        // Greenwich longitude of the prime meridian, degrees
  double degPerUnit = 1;   // degrees per angle unit of the CRS
};

struct Operation {
  std::string code;
  HelmertParameters p{};
  Side source, target;
  double west = 0, south = 0, east = 0, north = 0;
  PJ* pj = nullptr;        // normalised to longitude, latitude order
};

class ProjHelmert : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = proj_context_create();
    // Operations of other kinds whose grids are missing are looked at and
    // passed over; PROJ need not say so on stderr.
    proj_log_level(ctx_, PJ_LOG_NONE);
  }
  void TearDown() override { proj_context_destroy(ctx_); }

  bool ReadSide(PJ* crs, Side* side) {
    if (crs == nullptr || proj_get_type(crs) != PJ_TYPE_GEOGRAPHIC_2D_CRS) return false;
    bool ok = true;
    PJ* ellipsoid = proj_get_ellipsoid(ctx_, crs);
    double a = 0, b = 0, invF = 0;
    int computed = 0;
    ok = ok && ellipsoid && proj_ellipsoid_get_parameters(ctx_, ellipsoid, &a, &b, &computed, &invF);
    side->ellipsoid = Ellipsoid{a, (a - b) / a};
    if (invF > 0) side->ellipsoid.f = 1 / invF;
    PJ* pm = proj_get_prime_meridian(ctx_, crs);
    double pmValue = 0, pmFactor = 0;
    ok = ok && pm && proj_prime_meridian_get_parameters(ctx_, pm, &pmValue, &pmFactor, nullptr);
    side->pmDeg = pmValue * pmFactor / kDeg;
    PJ* cs = proj_crs_get_coordinate_system(ctx_, crs);
    double unitFactor = 0;
    ok = ok && cs &&
         proj_cs_get_axis_info(ctx_, cs, 0, nullptr, nullptr, nullptr, &unitFactor, nullptr, nullptr,
                               nullptr);
    side->degPerUnit = unitFactor / kDeg;
    proj_destroy(cs);
    proj_destroy(pm);
    proj_destroy(ellipsoid);
    return ok;
  }

  // The operation `code` when it is a geographic 2D Helmert of the methods
  // above between two geographic 2D CRSs; false otherwise.
  bool Read(const char* code, Operation* op) {
    PJ* pj = proj_create_from_database(ctx_, "EPSG", code, PJ_CATEGORY_COORDINATE_OPERATION, 0,
                                       nullptr);
    if (pj == nullptr) return false;
    const char* methodCode = nullptr;
    bool ok = proj_coordoperation_get_method_info(ctx_, pj, nullptr, nullptr, &methodCode) &&
              methodCode && IsHelmertMethod(std::atoi(methodCode));
    if (ok) {
      op->code = code;
      op->p = HelmertParameters{std::atoi(methodCode), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
      const int count = proj_coordoperation_get_param_count(ctx_, pj);
      for (int i = 0; i < count && ok; ++i) {
        const char* paramCode = nullptr;
        double value = 0, factor = 0;
        ok = proj_coordoperation_get_param(ctx_, pj, i, nullptr, nullptr, &paramCode, &value, nullptr,
                                           &factor, nullptr, nullptr, nullptr, nullptr) &&
             paramCode;
        if (!ok) break;
        const double si = value * factor;  // metres, radians or unity
        switch (std::atoi(paramCode)) {
          case kTx: op->p.tx = si; break;
          case kTy: op->p.ty = si; break;
          case kTz: op->p.tz = si; break;
          case kRx: op->p.rx = si / kArcSec; break;
          case kRy: op->p.ry = si / kArcSec; break;
          case kRz: op->p.rz = si / kArcSec; break;
          case kDs: op->p.ds = si * 1e6; break;
          case kPx: op->p.px = si; break;
          case kPy: op->p.py = si; break;
          case kPz: op->p.pz = si; break;
          default: ok = false;
        }
      }
      PJ* source = proj_get_source_crs(ctx_, pj);
      PJ* target = proj_get_target_crs(ctx_, pj);
      ok = ok && ReadSide(source, &op->source) && ReadSide(target, &op->target) &&
           proj_get_area_of_use(ctx_, pj, &op->west, &op->south, &op->east, &op->north, nullptr) &&
           op->west > -1000;  // PROJ gives -1000 when there is no area
      proj_destroy(source);
      proj_destroy(target);
    }
    if (ok) {
      op->pj = proj_normalize_for_visualization(ctx_, pj);
      ok = op->pj != nullptr;
    }
    proj_destroy(pj);
    return ok;
  }

  PJ_CONTEXT* ctx_ = nullptr;
};

// Ground distance between two normalised points, metres (spherical
// approximation at the equatorial radius; differences are tiny).
double GroundDistance(double lon1, double lat1, double lon2, double lat2) {
  const double dLat = (lat2 - lat1) * kMetresPerDegree;
  const double dLon = std::remainder(lon2 - lon1, 360.0) * std::cos(lat1 * kDeg) * kMetresPerDegree;
  return std::hypot(dLat, dLon);
}

TEST_F(ProjHelmert, EveryGeographic2DHelmertAgreesWithPeer) {
  const char* db = proj_context_get_database_path(ctx_);
  PROJ_STRING_LIST codes =
      db ? proj_get_codes_from_database(ctx_, "EPSG", PJ_TYPE_TRANSFORMATION, 0) : nullptr;
  if (codes == nullptr || codes[0] == nullptr) {
    proj_string_list_destroy(codes);
#if ZONVERT_REQUIRE_ALL_TESTS
    FAIL() << "PROJ's database (Debian package proj-data) not found";
#else
    GTEST_SKIP() << "PROJ's database (Debian package proj-data) not found";
#endif
  }
  // Fractions of the area of use (east, north) where each operation is run.
  const double fractions[][2] = {{0.5, 0.5}, {0.1, 0.1}, {0.9, 0.9}, {0.1, 0.9}, {0.9, 0.1}};
  int compared = 0;
  double worstM = 0;
  std::string worstAt;
  for (int i = 0; codes[i] != nullptr; ++i) {
    Operation op;
    if (!Read(codes[i], &op)) continue;
    const HelmertStep step(op.p, op.source.ellipsoid, op.target.ellipsoid);
    EXPECT_TRUE(step.Valid()) << "EPSG:" << op.code;
    const double width = op.east >= op.west ? op.east - op.west : op.east + 360 - op.west;
    for (const auto& f : fractions) {
      const double lon = std::remainder(op.west + f[0] * width, 360.0);
      const double lat = op.south + f[1] * (op.north - op.south);
      std::ostringstream where;
      where.precision(12);
      where << "EPSG:" << op.code << " method " << op.p.method << " at " << lon << ", " << lat;
      SCOPED_TRACE(where.str());
      // Forward: source CRS units and prime meridian into PROJ.
      PJ_COORD in = proj_coord((lon - op.source.pmDeg) / op.source.degPerUnit,
                               lat / op.source.degPerUnit, 0, 0);
      PJ_COORD peer = proj_trans(op.pj, PJ_FWD, in);
      ASSERT_TRUE(std::isfinite(peer.xy.x) && std::isfinite(peer.xy.y));
      const double peerLon = peer.xy.x * op.target.degPerUnit + op.target.pmDeg;
      const double peerLat = peer.xy.y * op.target.degPerUnit;
      double outLon = 0, outLat = 0;
      ASSERT_EQ(step.Forward(lon, lat, &outLon, &outLat), StepStatus::kOk);
      const double forwardM = GroundDistance(outLon, outLat, peerLon, peerLat);
      EXPECT_LT(forwardM, kToleranceM) << "forward";
      // Reverse, from the same point taken on the target datum.
      PJ_COORD inT = proj_coord((lon - op.target.pmDeg) / op.target.degPerUnit,
                                lat / op.target.degPerUnit, 0, 0);
      PJ_COORD peerInv = proj_trans(op.pj, PJ_INV, inT);
      ASSERT_TRUE(std::isfinite(peerInv.xy.x) && std::isfinite(peerInv.xy.y));
      const double peerInvLon = peerInv.xy.x * op.source.degPerUnit + op.source.pmDeg;
      const double peerInvLat = peerInv.xy.y * op.source.degPerUnit;
      ASSERT_EQ(step.Inverse(lon, lat, &outLon, &outLat), StepStatus::kOk);
      const double inverseM = GroundDistance(outLon, outLat, peerInvLon, peerInvLat);
      EXPECT_LT(inverseM, kToleranceM) << "inverse";
      if (std::max(forwardM, inverseM) > worstM) {
        worstM = std::max(forwardM, inverseM);
        worstAt = where.str();
      }
    }
    ++compared;
    proj_destroy(op.pj);
  }
  proj_string_list_destroy(codes);
  std::printf("%d operations compared; largest difference %.3g m (%s)\n", compared, worstM,
              worstAt.c_str());
  // PROJ's database holds well over a thousand of them; none found means the
  // reading above broke, not that there is nothing to compare.
  EXPECT_GT(compared, 0);
}

// Molodensky and abridged Molodensky, which PROJ's database does not use,
// against PROJ's molodensky step built from the same parameters: forward
// and reverse over a grid of points, the antimeridian included.
TEST_F(ProjHelmert, MolodenskyAgreesWithPeer) {
  struct Case { const char* name; int method; double tx, ty, tz; Ellipsoid source, target;
                const char* sourceName; };
  const Ellipsoid wgs84{6378137.0, 1 / 298.257223563};
  const Ellipsoid intl{6378388.0, 1 / 297.0};
  const Ellipsoid clarke1866{6378206.4, 1 / 294.978698213898};
  const Case cases[] = {
      {"WGS 84 -> ED50", 9604, 84.87, 96.49, 116.95, wgs84, intl, "WGS84"},
      {"WGS 84 -> ED50 abridged", 9605, 84.87, 96.49, 116.95, wgs84, intl, "WGS84"},
      {"NAD27 -> WGS 84", 9604, -8, 160, 176, clarke1866, wgs84, "clrk66"},
      {"NAD27 -> WGS 84 abridged", 9605, -8, 160, 176, clarke1866, wgs84, "clrk66"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream definition;
    definition.precision(17);
    definition << "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad"
               << " +step +proj=molodensky +ellps=" << c.sourceName << " +dx=" << c.tx
               << " +dy=" << c.ty << " +dz=" << c.tz << " +da=" << c.target.a - c.source.a
               << " +df=" << c.target.f - c.source.f << (c.method == 9605 ? " +abridged" : "")
               << " +step +proj=unitconvert +xy_in=rad +xy_out=deg";
    PJ* pj = proj_create(ctx_, definition.str().c_str());
    ASSERT_NE(pj, nullptr) << definition.str();
    const HelmertStep step(HelmertParameters{c.method, c.tx, c.ty, c.tz, 0, 0, 0, 0, 0, 0, 0},
                           c.source, c.target);
    for (double lat = -85; lat <= 85; lat += 17) {
      for (double lon = -180; lon <= 180; lon += 45) {
        SCOPED_TRACE(std::to_string(lon) + ", " + std::to_string(lat));
        for (PJ_DIRECTION direction : {PJ_FWD, PJ_INV}) {
          const PJ_COORD peer = proj_trans(pj, direction, proj_coord(lon, lat, 0, 0));
          double outLon = 0, outLat = 0;
          ASSERT_EQ(direction == PJ_FWD ? step.Forward(lon, lat, &outLon, &outLat)
                                        : step.Inverse(lon, lat, &outLon, &outLat),
                    StepStatus::kOk);
          EXPECT_LT(GroundDistance(outLon, outLat, peer.xy.x, peer.xy.y), kToleranceM)
              << (direction == PJ_FWD ? "forward" : "inverse");
        }
      }
    }
    proj_destroy(pj);
  }
}

}  // namespace
}  // namespace zonvert::datum
