// The Hungarian national grid per point: the exact kernel beside the legacy
// series, and PROJ's somerc on the catalogue's definition through
// proj_trans_generic on arrays.  The same 4096 points inside Hungary for
// every routine; the counter per_point is the CPU time of one point.
#include <benchmark/benchmark.h>

#include <numbers>
#include <string>
#include <vector>

#include "bench_support.h"
#include "projections/oblique_conformal_double.h"
#include "projections/oblique_mercator_exact.h"
#include "projections/definition_text.h"
#include "zones/exact_eov.h"
#include "zones/parameter_file.h"

#ifdef ZONVERT_HAVE_PROJ
#include <proj.h>
#endif

namespace zonvert {
namespace {

constexpr int32_t kEovCode = 6001;
constexpr size_t kPoints = 4096;
constexpr double kDegToRad = std::numbers::pi / 180.0;
// The catalogue's definition of the zone (template/zones.csv).
constexpr char kEovDefinition[] =
    "+proj=somerc +lat_0=47d08'39.8174 +lon_0=19d02'54.8584 +k_0=0.99993 +x_0=650000.0 "
    "+y_0=200000.0 +a=6378160.0 +rf=298.247167427 +units=m";

// Built once by Points(). It reads the template parameter file and takes the record of kEovCode.
// It prepares the exact constants from that record with kEovDefinition, and the legacy constants
// from the record alone. Any failure to read or define aborts, since no row can run without them.
struct Setup {
  ZoneParams record{};
  eov_exact::Constants exact{};
  ocd::Constants legacy{};
  // x and y are the exact forward of the same lat and lon, so every inverse row, the legacy one
  // included, starts from the same grid coordinates.
  std::vector<double> lat, lon, x, y;  // degrees; metres (exact forward of lat, lon)

  Setup() {
    std::string text;
    if (!ReadParameterFile(std::string(ZONVERT_SOURCE_DIR) + "/template/" + kParameterFileName, &text)) {
      std::abort();
    }
    const ParameterIndex index(text);
    record = *index.Find(kEovCode);
    eov_exact::Definition d{};
    std::string why;
    if (!DefineExact(kEovCode, record, ZoneSettings{}, DefinitionText(kEovDefinition), &d, &why)) {
      std::abort();
    }
    exact = eov_exact::Prepare(d);
    legacy = ocd::Prepare(record);
    bench::Uniform u;
    // Latitudes fall in 45.8 to 48.5 and longitudes in 16.2 to 22.8 (45.8 + 2.7 and 16.2 + 6.6 as
    // u() nears 1). Each point draws latitude before longitude, so changing that order changes the
    // whole set.
    for (size_t i = 0; i < kPoints; ++i) {
      lat.push_back(45.8 + 2.7 * u());
      lon.push_back(16.2 + 6.6 * u());
      const GridPoint g = eov_exact::Forward(exact, lat.back(), lon.back());
      x.push_back(g.x);
      y.push_back(g.y);
    }
  }
};

// Function-local static: the first row to call it pays for the file read and the preparation
// before its timed loop starts, and later rows reuse the same points.
const Setup& Points() {
  static const Setup setup;
  return setup;
}

// With kIsIterationInvariantRate the value 4096 is multiplied by the iterations and divided by the
// elapsed time, giving points per second; kInvert turns that into seconds per point. For example,
// 10 iterations in 40.96 ms give 40960 points / 0.04096 s = 1e6 per second, so per_point shows 1
// µs.
void PerPoint(benchmark::State& state) {
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(kPoints),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Each iteration converts all kPoints points, so the per_point counter, not the raw iteration
// time, is the figure to compare across rows.
void BM_EovExactForward(benchmark::State& state) {
  const Setup& s = Points();
  for (auto _ : state) {
    for (size_t i = 0; i < kPoints; ++i) {
      benchmark::DoNotOptimize(eov_exact::Forward(s.exact, s.lat[i], s.lon[i]));
    }
  }
  PerPoint(state);
}
BENCHMARK(BM_EovExactForward);

void BM_EovExactInverse(benchmark::State& state) {
  const Setup& s = Points();
  for (auto _ : state) {
    for (size_t i = 0; i < kPoints; ++i) {
      benchmark::DoNotOptimize(eov_exact::Inverse(s.exact, s.x[i], s.y[i]));
    }
  }
  PerPoint(state);
}
BENCHMARK(BM_EovExactInverse);

void BM_EovLegacyForward(benchmark::State& state) {
  const Setup& s = Points();
  for (auto _ : state) {
    for (size_t i = 0; i < kPoints; ++i) {
      benchmark::DoNotOptimize(ocd::Forward(s.legacy, s.lat[i], s.lon[i]));
    }
  }
  PerPoint(state);
}
BENCHMARK(BM_EovLegacyForward);

void BM_EovLegacyInverse(benchmark::State& state) {
  const Setup& s = Points();
  for (auto _ : state) {
    for (size_t i = 0; i < kPoints; ++i) {
      benchmark::DoNotOptimize(ocd::Inverse(s.legacy, s.x[i], s.y[i]));
    }
  }
  PerPoint(state);
}
BENCHMARK(BM_EovLegacyInverse);

#ifdef ZONVERT_HAVE_PROJ
// PROJ on arrays: radians in for the forward direction, metres in for the
// inverse; the arrays are refilled (outside the timing) before each call.
void ProjEov(benchmark::State& state, PJ_DIRECTION direction) {
  // The context and operation are made before the loop and destroyed after PerPoint, so only the
  // transform itself is timed.
  const Setup& s = Points();
  PJ_CONTEXT* ctx = proj_context_create();
  // kEovDefinition is the same text the exact kernel was defined from, so PROJ and the exact rows
  // convert through one definition. A parse failure skips this row instead of aborting.
  PJ* op = proj_create(ctx, kEovDefinition);
  if (op == nullptr) {
    state.SkipWithError("proj_create failed");
    proj_context_destroy(ctx);
    return;
  }
  // proj_trans_generic writes its results back into a and b in place, which is why they are
  // refilled each iteration. a holds longitude or x, b latitude or y, each with a stride of one
  // double.
  std::vector<double> a(kPoints), b(kPoints);
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < kPoints; ++i) {
      a[i] = direction == PJ_FWD ? s.lon[i] * kDegToRad : s.x[i];
      b[i] = direction == PJ_FWD ? s.lat[i] * kDegToRad : s.y[i];
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(proj_trans_generic(op, direction, a.data(), sizeof(double), kPoints,
                                                b.data(), sizeof(double), kPoints, nullptr, 0, 0,
                                                nullptr, 0, 0));
  }
  PerPoint(state);
  proj_destroy(op);
  proj_context_destroy(ctx);
}
void BM_EovProjForward(benchmark::State& state) { ProjEov(state, PJ_FWD); }
void BM_EovProjInverse(benchmark::State& state) { ProjEov(state, PJ_INV); }
BENCHMARK(BM_EovProjForward);
BENCHMARK(BM_EovProjInverse);
#endif

}  // namespace
}  // namespace zonvert

BENCHMARK_MAIN();
