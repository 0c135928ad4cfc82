// Speed of the exact method's conformal kernels beside the legacy kernels of
// the same zones, per point, on the kernels alone (no unit step, no call
// around them):
//   FAMILY/DIRECTION/legacy   tmerc::, merc::, lcc:: Forward or Inverse
//   FAMILY/DIRECTION/exact    tmerc_exact::, merc_exact::, lcc_exact::
//   FAMILY/DIRECTION-factors/exact  the same with the convergence and scales
//                             of the point in the same pass (PointFactors*)
// Zones: UTM zone 33 on WGS 84 (points within 3 degrees of the central
// meridian, latitudes -80 to 84), Mercator on WGS 84 (latitudes -80 to 84,
// all longitudes), State Plane 1927 California V (Lambert, Clarke 1866,
// points within 4 degrees of the zone).  One iteration converts one point of
// a fixed set, so the time per iteration is the time per point; the
// acceptance of the exact method is at most 1.5 times the legacy time for
// Transverse Mercator.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_support.h"
#include "projections/lambert_conformal_conic.h"
#include "projections/lambert_conformal_conic_exact.h"
#include "projections/mercator.h"
#include "projections/mercator_exact.h"
#include "projections/transverse_mercator.h"
#include "projections/transverse_mercator_exact.h"

namespace {

using namespace zonvert;

constexpr int kPointCount = 4096;                         // a power of two: the index wraps by mask
constexpr double kLegacyDegToRad = 0.017453292520882225;  // 1/57.29577951, of the records

constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 1.0 / 298.257223563;
constexpr double kClarke1866A = 6378206.4;
constexpr double kClarke1866B = 6356583.8;

// Parallel arrays indexed together: lat and lon in degrees, and x and y the exact forward of that
// pair.
struct Points {
  std::vector<double> lat, lon, x, y;
};

// The kernels of one zone in both methods, and points inside it.
struct TmZone {
  tmerc::Constants legacy;
  tmerc_exact::Constants exact;
  Points points;
  // Fills the legacy record by slot. Slot 0 is the semi-major axis, 1 the squared eccentricity e2
  // = f(2 − f) (about 0.00669438 for WGS 84) and 2 its root. Slot 3 is the scale 0.9996, 5 the 15°
  // meridian converted with the records' factor, and 6 the offset 500000. The exact constants take
  // the same zone with the flattening and the meridian in degrees.
  TmZone() {
    const double e2 = kWgs84F * (2.0 - kWgs84F);
    ZoneParams r{};
    r.p[0] = kWgs84A;
    r.p[1] = e2;
    r.p[2] = std::sqrt(e2);
    r.p[3] = 0.9996;
    r.p[5] = 15.0 * kLegacyDegToRad;
    r.p[6] = 500000.0;
    legacy = tmerc::Prepare(r);
    exact = tmerc_exact::Prepare({kWgs84A, kWgs84F, 0.0, 15.0, 0.9996, 500000.0, 0.0});
    bench::Uniform u;
    // Latitudes run from −80 to 84 (−80 + 164) and longitudes from 12 to 18, the 15° meridian ±
    // 3°. x and y are the exact forward of each point, so both inverse rows start from the exact
    // method's grid values.
    for (int i = 0; i < kPointCount; ++i) {
      const double lat = -80.0 + 164.0 * u(), lon = 12.0 + 6.0 * u();
      const GridPoint g = tmerc_exact::Forward(exact, lat, lon);
      points.lat.push_back(lat);
      points.lon.push_back(lon);
      points.x.push_back(g.x);
      points.y.push_back(g.y);
    }
  }
};

struct MercZone {
  merc::Constants legacy;
  merc_exact::Constants exact;
  Points points;
  MercZone() {
    const double e2 = kWgs84F * (2.0 - kWgs84F);
    ZoneParams r{};
    r.p[0] = kWgs84A;
    r.p[1] = e2;
    r.p[2] = std::sqrt(e2);
    // The legacy Mercator takes its scale as an argument computed by merc::ScaleFactor(e2, 0.0),
    // not from the record, whose slots past 2 stay zero.
    legacy = merc::Prepare(r, merc::ScaleFactor(e2, 0.0), 0.0);
    exact = merc_exact::Prepare({kWgs84A, kWgs84F, 0.0, 0.0, 0.0, 0.0});
    bench::Uniform u;
    for (int i = 0; i < kPointCount; ++i) {
      // Longitudes cover the full circle from −180 to 180.
      const double lat = -80.0 + 164.0 * u(), lon = -180.0 + 360.0 * u();
      const GridPoint g = merc_exact::Forward(exact, lat, lon);
      points.lat.push_back(lat);
      points.lon.push_back(lon);
      points.x.push_back(g.x);
      points.y.push_back(g.y);
    }
  }
};

struct LccZone {
  lcc::Constants legacy;
  lcc_exact::Constants exact;
  Points points;
  LccZone() {
    // The Clarke 1866 flattening is derived from its two axes: f = (6378206.4 − 6356583.8) /
    // 6378206.4 ≈ 1/294.98. e2 then follows as in the other zones.
    const double f = (kClarke1866A - kClarke1866B) / kClarke1866A;
    const double e2 = f * (2.0 - f);
    // The exact cone is prepared first because the legacy record copies its n, its aF divided by
    // the axis and its rho0. Both methods therefore convert on the very same cone, and changing
    // the exact parameters moves the legacy cone with them.
    exact = lcc_exact::Prepare({kClarke1866A, f, 33.5, 35.0 + 28.0 / 60.0, 34.0 + 2.0 / 60.0,
                                -118.0, 1.0, 609601.2192024384, 0.0});
    ZoneParams r{};  // the legacy record of the same cone
    r.p[0] = kClarke1866A;
    r.p[1] = e2;
    r.p[2] = std::sqrt(e2);
    // The legacy record holds the central meridian in arc-seconds: −118 × 3600 = −424800.
    r.p[6] = -118.0 * 3600.0;
    r.p[7] = 609601.2192024384;
    r.p[9] = exact.n;
    r.p[10] = exact.aF / kClarke1866A;
    r.p[11] = exact.rho0;
    legacy = lcc::Prepare(r);
    bench::Uniform u;
    for (int i = 0; i < kPointCount; ++i) {
      // Points span latitudes 31 to 37 and longitudes −122 to −114.
      const double lat = 31.0 + 6.0 * u(), lon = -122.0 + 8.0 * u();
      const GridPoint g = lcc_exact::Forward(exact, lat, lon);
      points.lat.push_back(lat);
      points.lon.push_back(lon);
      points.x.push_back(g.x);
      points.y.push_back(g.y);
    }
  }
};

// Runs one conversion per iteration. The function-pointer parameter fixes the kernel, and with
// Constants deduced from k it picks the overload without PointFactors* where a name has two.
template <typename Zone, typename Constants>
void Forward(benchmark::State& state, const Zone& zone, const Constants& k,
             GridPoint (*forward)(const Constants&, double, double)) {
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(forward(k, zone.points.lat[i], zone.points.lon[i]));
    // 4095 + 1 = 4096, and 4096 & 4095 = 0, so the walk restarts at the first point without a
    // branch or a modulo.
    i = (i + 1) & (kPointCount - 1);
  }
}

template <typename Zone, typename Constants>
void Inverse(benchmark::State& state, const Zone& zone, const Constants& k,
             GeoPoint (*inverse)(const Constants&, double, double)) {
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(inverse(k, zone.points.x[i], zone.points.y[i]));
    i = (i + 1) & (kPointCount - 1);
  }
}

// The same walk as Forward, but through the overload taking PointFactors*. The kernel writes the
// convergence and scales into f, and DoNotOptimize(f) keeps those stores from being dropped as
// unused.
template <typename Zone, typename Constants>
void ForwardFactors(benchmark::State& state, const Zone& zone, const Constants& k,
                    GridPoint (*forward)(const Constants&, double, double, PointFactors*)) {
  int i = 0;
  PointFactors f{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(forward(k, zone.points.lat[i], zone.points.lon[i], &f));
    benchmark::DoNotOptimize(f);
    i = (i + 1) & (kPointCount - 1);
  }
}

// The inverse counterpart of ForwardFactors: it reads x and y and writes the factors into the same
// reused f.
template <typename Zone, typename Constants>
void InverseFactors(benchmark::State& state, const Zone& zone, const Constants& k,
                    GeoPoint (*inverse)(const Constants&, double, double, PointFactors*)) {
  int i = 0;
  PointFactors f{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(inverse(k, zone.points.x[i], zone.points.y[i], &f));
    benchmark::DoNotOptimize(f);
    i = (i + 1) & (kPointCount - 1);
  }
}

// Each zone is built on its first call. That call sits in an argument list evaluated before the
// timed loop, so preparation and the point draw are never timed, and later rows reuse the zone.
const TmZone& Tm() {
  static const TmZone zone;
  return zone;
}
const MercZone& Merc() {
  static const MercZone zone;
  return zone;
}
const LccZone& Lcc() {
  static const LccZone zone;
  return zone;
}

// The legacy and exact rows of a family pass the same zone, so they read the same points in the
// same order.
void TmForwardLegacy(benchmark::State& s) { Forward(s, Tm(), Tm().legacy, tmerc::Forward); }
void TmForwardExact(benchmark::State& s) { Forward(s, Tm(), Tm().exact, tmerc_exact::Forward); }
void TmInverseLegacy(benchmark::State& s) { Inverse(s, Tm(), Tm().legacy, tmerc::Inverse); }
void TmInverseExact(benchmark::State& s) { Inverse(s, Tm(), Tm().exact, tmerc_exact::Inverse); }
void MercForwardLegacy(benchmark::State& s) { Forward(s, Merc(), Merc().legacy, merc::Forward); }
void MercForwardExact(benchmark::State& s) {
  Forward(s, Merc(), Merc().exact, merc_exact::Forward);
}
void MercInverseLegacy(benchmark::State& s) { Inverse(s, Merc(), Merc().legacy, merc::Inverse); }
void MercInverseExact(benchmark::State& s) {
  Inverse(s, Merc(), Merc().exact, merc_exact::Inverse);
}
void LccForwardLegacy(benchmark::State& s) { Forward(s, Lcc(), Lcc().legacy, lcc::Forward); }
void LccForwardExact(benchmark::State& s) { Forward(s, Lcc(), Lcc().exact, lcc_exact::Forward); }
void LccInverseLegacy(benchmark::State& s) { Inverse(s, Lcc(), Lcc().legacy, lcc::Inverse); }
void LccInverseExact(benchmark::State& s) { Inverse(s, Lcc(), Lcc().exact, lcc_exact::Inverse); }

// Only the exact kernels get rows with factors; each reuses the zone of its family.
void TmForwardFactors(benchmark::State& s) {
  ForwardFactors(s, Tm(), Tm().exact, tmerc_exact::Forward);
}
void TmInverseFactors(benchmark::State& s) {
  InverseFactors(s, Tm(), Tm().exact, tmerc_exact::Inverse);
}
void MercForwardFactors(benchmark::State& s) {
  ForwardFactors(s, Merc(), Merc().exact, merc_exact::Forward);
}
void MercInverseFactors(benchmark::State& s) {
  InverseFactors(s, Merc(), Merc().exact, merc_exact::Inverse);
}
void LccForwardFactors(benchmark::State& s) {
  ForwardFactors(s, Lcc(), Lcc().exact, lcc_exact::Forward);
}
void LccInverseFactors(benchmark::State& s) {
  InverseFactors(s, Lcc(), Lcc().exact, lcc_exact::Inverse);
}

// These names set the reported rows, in the FAMILY/DIRECTION/method form.
BENCHMARK(TmForwardLegacy)->Name("tmerc/forward/legacy");
BENCHMARK(TmForwardExact)->Name("tmerc/forward/exact");
BENCHMARK(TmInverseLegacy)->Name("tmerc/inverse/legacy");
BENCHMARK(TmInverseExact)->Name("tmerc/inverse/exact");
BENCHMARK(MercForwardLegacy)->Name("merc/forward/legacy");
BENCHMARK(MercForwardExact)->Name("merc/forward/exact");
BENCHMARK(MercInverseLegacy)->Name("merc/inverse/legacy");
BENCHMARK(MercInverseExact)->Name("merc/inverse/exact");
BENCHMARK(LccForwardLegacy)->Name("lcc/forward/legacy");
BENCHMARK(LccForwardExact)->Name("lcc/forward/exact");
BENCHMARK(LccInverseLegacy)->Name("lcc/inverse/legacy");
BENCHMARK(LccInverseExact)->Name("lcc/inverse/exact");
BENCHMARK(TmForwardFactors)->Name("tmerc/forward-factors/exact");
BENCHMARK(TmInverseFactors)->Name("tmerc/inverse-factors/exact");
BENCHMARK(MercForwardFactors)->Name("merc/forward-factors/exact");
BENCHMARK(MercInverseFactors)->Name("merc/inverse-factors/exact");
BENCHMARK(LccForwardFactors)->Name("lcc/forward-factors/exact");
BENCHMARK(LccInverseFactors)->Name("lcc/inverse-factors/exact");

}  // namespace

BENCHMARK_MAIN();
