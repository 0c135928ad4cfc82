// Speed of the engine's factors, per point, through the C interface (zv.h),
// kPointCount points per call (items per second reported):
//   ZONE/to-grid            zv_to_grid alone
//   ZONE/to-geo             zv_to_geo alone
//   ZONE/factors            zv_factors alone
//   ZONE/to-grid+factors    zv_to_grid, then zv_factors at the same points
//                           (the two calls a host makes for both)
//   ZONE/to-grid-factors    zv_to_grid_factors: both in one call
//   ZONE/to-geo-factors     zv_to_geo_factors
// Zones: exact-method zones of five families and one legacy zone; points
// within a degree of each zone's centre.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "zv.h"

namespace {

constexpr size_t kPointCount = 4096;

// Opened once on first use and kept for the whole run. When ZONVERT_DATA is set and non-empty the
// directory passed is null, otherwise ZONVERT_ENGINE_DATA. A failure ends the program with the
// message written into error.
zv_context* Context() {
  static zv_context* context = [] {
    char error[512];
    const char* env = std::getenv("ZONVERT_DATA");
    const char* dir = env != nullptr && *env != '\0' ? nullptr : ZONVERT_ENGINE_DATA;
    zv_context* opened = zv_context_open(dir, error, sizeof error);
    if (opened == nullptr) {
      std::fprintf(stderr, "zv_context_open: %s\n", error);
      std::exit(1);
    }
    return opened;
  }();
  return context;
}

// One open zone and its buffers. lat and lon are the inputs, x and y their grid images, and a and
// b the outputs of each timed call. gamma, h and k receive the factors, and status holds one code
// per point.
struct Zone {
  zv_zone* zone = nullptr;
  std::vector<double> lat, lon, x, y, a, b, gamma, h, k;
  std::vector<int> status;
};

// The zone `name` and kPointCount points within a degree of (lat, lon).
Zone Open(const char* name, int method, double lat, double lon) {
  // Builds the zone, its points and its buffers. Any failure to open the zone ends the program
  // with the engine's message.
  Zone z;
  // zv_zone_options_init resets the options before the method is set, so every other field keeps
  // its default.
  zv_zone_options options;
  zv_zone_options_init(&options);
  options.method = method;
  char error[256];
  z.zone = zv_zone_open(Context(), name, &options, error, sizeof error);
  if (z.zone == nullptr) {
    std::fprintf(stderr, "zv_zone_open %s: %s\n", name, error);
    std::exit(1);
  }
  zonvert::bench::Uniform u;
  // Each point lies within ±1° of the centre, lat − 1 + 2u: for tmerc at (45, 15) that gives
  // latitudes 44 to 46 and longitudes 14 to 16.
  for (size_t i = 0; i < kPointCount; ++i) {
    z.lat.push_back(lat - 1.0 + 2.0 * u());
    z.lon.push_back(lon - 1.0 + 2.0 * u());
  }
  for (auto* v : {&z.x, &z.y, &z.a, &z.b, &z.gamma, &z.h, &z.k}) v->resize(kPointCount);
  z.status.resize(kPointCount);
  // Converting once here makes x and y the grid images of the same points, so the to-geo rows
  // invert coordinates produced by this zone.
  zv_to_grid(z.zone, kPointCount, z.lat.data(), z.lon.data(), z.x.data(), z.y.data(),
             z.status.data());
  return z;
}

enum class What { kToGrid, kToGeo, kFactors, kToGridThenFactors, kToGridFactors, kToGeoFactors };

// Every case writes into a, b, gamma, h and k, never into lat, lon, x or y, so the inputs stay the
// same from one iteration to the next.
void Run(benchmark::State& state, Zone* z, What what) {
  for (auto _ : state) {
    switch (what) {
      case What::kToGrid:
        zv_to_grid(z->zone, kPointCount, z->lat.data(), z->lon.data(), z->a.data(), z->b.data(),
                   z->status.data());
        break;
      case What::kToGeo:
        zv_to_geo(z->zone, kPointCount, z->x.data(), z->y.data(), z->a.data(), z->b.data(),
                  z->status.data());
        break;
      case What::kFactors:
        zv_factors(z->zone, kPointCount, z->lat.data(), z->lon.data(), z->gamma.data(),
                   z->h.data(), z->k.data(), z->status.data());
        break;
      // Both calls write status, so after this case it holds the codes of zv_factors.
      case What::kToGridThenFactors:
        zv_to_grid(z->zone, kPointCount, z->lat.data(), z->lon.data(), z->a.data(), z->b.data(),
                   z->status.data());
        zv_factors(z->zone, kPointCount, z->lat.data(), z->lon.data(), z->gamma.data(),
                   z->h.data(), z->k.data(), z->status.data());
        break;
      case What::kToGridFactors:
        zv_to_grid_factors(z->zone, kPointCount, z->lat.data(), z->lon.data(), z->a.data(),
                           z->b.data(), z->gamma.data(), z->h.data(), z->k.data(),
                           z->status.data());
        break;
      case What::kToGeoFactors:
        zv_to_geo_factors(z->zone, kPointCount, z->x.data(), z->y.data(), z->a.data(),
                          z->b.data(), z->gamma.data(), z->h.data(), z->k.data(),
                          z->status.data());
        break;
    }
    // ClobberMemory makes the stores into the output arrays count as observed, so they cannot be
    // dropped.
    benchmark::ClobberMemory();
  }
  // Items per second then come out as iterations × 4096 over the elapsed time, that is, points per
  // second.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kPointCount));
}

void Register(const std::string& label, const char* name, int method, double lat, double lon) {
  // The lambdas below keep only this raw pointer, so the zone must outlive every row registered
  // here.
  Zone* z = new Zone(Open(name, method, lat, lon));  // lives as long as the program
  const struct {
    const char* suffix;
    What what;
  } cases[] = {{"to-grid", What::kToGrid},
               {"to-geo", What::kToGeo},
               {"factors", What::kFactors},
               {"to-grid+factors", What::kToGridThenFactors},
               {"to-grid-factors", What::kToGridFactors},
               {"to-geo-factors", What::kToGeoFactors}};
  for (const auto& c : cases) {
    const What what = c.what;
    // Rows are named label/suffix, for example tmerc/to-grid-factors. z and what are captured by
    // value, so each row keeps its own case.
    benchmark::RegisterBenchmark((label + "/" + c.suffix).c_str(),
                                 [z, what](benchmark::State& s) { Run(s, z, what); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Each zone opens and draws its points here, before Initialize, so setup stays outside every
  // timing. The last zone runs the same UTM zone by the legacy method for comparison.
  Register("tmerc", "utm:grs80:33", ZV_METHOD_EXACT, 45.0, 15.0);
  Register("lcc", "spcs27:0405", ZV_METHOD_EXACT, 34.0, -118.0);
  Register("cass", "soldner-berlin", ZV_METHOD_EXACT, 52.4, 13.627);
  Register("aea", "epsg:3005", ZV_METHOD_EXACT, 54.0, -126.0);
  Register("omerc", "epsg:2056", ZV_METHOD_EXACT, 46.95, 7.44);
  Register("tmerc-legacy", "utm:grs80:33", ZV_METHOD_LEGACY, 45.0, 15.0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Context() returns the context already opened, which is closed only after every row has run.
  zv_context_close(Context());
  return 0;
}
