// The engine's transformers with and without a height step, per point
// over 4,096 points of the conterminous United States: what a geoid step
// (EGM96 over proj-data's egm96_15.gtx, WGS 84 3D to WGS 84 + EGM96
// height) adds to a run, beside what a horizontal grid step adds (NAD 27
// to NAD 83 over the NADCON grids).  Each step's cost is the difference
// between a pair of rows:
//   geoid:  heights/geoid - heights/no-step-3d
//   grid:   heights/grid-2d - heights/no-step-2d
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "zv.h"

namespace {

constexpr std::size_t kPoints = 4096;

struct Case {
  const char* name;
  const char* from;
  const char* to;
  bool heights;  // zv_transform3d, else zv_transform
};

void Run(benchmark::State& state, const Case& k) {
  char error[1024] = "";
  zv_context* context = zv_context_open(ZONVERT_ENGINE_DATA, error, sizeof error);
  if (context == nullptr) {
    state.SkipWithError(error);
    return;
  }
  zv_transformer* t = zv_transformer_open_ex(context, k.from, k.to, nullptr, nullptr, error, sizeof error);
  if (t == nullptr) {
    zv_context_close(context);
    state.SkipWithError(error);
    return;
  }
  zonvert::bench::Uniform uniform;
  std::vector<double> lat(kPoints), lon(kPoints), h(kPoints), outA(kPoints), outB(kPoints), outC(kPoints);
  for (std::size_t i = 0; i < kPoints; ++i) {
    lat[i] = 26.0 + 22.0 * uniform();
    lon[i] = -124.0 + 56.0 * uniform();
    h[i] = 100.0 * uniform();
  }
  std::vector<int> status(kPoints);
  zv_transform_extras extras{};
  extras.status = status.data();
  for (auto _ : state) {
    const std::size_t done =
        k.heights ? zv_transform3d(t, kPoints, lat.data(), lon.data(), h.data(), outA.data(), outB.data(),
                                   outC.data(), &extras)
                  : zv_transform_ex(t, kPoints, lat.data(), lon.data(), outA.data(), outB.data(), &extras);
    benchmark::DoNotOptimize(done);
    benchmark::ClobberMemory();
  }
  state.counters["per_point"] = benchmark::Counter(static_cast<double>(state.iterations() * kPoints),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  zv_transformer_close(t);
  zv_context_close(context);
}

}  // namespace

int main(int argc, char** argv) {
  static const Case kCases[] = {
      {"heights/no-step-2d", "EPSG:4267", "EPSG:4267", false},
      {"heights/grid-2d", "EPSG:4267", "EPSG:4269", false},
      {"heights/no-step-3d", "EPSG:4979", "EPSG:4979", true},
      {"heights/geoid", "EPSG:4979", "EPSG:4326+5773", true},
  };
  for (const Case& k : kCases) {
    benchmark::RegisterBenchmark(k.name, [&k](benchmark::State& s) { Run(s, k); });
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
