// Speed of the horizontal grid shifts of src/datum (HorizontalGrid) per
// point, forward and inverse, beside PROJ's hgridshift on the same file:
//   grids/ntv2/DIRECTION/zonvert|proj      an NTv2 grid: $ZONVERT_NTV2_GRID,
//                                          else /usr/share/proj/BETA2007.gsb
//                                          (Debian proj-data)
//   grids/geotiff/DIRECTION/zonvert|proj   a GeoTIFF grid: $ZONVERT_GEOTIFF_GRID,
//                                          else conus.tif in the folder
//                                          $ZONVERT_PEER_GRIDS names; skipped
//                                          when neither is set
//   grids/nadcon/DIRECTION/zonvert         the shipped conus.las/.los through
//                                          HorizontalGrid (the engine's code)
//   grids/FORMAT/DIRECTION/zonvert-batch  the same grids through ForwardN /
//                                          InverseN (the batch kernels of
//                                          datum/grid_batch.h, the
//                                          instruction set this processor
//                                          runs best): all the points per
//                                          iteration, the time per point in
//                                          the counter per_point
//   grids/geoid/height/zonvert|proj        a vertical grid (VerticalGrid::
//                                          Height, PROJ's vgridshift):
//                                          $ZONVERT_GEOID_GRID, else
//                                          /usr/share/proj/egm96_15.gtx
//   grids/geoid/height/zonvert-batch       the same through HeightN, the
//                                          time per point in per_point (the
//                                          figure to hold against the
//                                          horizontal grids' batch rows)
//   grids/geoid/local/zonvert[-batch]      the same grid at the points of
//                                          the NTv2 rows (over that grid's
//                                          extent: a batch of one region,
//                                          as a survey's points are)
// Points: a fixed pseudo-random set over the inner 96% of the grid's
// extent, in random order; one iteration of the other rows shifts one
// point.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "datum/grid.h"
#include "datum/vertical_grid.h"

#if defined(ZONVERT_HAVE_PROJ)
#include <proj.h>
#endif

namespace {

using zonvert::datum::Extent;
using zonvert::datum::HorizontalGrid;
using zonvert::datum::VerticalGrid;

constexpr int kPointCount = 4096;  // a power of two: the index wraps by mask
constexpr double kInner = 0.96;    // share of the extent the points cover, each way

// Longitude first, latitude second, the order HorizontalGrid's calls take.
struct Point {
  double lon;
  double lat;
};

// getenv's null becomes an empty string, so an unset variable and an empty one both fall through
// to the defaults.
std::string NonEmpty(const char* value) { return value != nullptr ? value : ""; }

// Only the geotiff format can return an empty path, when neither variable is set. Any format name
// other than ntv2 or geotiff falls to conus.las in ZONVERT_NADCON_GRIDS.
std::string GridPath(const std::string& format) {
  if (format == "ntv2") {
    const std::string set = NonEmpty(std::getenv("ZONVERT_NTV2_GRID"));
    return set.empty() ? "/usr/share/proj/BETA2007.gsb" : set;
  }
  if (format == "geotiff") {
    const std::string set = NonEmpty(std::getenv("ZONVERT_GEOTIFF_GRID"));
    if (!set.empty()) return set;
    const std::string peer = NonEmpty(std::getenv("ZONVERT_PEER_GRIDS"));
    return peer.empty() ? std::string() : peer + "/conus.tif";
  }
  return std::string(ZONVERT_NADCON_GRIDS) + "/conus.las";
}

std::vector<Point> PointsOver(const Extent& b) {
  std::vector<Point> points;
  zonvert::bench::Uniform uniform;
  // An extent whose east edge is not greater than its west edge is taken as crossing 180°: west
  // 170 and east −170 give a width of −170 + 360 − 170 = 20.
  const double width = b.east > b.west ? b.east - b.west : b.east + 360.0 - b.west;
  const double height = b.north - b.south;
  for (int i = 0; i < kPointCount; ++i) {
    // Each coordinate starts (1 − 0.96) / 2 = 2% inside the edge and spans 96% of it: for west 5
    // and width 10, longitudes fall in 5.2 to 14.8.
    double lon = b.west + width * ((1.0 - kInner) / 2 + kInner * uniform());
    // Longitudes past 180 from a crossing extent are brought back, so 185 becomes −175.
    if (lon > 180.0) lon -= 360.0;
    points.push_back({lon, b.south + height * ((1.0 - kInner) / 2 + kInner * uniform())});
  }
  return points;
}

void RunZonvert(benchmark::State& state, const std::string& format, bool forward) {
  const std::string path = GridPath(format);
  // This preset message is what the skip reports when GridPath returns empty. When Open is tried,
  // the row reports whatever why holds after it.
  std::string why = "no grid given (see the top of bench_grids.cpp)";
  const auto grid = path.empty() ? nullptr : HorizontalGrid::Open(path, &why);
  if (grid == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  // The same points serve as input in both directions; the inverse takes them as already shifted
  // coordinates.
  const std::vector<Point> points = PointsOver(grid->Bounds());
  std::size_t i = 0;
  for (auto _ : state) {
    // i++ masked by 4095 walks the points in order and wraps from 4095 back to 0.
    const Point& p = points[i++ & (kPointCount - 1)];
    double lon = 0.0, lat = 0.0;
    // status, lon and lat all pass through DoNotOptimize, so the call cannot be removed as having
    // no use.
    const auto status = forward ? grid->Forward(p.lon, p.lat, &lon, &lat)
                                : grid->Inverse(p.lon, p.lat, &lon, &lat);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(lon);
    benchmark::DoNotOptimize(lat);
  }
}

void RunZonvertBatch(benchmark::State& state, const std::string& format, bool forward) {
  const std::string path = GridPath(format);
  std::string why = "no grid given (see the top of bench_grids.cpp)";
  const auto grid = path.empty() ? nullptr : HorizontalGrid::Open(path, &why);
  if (grid == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::vector<Point> points = PointsOver(grid->Bounds());
  // Copies the points into two plain arrays, the layout ForwardN and InverseN read.
  std::vector<double> lon, lat;
  for (const Point& p : points) {
    lon.push_back(p.lon);
    lat.push_back(p.lat);
  }
  std::vector<double> outLon(kPointCount), outLat(kPointCount);
  std::vector<zonvert::datum::StepStatus> status(kPointCount);
  for (auto _ : state) {
    if (forward) {
      grid->ForwardN(kPointCount, lon.data(), lat.data(), outLon.data(), outLat.data(), status.data());
    } else {
      grid->InverseN(kPointCount, lon.data(), lat.data(), outLon.data(), outLat.data(), status.data());
    }
    benchmark::ClobberMemory();
  }
  // kIsRate divides iterations × 4096 by the elapsed time, and kInvert turns that rate into
  // seconds per point. For example, 100 iterations in 0.4096 s give 1e6 points per second, shown
  // as 1 µs.
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPointCount,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::string GeoidPath() {
  const std::string set = NonEmpty(std::getenv("ZONVERT_GEOID_GRID"));
  return set.empty() ? "/usr/share/proj/egm96_15.gtx" : set;
}

// Samples the geoid over its own extent or, when local is set, over the NTv2 grid's extent, so
// scattered and clustered lookups can be compared. A missing geoid or NTv2 grid skips the row.
void RunGeoid(benchmark::State& state, bool batch, bool local) {
  std::string why;
  const auto grid = VerticalGrid::Open(GeoidPath(), &why);
  if (grid == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  // why is reused, so a failure here reports the reason from the NTv2 open.
  const auto region = local ? HorizontalGrid::Open(GridPath("ntv2"), &why) : nullptr;
  if (local && region == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  const std::vector<Point> points = PointsOver(local ? region->Bounds() : grid->Bounds());
  // The per-point path returns early; everything after it serves only the batch rows.
  if (!batch) {
    std::size_t i = 0;
    for (auto _ : state) {
      const Point& p = points[i++ & (kPointCount - 1)];
      double n = 0.0;
      const auto status = grid->Height(p.lon, p.lat, &n);
      benchmark::DoNotOptimize(status);
      benchmark::DoNotOptimize(n);
    }
    return;
  }
  std::vector<double> lon, lat;
  for (const Point& p : points) {
    lon.push_back(p.lon);
    lat.push_back(p.lat);
  }
  std::vector<double> n(kPointCount);
  std::vector<zonvert::datum::StepStatus> status(kPointCount);
  for (auto _ : state) {
    // Each iteration, HeightN writes one height into n and one code into status per point.
    grid->HeightN(kPointCount, lon.data(), lat.data(), n.data(), status.data());
    benchmark::ClobberMemory();
  }
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kPointCount,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#if defined(ZONVERT_HAVE_PROJ)
// The VerticalGrid is opened only to take its extent and to skip the row when the file cannot be
// read, so PROJ samples the same points as the zonvert rows.
void RunGeoidProj(benchmark::State& state) {
  std::string why;
  const std::string path = GeoidPath();
  const auto grid = VerticalGrid::Open(path, &why);
  if (grid == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  PJ_CONTEXT* context = proj_context_create();
  // The same path goes into +grids=, so PROJ reads the very file the zonvert rows read.
  PJ* shift = proj_create(context, ("+proj=vgridshift +multiplier=1 +grids=" + path).c_str());
  if (shift == nullptr) {
    state.SkipWithError("PROJ cannot open the grid");
    proj_context_destroy(context);
    return;
  }
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const std::vector<Point> points = PointsOver(grid->Bounds());
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPointCount - 1)];
    // The angles are converted to radians for proj_coord, and the shifted height comes back in the
    // third component, v[2].
    const PJ_COORD c = proj_trans(shift, PJ_FWD, proj_coord(p.lon * kRad, p.lat * kRad, 0.0, 0.0));
    benchmark::DoNotOptimize(c.v[2]);
  }
  proj_destroy(shift);
  proj_context_destroy(context);
}
#endif

#if defined(ZONVERT_HAVE_PROJ)
// As with the geoid row, the HorizontalGrid is opened only for its extent and to skip when the
// file is absent, so PROJ shifts the same points as the zonvert rows.
void RunProj(benchmark::State& state, const std::string& format, bool forward) {
  const std::string path = GridPath(format);
  std::string why = "no grid given (see the top of bench_grids.cpp)";
  const auto grid = path.empty() ? nullptr : HorizontalGrid::Open(path, &why);
  if (grid == nullptr) {
    state.SkipWithError(why.c_str());
    return;
  }
  PJ_CONTEXT* context = proj_context_create();
  PJ* shift = proj_create(context, ("+proj=hgridshift +grids=" + path).c_str());
  if (shift == nullptr) {
    state.SkipWithError("PROJ cannot open the grid");
    proj_context_destroy(context);
    return;
  }
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const std::vector<Point> points = PointsOver(grid->Bounds());
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPointCount - 1)];
    // The direction flag chooses PJ_FWD or PJ_INV, and both output components go through
    // DoNotOptimize.
    const PJ_COORD c = proj_trans(shift, forward ? PJ_FWD : PJ_INV,
                                  proj_coord(p.lon * kRad, p.lat * kRad, 0.0, 0.0));
    benchmark::DoNotOptimize(c.v[0]);
    benchmark::DoNotOptimize(c.v[1]);
  }
  proj_destroy(shift);
  proj_context_destroy(context);
}
#endif

// Registers each format in both directions as a per-point row and a batch row, plus a PROJ row for
// every format but NADCON. Rows whose grid is missing are still registered and skip when run.
void Register() {
  for (const char* format : {"ntv2", "geotiff", "nadcon"}) {
    for (const bool forward : {true, false}) {
      const std::string name = std::string("grids/") + format + (forward ? "/forward" : "/inverse");
      // format points at a string literal with static storage, so the pointer captured by value
      // stays valid when the row runs later.
      benchmark::RegisterBenchmark((name + "/zonvert").c_str(), [format, forward](benchmark::State& s) {
        RunZonvert(s, format, forward);
      });
      benchmark::RegisterBenchmark((name + "/zonvert-batch").c_str(),
                                   [format, forward](benchmark::State& s) {
                                     RunZonvertBatch(s, format, forward);
                                   });
#if defined(ZONVERT_HAVE_PROJ)
      // NADCON gets no PROJ row; it runs only through HorizontalGrid.
      if (std::string(format) != "nadcon") {
        benchmark::RegisterBenchmark((name + "/proj").c_str(), [format, forward](benchmark::State& s) {
          RunProj(s, format, forward);
        });
      }
#endif
    }
  }
  // local false comes first, giving grids/geoid/height, then grids/geoid/local, each as a zonvert
  // and a zonvert-batch row.
  for (const bool local : {false, true}) {
    const std::string name = local ? "grids/geoid/local" : "grids/geoid/height";
    benchmark::RegisterBenchmark((name + "/zonvert").c_str(),
                                 [local](benchmark::State& s) { RunGeoid(s, false, local); });
    benchmark::RegisterBenchmark((name + "/zonvert-batch").c_str(),
                                 [local](benchmark::State& s) { RunGeoid(s, true, local); });
  }
#if defined(ZONVERT_HAVE_PROJ)
  benchmark::RegisterBenchmark("grids/geoid/height/proj", [](benchmark::State& s) { RunGeoidProj(s); });
#endif
}

}  // namespace

int main(int argc, char** argv) {
  Register();
  benchmark::Initialize(&argc, argv);
  // Unrecognised command-line arguments end the program with status 1 before any row runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
