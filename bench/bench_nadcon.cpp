// Speed of the datum shift on the published CONUS grid: the forward shift
// through the export (values read from the mapped grid pair), the same
// forward step with a seek and a read per grid row, the inverse, and both
// through the engine's in-memory grid set (NadconShift); beside
// them PROJ's hgridshift on the same grid in its two formats (GeoTIFF,
// whose decoded tiles PROJ caches, and CTable2, read value by value).
// "nadcon" takes the points in random order, "nadcon-swept" the same points
// sorted into a sweep, where PROJ's tile cache serves most of them.
//
// One iteration shifts one point of a fixed pseudo-random set;
// scripts/bench-table.sh runs this program with repetitions and reports
// medians.
//
// The batch API of the engine (zv.h), N points per call (N = 1000, 10000,
// the first N points of the same sequence; items per second reported):
//   nadcon/DIRECTION/batch/N          zv_shift on the N points (a status
//                                     array), grids of the data directory
//   nadcon/DIRECTION/zonvert-loop/N   Nadcon27To83 or Nadcon83To27 in a loop
//                                     over the same N points
//   nadcon/DIRECTION/proj-generic/N   proj_trans_generic with PROJ's
//                                     hgridshift on conus.tif, the same
//                                     points (copied into its arrays and
//                                     turned into radians inside the timing)
//   nadcon-swept/...                  the same N points sorted into a sweep
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "legacy/nadcon_exports.h"
#include "nadcon/nadcon.h"
#include "nadcon_reference.h"
#include "zonvert.h"
#include "zv.h"

#if defined(ZONVERT_HAVE_PROJ)
#include <proj.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kPointCount = 4096;  // a power of two: the index wraps by mask
// Points made: the per-point benchmarks cycle through the first
// kPointCount, a batch takes the first N (the same sequence continued).
constexpr int kPointStock = 16384;
constexpr int kBatchSizes[] = {1000, 10000};
constexpr double kArcSecondsToDegrees = 0.0002777777777777778;  // 1/3600, multiplied in

struct Point {
  double lon;  // degrees, positive east
  double lat;  // degrees
};

// A root folder whose template/ links to the published grids.
class GridRoot : public zonvert::bench::TempRoot {
 public:
  GridRoot() {
    for (const char* name : {"conus", "hawaii", "prvi", "stlrnc", "stgeorge", "stpaul", "alaska"}) {
      for (const char* extension : {".las", ".los"}) {
        const std::string file = std::string(name) + extension;
        LinkIntoTemplate(std::filesystem::path(ZONVERT_NADCON_GRIDS) / file, file);
      }
    }
  }
};

// Points spread over the inside of CONUS (a fixed linear congruential
// sequence, so every run shifts the same points).
const std::vector<Point>& ConusPoints() {
  static const std::vector<Point> points = [] {
    std::vector<Point> result;
    zonvert::bench::Uniform uniform;
    for (int i = 0; i < kPointStock; ++i) {
      const double lon = -130.9 + 67.8 * uniform();
      const double lat = 20.1 + 29.8 * uniform();
      result.push_back({lon, lat});
    }
    return result;
  }();
  return points;
}

// Sorts points into a sweep: bands of one degree of latitude from south to
// north, each from west to east, so that successive points lie close
// together (the case a grid cache serves best).
void SortIntoSweep(std::vector<Point>* points) {
  std::sort(points->begin(), points->end(), [](const Point& a, const Point& b) {
    const double bandA = std::floor(a.lat), bandB = std::floor(b.lat);
    return bandA != bandB ? bandA < bandB : a.lon < b.lon;
  });
}

// The points of the per-point benchmarks in the order of a sweep.
const std::vector<Point>& SweptConusPoints() {
  static const std::vector<Point> points = [] {
    std::vector<Point> result(ConusPoints().begin(), ConusPoints().begin() + kPointCount);
    SortIntoSweep(&result);
    return result;
  }();
  return points;
}

// Loads every header and opens the CONUS pair before the timing starts.
void PrepareLibrary() {
  static GridRoot root;
  SetPath(root.path().c_str());
  double lon = 0.0, lat = 0.0;
  int32_t status = -1;
  Nadcon27To83(-117.0, 34.0, &lon, &lat, &status);
  if (status != 0) {
    std::fprintf(stderr, "grids not available under %s\n", ZONVERT_NADCON_GRIDS);
    std::exit(1);
  }
}

// Shifts the CONUS points one after the other through one of the two
// exports, with the grid pair mapped.
using ShiftExport = void (*)(double, double, double*, double*, int32_t*);
void RunShift(benchmark::State& state, ShiftExport shift, bool swept = false) {
  PrepareLibrary();
  const std::vector<Point>& points = swept ? SweptConusPoints() : ConusPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPointCount - 1)];
    double lon = 0.0, lat = 0.0;
    int32_t status = 0;
    shift(p.lon, p.lat, &lon, &lat, &status);
    benchmark::DoNotOptimize(lon);
    benchmark::DoNotOptimize(lat);
    benchmark::DoNotOptimize(status);
  }
}

void BM_Forward_MappedGrid(benchmark::State& state) { RunShift(state, &Nadcon27To83); }

// The same forward step, with the values read by a seek and a read per
// grid row from the two files opened with stdio.
void BM_Forward_SeekAndRead(benchmark::State& state) {
  PrepareLibrary();
  const std::string base = std::string(ZONVERT_NADCON_GRIDS) + "/conus";
  std::FILE* las = std::fopen((base + ".las").c_str(), "rb");
  std::FILE* los = std::fopen((base + ".los").c_str(), "rb");
  if (las == nullptr || los == nullptr) {
    state.SkipWithError("cannot open the CONUS grids");
    return;
  }
  const std::vector<Point>& points = ConusPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPointCount - 1)];
    double lon = 0.0, lat = 0.0;
    zonvert::NadconCell cell{};
    double latShift = 0.0, lonShift = 0.0;
    if (zonvert::NadconLocate(zonvert::gNadconState.table, p.lon, p.lat, &cell) &&
        zonvert::NadconInterpolateBySeek(las, cell.columnCount, cell.row, cell.col, cell.rowF,
                                         cell.colF, &latShift) &&
        zonvert::NadconInterpolateBySeek(los, cell.columnCount, cell.row, cell.col, cell.rowF,
                                         cell.colF, &lonShift)) {
      lat = p.lat + latShift * kArcSecondsToDegrees;
      lon = p.lon - lonShift * kArcSecondsToDegrees;
    }
    benchmark::DoNotOptimize(lon);
    benchmark::DoNotOptimize(lat);
  }
  std::fclose(las);
  std::fclose(los);
}

void BM_Inverse_MappedGrid(benchmark::State& state) { RunShift(state, &Nadcon83To27); }

// The same shifts through the in-memory grid set of the engine
// (NadconShift on a const NadconGrids, no module-wide state).
void RunEngineShift(benchmark::State& state, bool toNad83) {
  static const zonvert::NadconGrids grids =
      zonvert::LoadNadconGrids(std::string(ZONVERT_NADCON_GRIDS) + "/", nullptr);
  if (grids.table[0].columnCount == 0) {
    state.SkipWithError("cannot load the CONUS grids");
    return;
  }
  const std::vector<Point>& points = ConusPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPointCount - 1)];
    const zonvert::NadconStep step = zonvert::NadconShift(grids, toNad83, p.lon, p.lat);
    benchmark::DoNotOptimize(step);
  }
}
void BM_Forward_Engine(benchmark::State& state) { RunEngineShift(state, true); }
void BM_Inverse_Engine(benchmark::State& state) { RunEngineShift(state, false); }
void BM_Forward_MappedGridSwept(benchmark::State& state) { RunShift(state, &Nadcon27To83, true); }
void BM_Inverse_MappedGridSwept(benchmark::State& state) { RunShift(state, &Nadcon83To27, true); }

#if defined(ZONVERT_HAVE_PROJ)
// PROJ's grid folders: the one $ZONVERT_PEER_GRIDS names (conus.tif, PROJ's
// GeoTIFF form of the grid; no default), then the build tree's CTable2 grid
// made from the shipped conus.las/.los.
void SetPeerGridPaths(PJ_CONTEXT* context) {
  const char* peer = std::getenv("ZONVERT_PEER_GRIDS");
  const char* paths[] = {peer != nullptr && *peer != '\0' ? peer : ZONVERT_BENCH_GRIDS,
                         ZONVERT_BENCH_GRIDS};
  proj_context_set_search_paths(context, 2, paths);
}

constexpr char kNoGridMessage[] =
    "PROJ cannot open the grid (conus.tif: set ZONVERT_PEER_GRIDS to a folder holding it)";

// PROJ's hgridshift on the CONUS grid file `grid` (in the peer-grid
// folders), forward or inverse; coordinates in radians.
void RunProjShift(benchmark::State& state, const char* grid, PJ_DIRECTION direction, bool swept = false) {
  PJ_CONTEXT* context = proj_context_create();
  SetPeerGridPaths(context);
  const std::string definition = std::string("+proj=hgridshift +grids=") + grid;
  PJ* shift = proj_create(context, definition.c_str());
  if (shift == nullptr) {
    state.SkipWithError(kNoGridMessage);
    proj_context_destroy(context);
    return;
  }
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const std::vector<Point>& points = swept ? SweptConusPoints() : ConusPoints();
  std::size_t i = 0;
  for (auto _ : state) {
    const Point& p = points[i++ & (kPointCount - 1)];
    const PJ_COORD c = proj_trans(shift, direction, proj_coord(p.lon * kRad, p.lat * kRad, 0.0, 0.0));
    benchmark::DoNotOptimize(c.v[0]);
    benchmark::DoNotOptimize(c.v[1]);
  }
  proj_destroy(shift);
  proj_context_destroy(context);
}

void BM_Forward_ProjGeoTiff(benchmark::State& state) { RunProjShift(state, "conus.tif", PJ_FWD); }
void BM_Inverse_ProjGeoTiff(benchmark::State& state) { RunProjShift(state, "conus.tif", PJ_INV); }
void BM_Forward_ProjGeoTiffSwept(benchmark::State& state) { RunProjShift(state, "conus.tif", PJ_FWD, true); }
void BM_Inverse_ProjGeoTiffSwept(benchmark::State& state) { RunProjShift(state, "conus.tif", PJ_INV, true); }
void BM_Forward_ProjCtable2(benchmark::State& state) { RunProjShift(state, "conus", PJ_FWD); }
void BM_Inverse_ProjCtable2(benchmark::State& state) { RunProjShift(state, "conus", PJ_INV); }
#endif

// ---------------------------------------------------------------- batches

// The engine's context, opened once on the data directory: $ZONVERT_DATA
// when set, else the build tree's template/.  nullptr (and a message) when
// the CONUS grids are not there.
const zv_context* EngineContext() {
  static const zv_context* const context = []() -> const zv_context* {
    const char* env = std::getenv("ZONVERT_DATA");
    const char* dir = env != nullptr && *env != '\0' ? nullptr : ZONVERT_ENGINE_DATA;
    char error[512];
    zv_context* opened = zv_context_open(dir, error, sizeof error);
    if (opened == nullptr) {
      std::fprintf(stderr, "zv_context_open: %s\n", error);
      return nullptr;
    }
    double lat = 34.0, lon = -117.0;
    if (zv_shift(opened, ZV_NAD27_TO_NAD83, 1, &lat, &lon, &lat, &lon, nullptr) != 1) {
      std::fprintf(stderr, "no CONUS grids in %s:\n%s", zv_context_data_dir(opened),
                   zv_context_report(opened));
      zv_context_close(opened);
      return nullptr;
    }
    return opened;
  }();
  return context;
}

// The first n CONUS points as columns, in their order or sorted into a
// sweep, with room for the results.
struct Batch {
  std::vector<double> lat, lon;
  std::vector<double> outLat, outLon;
  std::vector<int> status;
};

Batch BatchOf(std::size_t n, bool swept) {
  std::vector<Point> points(ConusPoints().begin(), ConusPoints().begin() + static_cast<std::ptrdiff_t>(n));
  if (swept) SortIntoSweep(&points);
  Batch b;
  for (const Point& p : points) {
    b.lat.push_back(p.lat);
    b.lon.push_back(p.lon);
  }
  b.outLat.assign(n, 0.0);
  b.outLon.assign(n, 0.0);
  b.status.assign(n, -1);
  return b;
}

ShiftExport ExportOf(bool toNad83) { return toNad83 ? &Nadcon27To83 : &Nadcon83To27; }

void RunBatchShift(benchmark::State& state, bool toNad83, bool swept) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const zv_context* context = EngineContext();
  if (context == nullptr) {
    state.SkipWithError("the engine has no CONUS grids");
    return;
  }
  PrepareLibrary();
  Batch b = BatchOf(n, swept);
  const int direction = toNad83 ? ZV_NAD27_TO_NAD83 : ZV_NAD83_TO_NAD27;
  if (zv_shift(context, direction, n, b.lat.data(), b.lon.data(), b.outLat.data(), b.outLon.data(),
               b.status.data()) != n) {
    state.SkipWithError("zv_shift refused points");
    return;
  }
  // Points whose results are not the export's, bit for bit (a counter).
  std::size_t unequal = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double lon = 0.0, lat = 0.0;
    int32_t status = -1;
    ExportOf(toNad83)(b.lon[i], b.lat[i], &lon, &lat, &status);
    unequal += status != 0 || lon != b.outLon[i] || lat != b.outLat[i];
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(zv_shift(context, direction, n, b.lat.data(), b.lon.data(),
                                      b.outLat.data(), b.outLon.data(), b.status.data()));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
  state.counters["unequal"] = static_cast<double>(unequal);
}

// The export called once per point over the same columns.
void RunLoopShift(benchmark::State& state, bool toNad83, bool swept) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  PrepareLibrary();
  Batch b = BatchOf(n, swept);
  std::vector<int32_t> status(n, -1);
  const ShiftExport shift = ExportOf(toNad83);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) shift(b.lon[i], b.lat[i], &b.outLon[i], &b.outLat[i], &status[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_Forward_Batch(benchmark::State& state) { RunBatchShift(state, true, false); }
void BM_Inverse_Batch(benchmark::State& state) { RunBatchShift(state, false, false); }
void BM_Forward_Loop(benchmark::State& state) { RunLoopShift(state, true, false); }
void BM_Inverse_Loop(benchmark::State& state) { RunLoopShift(state, false, false); }
void BM_Forward_BatchSwept(benchmark::State& state) { RunBatchShift(state, true, true); }
void BM_Inverse_BatchSwept(benchmark::State& state) { RunBatchShift(state, false, true); }
void BM_Forward_LoopSwept(benchmark::State& state) { RunLoopShift(state, true, true); }
void BM_Inverse_LoopSwept(benchmark::State& state) { RunLoopShift(state, false, true); }

#if defined(ZONVERT_HAVE_PROJ)
// PROJ's hgridshift on conus.tif through proj_trans_generic: each call's
// points copied into its arrays in radians (longitude first), then one call.
void RunProjGenericShift(benchmark::State& state, PJ_DIRECTION direction, bool swept) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  PJ_CONTEXT* context = proj_context_create();
  SetPeerGridPaths(context);
  PJ* shift = proj_create(context, "+proj=hgridshift +grids=conus.tif");
  if (shift == nullptr) {
    state.SkipWithError(kNoGridMessage);
    proj_context_destroy(context);
    return;
  }
  constexpr double kRad = 3.14159265358979323846 / 180.0;
  const Batch b = BatchOf(n, swept);
  std::vector<double> lon(n), lat(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      lon[i] = b.lon[i] * kRad;
      lat[i] = b.lat[i] * kRad;
    }
    benchmark::DoNotOptimize(proj_trans_generic(shift, direction, lon.data(), sizeof(double), n,
                                                lat.data(), sizeof(double), n, nullptr, 0, 0,
                                                nullptr, 0, 0));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
  proj_destroy(shift);
  proj_context_destroy(context);
}

void BM_Forward_ProjGeneric(benchmark::State& state) { RunProjGenericShift(state, PJ_FWD, false); }
void BM_Inverse_ProjGeneric(benchmark::State& state) { RunProjGenericShift(state, PJ_INV, false); }
void BM_Forward_ProjGenericSwept(benchmark::State& state) { RunProjGenericShift(state, PJ_FWD, true); }
void BM_Inverse_ProjGenericSwept(benchmark::State& state) { RunProjGenericShift(state, PJ_INV, true); }
#endif

BENCHMARK(BM_Forward_MappedGrid)->Name("nadcon/forward/zonvert");
BENCHMARK(BM_Forward_SeekAndRead)->Name("nadcon/forward/seek-and-read");
BENCHMARK(BM_Inverse_MappedGrid)->Name("nadcon/inverse/zonvert");
BENCHMARK(BM_Forward_Engine)->Name("nadcon/forward/engine");
BENCHMARK(BM_Inverse_Engine)->Name("nadcon/inverse/engine");
BENCHMARK(BM_Forward_MappedGridSwept)->Name("nadcon-swept/forward/zonvert");
BENCHMARK(BM_Inverse_MappedGridSwept)->Name("nadcon-swept/inverse/zonvert");
#if defined(ZONVERT_HAVE_PROJ)
BENCHMARK(BM_Forward_ProjGeoTiff)->Name("nadcon/forward/proj");
BENCHMARK(BM_Inverse_ProjGeoTiff)->Name("nadcon/inverse/proj");
BENCHMARK(BM_Forward_ProjGeoTiffSwept)->Name("nadcon-swept/forward/proj");
BENCHMARK(BM_Inverse_ProjGeoTiffSwept)->Name("nadcon-swept/inverse/proj");
BENCHMARK(BM_Forward_ProjCtable2)->Name("nadcon/forward/proj-ctable2");
BENCHMARK(BM_Inverse_ProjCtable2)->Name("nadcon/inverse/proj-ctable2");
#endif
// The batch cases, N points per call.
void Sizes(benchmark::internal::Benchmark* b) {
  for (int size : kBatchSizes) b->Arg(size);
}
BENCHMARK(BM_Forward_Batch)->Name("nadcon/forward/batch")->Apply(Sizes);
BENCHMARK(BM_Forward_Loop)->Name("nadcon/forward/zonvert-loop")->Apply(Sizes);
BENCHMARK(BM_Inverse_Batch)->Name("nadcon/inverse/batch")->Apply(Sizes);
BENCHMARK(BM_Inverse_Loop)->Name("nadcon/inverse/zonvert-loop")->Apply(Sizes);
BENCHMARK(BM_Forward_BatchSwept)->Name("nadcon-swept/forward/batch")->Apply(Sizes);
BENCHMARK(BM_Forward_LoopSwept)->Name("nadcon-swept/forward/zonvert-loop")->Apply(Sizes);
BENCHMARK(BM_Inverse_BatchSwept)->Name("nadcon-swept/inverse/batch")->Apply(Sizes);
BENCHMARK(BM_Inverse_LoopSwept)->Name("nadcon-swept/inverse/zonvert-loop")->Apply(Sizes);
#if defined(ZONVERT_HAVE_PROJ)
BENCHMARK(BM_Forward_ProjGeneric)->Name("nadcon/forward/proj-generic")->Apply(Sizes);
BENCHMARK(BM_Inverse_ProjGeneric)->Name("nadcon/inverse/proj-generic")->Apply(Sizes);
BENCHMARK(BM_Forward_ProjGenericSwept)->Name("nadcon-swept/forward/proj-generic")->Apply(Sizes);
BENCHMARK(BM_Inverse_ProjGenericSwept)->Name("nadcon-swept/inverse/proj-generic")->Apply(Sizes);
#endif

}  // namespace

BENCHMARK_MAIN();
