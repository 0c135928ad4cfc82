// Speed of the exact method's batch kernels (projections/batch_kernels.h)
// per point, beside the scalar exact kernels and PROJ's bare projection on
// the same points in the same run, both directions:
//   FAMILY/DIRECTION/scalar        tmerc_exact::Forward and so on, point by point
//   FAMILY/DIRECTION/batch/TARGET  the batch kernel of each instruction set
//                                  this processor runs (AVX2, SSE4, the
//                                  portable one)
//   FAMILY/DIRECTION/proj          proj_trans_generic on PROJ's projection
//                                  (radians in, metres out, or back), the
//                                  inputs copied into its arrays first
// and, for the choice of the vector maths (Transverse Mercator forward,
// AVX2, the kernel of batch_kernels-inl.h with each set of functions):
//   tmerc/forward/maths/library    the library's own functions (as batch/AVX2:
//                                  Cody-Waite reductions and Taylor sums,
//                                  no fused multiply-add)
//   tmerc/forward/maths/highway    Highway's hwy/contrib/math throughout
//   tmerc/forward/maths/sleef      SLEEF's 1.0-ulp functions (libsleef)
// with, before the run, each one's largest difference from the scalar
// kernel over the points, and for every family the largest difference of
// its batch kernels from its scalar kernel, both directions, and whether
// every target gives the same bits.  The counter per_point is the time per point
// (seconds, with an SI prefix: 24.1n is 24.1 ns).
// Zones: UTM zone 33 on WGS 84 (points within 3 degrees of the central
// meridian, latitudes -80 to 84), Mercator on WGS 84 (latitudes -80 to 84,
// all longitudes), State Plane 1927 California V (Lambert, Clarke 1866,
// points within 4 degrees of the zone), Soldner Berlin (Cassini-Soldner,
// Bessel, latitudes 50 to 55, longitudes 11 to 16), BC Albers (Albers
// equal area, GRS 80, latitudes 48 to 60, longitudes -139 to -114),
// Portugal Bonne (Bessel, latitudes 37 to 42, longitudes -9.6 to -6.2),
// NAD83 / Michigan Oblique Mercator (Hotine, variant A, points over
// Michigan), EOV (PROJ's somerc, points over Hungary) and RD New (Oblique
// Stereographic, Bessel, latitudes 50.5 to 53.8, longitudes 3.2 to 7.3) and
// Antarctic Polar Stereographic (EPSG:3031, variant B, latitudes -60 to
// -90, all longitudes) and ETRS89-extended / LAEA Europe (Lambert azimuthal
// equal area, GRS 80, latitudes 35 to 70, longitudes -10 to 30).  The goal: each
// batch kernel at most 0.15 times PROJ's time per point.
//
// This program is compiled for AVX2 (the maths comparison needs the
// vectors of one target at compile time); the library's kernels in it
// choose their instruction set at run time as anywhere.
#include "projections/batch_targets.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "hwy/contrib/math/math-inl.h"
#include "hwy/highway.h"
#include "projections/batch_kernels-inl.h"
#include "projections/batch_kernels.h"

#if defined(ZONVERT_HAVE_PROJ)
#include <proj.h>
#endif
#if defined(ZONVERT_HAVE_SLEEF)
#include <sleef.h>
#endif

namespace {

using namespace zonvert;
namespace hn = hwy::HWY_NAMESPACE;

constexpr size_t kPointCount = 4096;
constexpr double kPi = 3.14159265358979323846;
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 1.0 / 298.257223563;
constexpr double kClarke1866A = 6378206.4;
constexpr double kClarke1866B = 6356583.8;

struct Points {
  std::vector<double> lat, lon, x, y;
};

// A family's zone: its prepared constants, PROJ's definition of the same
// projection, points inside it (and their grid coordinates).
template <typename Constants>
struct Zone {
  Constants k;
  const char* proj;
  Points points;
};

template <typename Constants>
Zone<Constants> MakeZone(const Constants& k, const char* proj, double lat0, double latSpan,
                         double lon0, double lonSpan,
                         GridPoint (*forward)(const Constants&, double, double)) {
  Zone<Constants> z{k, proj, {}};
  bench::Uniform u;
  for (size_t i = 0; i < kPointCount; ++i) {
    const double lat = lat0 + latSpan * u(), lon = lon0 + lonSpan * u();
    const GridPoint g = forward(k, lat, lon);
    z.points.lat.push_back(lat);
    z.points.lon.push_back(lon);
    z.points.x.push_back(g.x);
    z.points.y.push_back(g.y);
  }
  return z;
}

const Zone<tmerc_exact::Constants>& Tm() {
  static const auto zone = MakeZone(
      tmerc_exact::Prepare({kWgs84A, kWgs84F, 0.0, 15.0, 0.9996, 500000.0, 0.0}),
      "+proj=tmerc +lat_0=0 +lon_0=15 +k_0=0.9996 +x_0=500000 +y_0=0 +ellps=WGS84", -80.0, 164.0,
      12.0, 6.0, tmerc_exact::Forward);
  return zone;
}
const Zone<merc_exact::Constants>& Merc() {
  static const auto zone =
      MakeZone(merc_exact::Prepare({kWgs84A, kWgs84F, 0.0, 0.0, 0.0, 0.0}),
               "+proj=merc +lat_ts=0 +lon_0=0 +ellps=WGS84", -80.0, 164.0, -180.0, 360.0,
               merc_exact::Forward);
  return zone;
}
const Zone<lcc_exact::Constants>& Lcc() {
  static const auto zone = MakeZone(
      lcc_exact::Prepare({kClarke1866A, (kClarke1866A - kClarke1866B) / kClarke1866A, 33.5,
                          35.0 + 28.0 / 60.0, 34.0 + 2.0 / 60.0, -118.0, 1.0, 609601.2192024384,
                          0.0}),
      "+proj=lcc +lat_0=33d30 +lat_1=35d28 +lat_2=34d2 +lon_0=-118 +x_0=609601.2192024384 "
      "+y_0=0 +ellps=clrk66",
      31.0, 6.0, -122.0, 8.0, lcc_exact::Forward);
  return zone;
}

const Zone<cass_exact::Constants>& Cass() {
  constexpr double kBesselA = 6377397.155;
  constexpr double kBesselF = 1.0 / 299.1528128;
  static const auto zone = MakeZone(
      cass_exact::Prepare({kBesselA, kBesselF, 52.0 + 25.0 / 60.0 + 7.1338 / 3600.0,
                           13.0 + 37.0 / 60.0 + 37.9332 / 3600.0, 40000.0, 10000.0}),
      "+proj=cass +lat_0=52d25'07.1338 +lon_0=13d37'37.9332 +x_0=40000 +y_0=10000 +ellps=bessel",
      50.0, 5.0, 11.0, 5.0, cass_exact::Forward);
  return zone;
}

const Zone<aea_exact::Constants>& Aea() {
  constexpr double kGrs80F = 1.0 / 298.257222101;
  static const auto zone =
      MakeZone(aea_exact::Prepare({kWgs84A, kGrs80F, 45.0, -126.0, 50.0, 58.5, 1000000.0, 0.0}),
               "+proj=aea +lat_0=45 +lat_1=50 +lat_2=58.5 +lon_0=-126 +x_0=1000000 +y_0=0 "
               "+ellps=GRS80",
               48.0, 12.0, -139.0, 25.0, aea_exact::Forward);
  return zone;
}

const Zone<sterea_exact::Constants>& Sterea() {
  constexpr double kBesselA = 6377397.155;
  constexpr double kBesselF = 1.0 / 299.1528128;
  static const auto zone = MakeZone(
      sterea_exact::Prepare({kBesselA, kBesselF, 52.15616055555555, 5.38763888888889, 0.9999079,
                             155000.0, 463000.0}),
      "+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 "
      "+y_0=463000 +ellps=bessel",
      50.5, 3.3, 3.2, 4.1, sterea_exact::Forward);
  return zone;
}

const Zone<stere_exact::Constants>& Stere() {
  static const auto zone = MakeZone(
      stere_exact::Prepare({kWgs84A, 1.0 / 298.257223563, -90.0, -71.0, 1.0, 0.0, 0.0, 0.0,
                            stere_exact::Variant::kB}),
      "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84", -90.0, 30.0,
      -180.0, 360.0, stere_exact::Forward);
  return zone;
}

const Zone<laea_exact::Constants>& Laea() {
  constexpr double kGrs80F = 1.0 / 298.257222101;
  static const auto zone = MakeZone(
      laea_exact::Prepare({kWgs84A, kGrs80F, 52.0, 10.0, 4321000.0, 3210000.0, false}),
      "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80", 35.0, 35.0, -10.0,
      40.0, laea_exact::Forward);
  return zone;
}

const Zone<bonne_exact::Constants>& Bonne() {
  constexpr double kBesselA = 6377397.155;
  constexpr double kBesselF = 1.0 / 299.1528128;
  static const auto zone = MakeZone(
      bonne_exact::Prepare({kBesselA, kBesselF, 39.0 + 40.0 / 60.0,
                            -(8.0 + 7.0 / 60.0 + 54.862 / 3600.0), 0.0, 0.0}),
      "+proj=bonne +lat_1=39d40 +lon_0=-8d07'54.862 +x_0=0 +y_0=0 +ellps=bessel", 37.0, 5.0,
      -9.6, 3.4, bonne_exact::Forward);
  return zone;
}

// Hotine Oblique Mercator, variant A: NAD83 / Michigan Oblique Mercator
// (EPSG:3078), points over Michigan.
const Zone<hom_exact::Constants>& Hom() {
  constexpr double kGrs80F = 1.0 / 298.257222101;
  static const auto zone = MakeZone(
      hom_exact::Prepare({kWgs84A, kGrs80F, 45.30916666666667, -86.0, 337.25556, 337.25556, 0.9996,
                          2546731.496, -4354009.816, hom_exact::Variant::kA}),
      "+proj=omerc +lat_0=45.30916666666667 +lonc=-86 +alpha=337.25556 +gamma=337.25556 "
      "+k_0=0.9996 +x_0=2546731.496 +y_0=-4354009.816 +no_uoff +ellps=GRS80",
      41.7, 6.6, -90.4, 8.3, hom_exact::Forward);
  return zone;
}

// EOV (HD72 / EOV), points over Hungary; PROJ's somerc on the catalogue's
// definition, as bench_eov_exact.cpp.
const Zone<eov_exact::Constants>& Eov() {
  constexpr double kGrs67A = 6378160.0;
  constexpr double kGrs67F = 1.0 / 298.247167427;
  static const auto zone = MakeZone(
      eov_exact::Prepare({kGrs67A, kGrs67F, 47.0 + 8.0 / 60.0 + 39.8174 / 3600.0,
                          19.0 + 2.0 / 60.0 + 54.8584 / 3600.0, 0.99993, 650000.0, 200000.0}),
      "+proj=somerc +lat_0=47d08'39.8174 +lon_0=19d02'54.8584 +k_0=0.99993 +x_0=650000.0 "
      "+y_0=200000.0 +a=6378160.0 +rf=298.247167427 +units=m",
      45.8, 2.7, 16.2, 6.6, eov_exact::Forward);
  return zone;
}

// Pseudo Mercator (EPSG:3857), points over the whole square.
const Zone<webmerc_exact::Constants>& WebMerc() {
  static const auto zone = MakeZone(webmerc_exact::Prepare({kWgs84A, kWgs84F, 0.0, 0.0, 0.0}),
                                    "+proj=webmerc +lon_0=0 +ellps=WGS84", -85.0, 170.0, -180.0,
                                    360.0, webmerc_exact::Forward);
  return zone;
}

void PerPoint(benchmark::State& state) {
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(kPointCount),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <typename Constants, typename Kernel>
void Scalar(benchmark::State& state, const Zone<Constants>& z, bool forward, Kernel kernel) {
  const Points& p = z.points;
  std::vector<double> out1(kPointCount), out2(kPointCount);
  for (auto _ : state) {
    for (size_t i = 0; i < kPointCount; ++i) {
      if (forward) {
        const auto g = kernel.forward(z.k, p.lat[i], p.lon[i]);
        out1[i] = g.x;
        out2[i] = g.y;
      } else {
        const auto g = kernel.inverse(z.k, p.x[i], p.y[i]);
        out1[i] = g.lat;
        out2[i] = g.lon;
      }
    }
    benchmark::DoNotOptimize(out1.data());
    benchmark::DoNotOptimize(out2.data());
    benchmark::ClobberMemory();
  }
  PerPoint(state);
}

template <typename Constants, typename Fn>
void Batch(benchmark::State& state, const Zone<Constants>& z, bool forward, Fn fn) {
  const Points& p = z.points;
  std::vector<double> out1(kPointCount), out2(kPointCount);
  for (auto _ : state) {
    if (forward) {
      fn(z.k, kPointCount, p.lat.data(), p.lon.data(), out1.data(), out2.data());
    } else {
      fn(z.k, kPointCount, p.x.data(), p.y.data(), out1.data(), out2.data());
    }
    benchmark::DoNotOptimize(out1.data());
    benchmark::ClobberMemory();
  }
  PerPoint(state);
}

#if defined(ZONVERT_HAVE_PROJ)
template <typename Constants>
void Proj(benchmark::State& state, const Zone<Constants>& z, bool forward) {
  PJ_CONTEXT* context = proj_context_create();
  PJ* projection = proj_create(context, z.proj);
  if (projection == nullptr) {
    state.SkipWithError("PROJ cannot create the projection");
    proj_context_destroy(context);
    return;
  }
  const Points& p = z.points;
  std::vector<double> in1(kPointCount), in2(kPointCount), work1(kPointCount), work2(kPointCount);
  for (size_t i = 0; i < kPointCount; ++i) {
    in1[i] = forward ? p.lon[i] * kPi / 180.0 : p.x[i];
    in2[i] = forward ? p.lat[i] * kPi / 180.0 : p.y[i];
  }
  for (auto _ : state) {
    std::memcpy(work1.data(), in1.data(), kPointCount * sizeof(double));
    std::memcpy(work2.data(), in2.data(), kPointCount * sizeof(double));
    benchmark::DoNotOptimize(proj_trans_generic(projection, forward ? PJ_FWD : PJ_INV,
                                                work1.data(), sizeof(double), kPointCount,
                                                work2.data(), sizeof(double), kPointCount,
                                                nullptr, 0, 0, nullptr, 0, 0));
    benchmark::ClobberMemory();
  }
  PerPoint(state);
  proj_destroy(projection);
  proj_context_destroy(context);
}
#endif

// ---------------------------------------------------------------- maths
#if HWY_TARGET == HWY_AVX2
namespace kb = zonvert::HWY_NAMESPACE::batch;
using kb::Tag;
using kb::V;

// Highway's vector maths throughout (hwy/contrib/math), with the kernels'
// Atan2.
struct HighwayMath {
  static void SinCos(Tag d, V x, V* s, V* c) {
    *s = hn::Sin(d, x);
    *c = hn::Cos(d, x);
  }
  static V Atan(Tag d, V x) { return hn::Atan(d, x); }
  static V Atanh(Tag d, V x) { return hn::Atanh(d, x); }
  static V Expm1(Tag d, V x) { return hn::Expm1(d, x); }
  static V Exp(Tag d, V x) { return hn::Exp(d, x); }
  static V Log(Tag d, V x) { return hn::Log(d, x); }
};

#if defined(ZONVERT_HAVE_SLEEF)
// SLEEF's AVX2 functions of 1.0 ulp.
struct SleefMath {
  static void SinCos(Tag, V x, V* s, V* c) {
    const Sleef___m256d_2 r = Sleef_sincosd4_u10avx2(x.raw);
    *s = V{r.x};
    *c = V{r.y};
  }
  static V Atan(Tag, V x) { return V{Sleef_atand4_u10avx2(x.raw)}; }
  static V Atanh(Tag, V x) { return V{Sleef_atanhd4_u10avx2(x.raw)}; }
  static V Expm1(Tag, V x) { return V{Sleef_expm1d4_u10avx2(x.raw)}; }
  static V Exp(Tag, V x) { return V{Sleef_expd4_u10avx2(x.raw)}; }
  static V Log(Tag, V x) { return V{Sleef_logd4_u10avx2(x.raw)}; }
};
#endif

// The Transverse Mercator forward of batch_kernels-inl.h with the maths M,
// over n points (a multiple of the vector).
template <class M>
void TmForwardWith(const tmerc_exact::Constants& k, size_t n, const double* lat, const double* lon,
                   double* x, double* y) {
  const Tag d;
  for (size_t i = 0; i < n; i += hn::Lanes(d)) {
    V vx, vy;
    kb::tm::Forward<M>(k, hn::LoadU(d, lat + i), hn::LoadU(d, lon + i), &vx, &vy);
    hn::StoreU(vx, d, x + i);
    hn::StoreU(vy, d, y + i);
  }
}

// The largest difference from the scalar kernel over the points, metres.
template <typename Fn>
double LargestDifference(Fn fn) {
  const auto& z = Tm();
  std::vector<double> x(kPointCount), y(kPointCount);
  fn(z.k, kPointCount, z.points.lat.data(), z.points.lon.data(), x.data(), y.data());
  double worst = 0.0;
  for (size_t i = 0; i < kPointCount; ++i) {
    worst = std::max(worst, std::max(std::fabs(x[i] - z.points.x[i]), std::fabs(y[i] - z.points.y[i])));
  }
  return worst;
}
#endif

// The largest difference of a family's batch kernels from its scalar
// kernel over the zone's points (forward in metres, inverse in degrees),
// and whether every target gives the bits of the first.
template <typename Constants, typename ScalarInverse, typename ForwardField,
          typename InverseField>
void PrintDifferences(const char* name, const Zone<Constants>& z, ScalarInverse scalarInverse,
                      ForwardField forwardField, InverseField inverseField) {
  const Points& p = z.points;  // x, y: the scalar forward of lat, lon
  std::vector<double> x(kPointCount), y(kPointCount), lat(kPointCount), lon(kPointCount);
  std::vector<GeoPoint> back(kPointCount);
  for (size_t i = 0; i < kPointCount; ++i) back[i] = scalarInverse(z.k, p.x[i], p.y[i]);
  std::vector<double> first;
  double forward = 0.0, inverse = 0.0;
  bool same = true;
  for (const batch::Kernels& target : batch::SupportedKernels()) {
    (target.*forwardField)(z.k, kPointCount, p.lat.data(), p.lon.data(), x.data(), y.data());
    (target.*inverseField)(z.k, kPointCount, p.x.data(), p.y.data(), lat.data(), lon.data());
    std::vector<double> all(x);
    all.insert(all.end(), y.begin(), y.end());
    all.insert(all.end(), lat.begin(), lat.end());
    all.insert(all.end(), lon.begin(), lon.end());
    if (first.empty()) {
      first = all;
    } else if (std::memcmp(first.data(), all.data(), all.size() * sizeof(double)) != 0) {
      same = false;
    }
    for (size_t i = 0; i < kPointCount; ++i) {
      forward = std::max({forward, std::fabs(x[i] - p.x[i]), std::fabs(y[i] - p.y[i])});
      double dLon = std::fabs(lon[i] - back[i].lon);
      dLon = std::min(dLon, 360.0 - dLon);
      inverse = std::max({inverse, std::fabs(lat[i] - back[i].lat), dLon});
    }
  }
  std::printf("%s: largest difference from the scalar kernel, forward %.3g m, inverse %.3g deg; "
              "every target the same bits: %s\n",
              name, forward, inverse, same ? "yes" : "NO");
}

// A family's scalar kernels without factors, as function pointers.
#define ZONVERT_SCALAR_KERNELS(NS)                                            \
  static_cast<GridPoint (*)(const NS::Constants&, double, double)>(NS::Forward), \
      static_cast<GeoPoint (*)(const NS::Constants&, double, double)>(NS::Inverse)

void Register() {
  struct Direction {
    const char* name;
    bool forward;
  };
  const Direction directions[] = {{"forward", true}, {"inverse", false}};
  const auto family = [&](const char* name, const auto& zone, auto forwardFn, auto inverseFn,
                          auto batchForward, auto batchInverse) {
    PrintDifferences(name, zone, inverseFn, batchForward, batchInverse);
    for (const Direction& dir : directions) {
      const std::string base = std::string(name) + "/" + dir.name + "/";
      struct Scalars {
        decltype(forwardFn) forward;
        decltype(inverseFn) inverse;
      };
      benchmark::RegisterBenchmark((base + "scalar").c_str(), [&zone, dir, forwardFn, inverseFn](benchmark::State& s) {
        Scalar(s, zone, dir.forward, Scalars{forwardFn, inverseFn});
      });
      for (const batch::Kernels& target : batch::SupportedKernels()) {
        const auto fn = dir.forward ? target.*batchForward : nullptr;
        const auto inv = dir.forward ? nullptr : target.*batchInverse;
        benchmark::RegisterBenchmark((base + "batch/" + target.target).c_str(),
                                     [&zone, dir, fn, inv](benchmark::State& s) {
                                       if (dir.forward) {
                                         Batch(s, zone, true, fn);
                                       } else {
                                         Batch(s, zone, false, inv);
                                       }
                                     });
      }
#if defined(ZONVERT_HAVE_PROJ)
      benchmark::RegisterBenchmark((base + "proj").c_str(), [&zone, dir](benchmark::State& s) {
        Proj(s, zone, dir.forward);
      });
#endif
    }
  };
  family("tmerc", Tm(), ZONVERT_SCALAR_KERNELS(tmerc_exact), &batch::Kernels::tmercForward,
         &batch::Kernels::tmercInverse);
  family("merc", Merc(), ZONVERT_SCALAR_KERNELS(merc_exact), &batch::Kernels::mercForward,
         &batch::Kernels::mercInverse);
  family("lcc", Lcc(), ZONVERT_SCALAR_KERNELS(lcc_exact), &batch::Kernels::lccForward,
         &batch::Kernels::lccInverse);
  family("cass", Cass(), ZONVERT_SCALAR_KERNELS(cass_exact), &batch::Kernels::cassForward,
         &batch::Kernels::cassInverse);
  family("aea", Aea(), ZONVERT_SCALAR_KERNELS(aea_exact), &batch::Kernels::aeaForward,
         &batch::Kernels::aeaInverse);
  family("bonne", Bonne(), ZONVERT_SCALAR_KERNELS(bonne_exact),
         &batch::Kernels::bonneForward, &batch::Kernels::bonneInverse);
  family("omerc", Hom(), ZONVERT_SCALAR_KERNELS(hom_exact), &batch::Kernels::homForward,
         &batch::Kernels::homInverse);
  family("eov", Eov(), ZONVERT_SCALAR_KERNELS(eov_exact), &batch::Kernels::eovForward,
         &batch::Kernels::eovInverse);
  family("webmerc", WebMerc(), ZONVERT_SCALAR_KERNELS(webmerc_exact),
         &batch::Kernels::webmercForward, &batch::Kernels::webmercInverse);
  family("sterea", Sterea(), ZONVERT_SCALAR_KERNELS(sterea_exact),
         &batch::Kernels::stereaForward, &batch::Kernels::stereaInverse);
  family("stere", Stere(), ZONVERT_SCALAR_KERNELS(stere_exact),
         &batch::Kernels::stereForward, &batch::Kernels::stereInverse);
  family("laea", Laea(), ZONVERT_SCALAR_KERNELS(laea_exact), &batch::Kernels::laeaForward,
         &batch::Kernels::laeaInverse);

#if HWY_TARGET == HWY_AVX2
  // the library's AVX2 kernel, beside the others on AVX2
  batch::ForwardFn<tmerc_exact::Constants> library = nullptr;
  for (const batch::Kernels& target : batch::SupportedKernels()) {
    if (std::string(target.target) == "AVX2") library = target.tmercForward;
  }
  if (library == nullptr) return;
  std::printf("tmerc forward, largest difference from the scalar kernel: library maths %.3g m, "
              "Highway maths %.3g m",
              LargestDifference(library), LargestDifference(TmForwardWith<HighwayMath>));
  benchmark::RegisterBenchmark("tmerc/forward/maths/library", [library](benchmark::State& s) {
    Batch(s, Tm(), true, library);
  });
  benchmark::RegisterBenchmark("tmerc/forward/maths/highway", [](benchmark::State& s) {
    Batch(s, Tm(), true, TmForwardWith<HighwayMath>);
  });
#if defined(ZONVERT_HAVE_SLEEF)
  std::printf(", SLEEF maths %.3g m", LargestDifference(TmForwardWith<SleefMath>));
  benchmark::RegisterBenchmark("tmerc/forward/maths/sleef", [](benchmark::State& s) {
    Batch(s, Tm(), true, TmForwardWith<SleefMath>);
  });
#endif
  std::printf("\n");
#endif
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
