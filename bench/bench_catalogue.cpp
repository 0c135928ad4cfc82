// The catalogue's costs: opening a context that reads the whole catalogue
// (target at most 10 ms), opening one zone by name once the context is
// open (at most 20 us) for an EPSG row, a zone of the list by its EPSG
// code, and by its key, and the size of the shipped catalogue (at most
// 5 MB, reported as a counter).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "zv.h"

namespace {

const std::string kData = ZONVERT_ENGINE_DATA;

zv_context* OpenContext() {
  char error[512];
  zv_context* context = zv_context_open(kData.c_str(), error, sizeof error);
  if (context == nullptr) {
    std::fprintf(stderr, "zv_context_open: %s\n", error);
    std::exit(1);
  }
  return context;
}

void BM_ContextOpenWholeCatalogue(benchmark::State& state) {
  for (auto _ : state) {
    zv_context* context = OpenContext();
    benchmark::DoNotOptimize(context);
    zv_context_close(context);
  }
  zv_context* context = OpenContext();
  state.counters["rows"] = static_cast<double>(zv_catalogue_count(context));
  zv_context_close(context);
  state.counters["catalogue_MB"] =
      static_cast<double>(std::filesystem::file_size(kData + "/zones.csv")) / 1e6;
}
BENCHMARK(BM_ContextOpenWholeCatalogue)->Unit(benchmark::kMillisecond);

// Opens and closes the zone `name` with the exact method.
void ZoneOpen(benchmark::State& state, const char* name) {
  static zv_context* context = OpenContext();
  zv_zone_options options;
  zv_zone_options_init(&options);
  options.method = ZV_METHOD_EXACT;
  for (auto _ : state) {
    char error[256];
    zv_zone* zone = zv_zone_open(context, name, &options, error, sizeof error);
    if (zone == nullptr) {
      state.SkipWithError(error);
      return;
    }
    benchmark::DoNotOptimize(zone);
    zv_zone_close(zone);
  }
}
BENCHMARK_CAPTURE(ZoneOpen, epsg_row_tmerc, "epsg:6423")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ZoneOpen, epsg_row_last, "epsg:32766")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ZoneOpen, epsg_row_aea, "epsg:5070")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ZoneOpen, epsg_row_omerc, "epsg:3375")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ZoneOpen, list_zone_by_epsg, "epsg:26945")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ZoneOpen, list_zone_by_key, "spcs83:0405")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ZoneOpen, list_zone_by_code, "405")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
