// Speed of a Helmert datum step in the geographic 2D domain: EPSG:1314,
// OSGB36 to WGS 84 (6), a position-vector transformation with seven
// parameters between the Airy 1830 and WGS 84 ellipsoids, over N points of
// Great Britain per call (N = 1000, 10000; items per second reported):
//   helmert/DIRECTION/zonvert-batch/N  HelmertStep::ForwardN or InverseN over
//                                      the N points (the batch kernel of the
//                                      best instruction set)
//   helmert/DIRECTION/zonvert-point/N  HelmertStep::Forward or Inverse in a
//                                      loop (the kernel with one point a call)
//   helmert/DIRECTION/zonvert-scalar/N ForwardScalar / InverseScalar in a
//                                      loop (the library's scalar functions)
//   helmert/DIRECTION/proj-generic/N   proj_trans_generic on PROJ's own
//                                      EPSG:1314 (longitude, latitude order,
//                                      degrees), the same points copied into
//                                      its arrays inside the timing
// The target is at most half of PROJ's time per point.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench_support.h"
#include "datum/helmert.h"

#if defined(ZONVERT_HAVE_PROJ)
#include <proj.h>
#endif

namespace {

using zonvert::datum::Ellipsoid;
using zonvert::datum::HelmertParameters;
using zonvert::datum::HelmertStep;
using zonvert::datum::StepStatus;

constexpr int kBatchSizes[] = {1000, 10000};

// EPSG:1314 as EPSG states it (metres, arc-seconds, ppm).
constexpr HelmertParameters kOsgb36ToWgs84{9606,  446.448, -125.157, 542.06, 0.15, 0.247,
                                           0.842, -20.489, 0,        0,      0};
constexpr Ellipsoid kAiry1830{6377563.396, 1 / 299.3249646};
constexpr Ellipsoid kWgs84{6378137.0, 1 / 298.257223563};

struct Batch {
  std::vector<double> lon, lat;
};

// N points of the area of use (-8.82..1.92 E, 49.79..60.94 N), the same
// every run.
Batch BatchOf(std::size_t n) {
  zonvert::bench::Uniform uniform;
  Batch b;
  b.lon.resize(n);
  b.lat.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    b.lon[i] = -8.82 + 10.74 * uniform();
    b.lat[i] = 49.79 + 11.15 * uniform();
  }
  return b;
}

enum class Path { kBatch, kPoint, kScalar };

void RunZonvert(benchmark::State& state, bool forward, Path path) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  const HelmertStep step(kOsgb36ToWgs84, kAiry1830, kWgs84);
  const Batch b = BatchOf(n);
  std::vector<double> outLon(n), outLat(n);
  std::vector<StepStatus> status(n);
  for (auto _ : state) {
    switch (path) {
      case Path::kBatch:
        if (forward) {
          step.ForwardN(n, b.lon.data(), b.lat.data(), outLon.data(), outLat.data(), status.data());
        } else {
          step.InverseN(n, b.lon.data(), b.lat.data(), outLon.data(), outLat.data(), status.data());
        }
        break;
      case Path::kPoint:
        for (std::size_t i = 0; i < n; ++i) {
          status[i] = forward ? step.Forward(b.lon[i], b.lat[i], &outLon[i], &outLat[i])
                              : step.Inverse(b.lon[i], b.lat[i], &outLon[i], &outLat[i]);
        }
        break;
      case Path::kScalar:
        for (std::size_t i = 0; i < n; ++i) {
          status[i] = forward ? step.ForwardScalar(b.lon[i], b.lat[i], &outLon[i], &outLat[i])
                              : step.InverseScalar(b.lon[i], b.lat[i], &outLon[i], &outLat[i]);
        }
        break;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}

void BM_Forward_Batch(benchmark::State& state) { RunZonvert(state, true, Path::kBatch); }
void BM_Inverse_Batch(benchmark::State& state) { RunZonvert(state, false, Path::kBatch); }
void BM_Forward_Point(benchmark::State& state) { RunZonvert(state, true, Path::kPoint); }
void BM_Inverse_Point(benchmark::State& state) { RunZonvert(state, false, Path::kPoint); }
void BM_Forward_Scalar(benchmark::State& state) { RunZonvert(state, true, Path::kScalar); }
void BM_Inverse_Scalar(benchmark::State& state) { RunZonvert(state, false, Path::kScalar); }

#if defined(ZONVERT_HAVE_PROJ)
void RunProjGeneric(benchmark::State& state, PJ_DIRECTION direction) {
  const std::size_t n = static_cast<std::size_t>(state.range(0));
  PJ_CONTEXT* context = proj_context_create();
  PJ* operation = proj_create_from_database(context, "EPSG", "1314", PJ_CATEGORY_COORDINATE_OPERATION,
                                            0, nullptr);
  PJ* normalised = operation != nullptr ? proj_normalize_for_visualization(context, operation) : nullptr;
  proj_destroy(operation);
  if (normalised == nullptr) {
    state.SkipWithError("PROJ's database has no EPSG:1314");
    proj_context_destroy(context);
    return;
  }
  const Batch b = BatchOf(n);
  std::vector<double> lon(n), lat(n);
  for (auto _ : state) {
    for (std::size_t i = 0; i < n; ++i) {
      lon[i] = b.lon[i];
      lat[i] = b.lat[i];
    }
    benchmark::DoNotOptimize(proj_trans_generic(normalised, direction, lon.data(), sizeof(double), n,
                                                lat.data(), sizeof(double), n, nullptr, 0, 0,
                                                nullptr, 0, 0));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
  proj_destroy(normalised);
  proj_context_destroy(context);
}

void BM_Forward_ProjGeneric(benchmark::State& state) { RunProjGeneric(state, PJ_FWD); }
void BM_Inverse_ProjGeneric(benchmark::State& state) { RunProjGeneric(state, PJ_INV); }
#endif

void Sizes(benchmark::internal::Benchmark* b) {
  for (int size : kBatchSizes) b->Arg(size);
}
BENCHMARK(BM_Forward_Batch)->Name("helmert/forward/zonvert-batch")->Apply(Sizes);
BENCHMARK(BM_Inverse_Batch)->Name("helmert/inverse/zonvert-batch")->Apply(Sizes);
BENCHMARK(BM_Forward_Point)->Name("helmert/forward/zonvert-point")->Apply(Sizes);
BENCHMARK(BM_Inverse_Point)->Name("helmert/inverse/zonvert-point")->Apply(Sizes);
BENCHMARK(BM_Forward_Scalar)->Name("helmert/forward/zonvert-scalar")->Apply(Sizes);
BENCHMARK(BM_Inverse_Scalar)->Name("helmert/inverse/zonvert-scalar")->Apply(Sizes);
#if defined(ZONVERT_HAVE_PROJ)
BENCHMARK(BM_Forward_ProjGeneric)->Name("helmert/forward/proj-generic")->Apply(Sizes);
BENCHMARK(BM_Inverse_ProjGeneric)->Name("helmert/inverse/proj-generic")->Apply(Sizes);
#endif

}  // namespace

BENCHMARK_MAIN();
