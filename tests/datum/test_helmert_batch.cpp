// The Helmert step over arrays (datum/helmert_batch.h) against the scalar
// step, for every Helmert record of the shipped registry, both ways, on
// every instruction set this processor runs: the same statuses, results
// within 1e-12 degrees, the same bits on every target, in any place of a
// batch and alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "datum/helmert.h"
#include "datum/registry.h"

namespace zonvert::datum {
namespace {

// Checks the array form of the Helmert step against its one-point scalar form. For every Helmert
// record of the shipped registry, it builds a HelmertStep from the record's parameters and the
// ellipsoids of its two CRSs. It then runs a lattice of points plus edge cases through ApplyN, in
// both directions, using the first kernel set that SupportedKernels returns. Each result must
// match ForwardScalar or InverseScalar in status and, within kToleranceDeg, in value, and must
// match Forward or Inverse bit for bit. Every kernel set then reruns the batch with one extra
// point in front, and must reproduce those bits.
constexpr double kToleranceDeg = 1e-12;
// Quiet NaN and infinity feed the bad-input points of PointsOf and the invalid parameter set of
// the second test.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Loads the registry under the source tree's template folder on the first call only, because the
// static is function-local, so every test shares one parse; Load's reason goes into the failure
// message.
const Registry& Shipped() {
  static const std::unique_ptr<const Registry> registry = [] {
    std::string why;
    auto loaded = Registry::Load(std::string(ZONVERT_SOURCE_DIR) + "/template", &why);
    EXPECT_NE(loaded, nullptr) << why;
    return loaded;
  }();
  return *registry;
}

// Longitudes and latitudes in two parallel arrays, the layout ApplyN reads; Add keeps both the
// same length.
struct Points {
  std::vector<double> lon, lat;
  void Add(double x, double y) {
    lon.push_back(x);
    lat.push_back(y);
  }
};

// A 5 x 5 lattice over the area of use (its corners included), and the
// edge cases: poles, the antimeridian both ways, the equator, bad input.
Points PointsOf(const Extent& area) {
  Points p;
  // An area across the antimeridian has east below west; adding 360 makes the span positive, e.g.
  // west 170, east -170 gives east 190, a 20-degree span.
  const double east = area.west <= area.east ? area.east : area.east + 360;
  for (int i = 0; i <= 4; ++i) {
    for (int j = 0; j <= 4; ++j) {
      // Five evenly spaced longitudes at i/4 of the span: for west 170 and east 190 they are 170,
      // 175, 180, 185, 190, and the next line folds 185 and 190 back to -175 and -170 while 180
      // stays.
      double lon = area.west + (east - area.west) * i / 4;
      if (lon > 180) lon -= 360;
      p.Add(lon, area.south + (area.north - area.south) * j / 4);
    }
  }
  // Fifteen fixed points after the 25 lattice points, including NaN, infinite and out-of-range
  // inputs; whatever status the scalar step gives them, the batch must give too.
  const double edges[][2] = {{0, 90},     {0, -90},   {45, 90},    {180, 0},   {-180, 0},
                             {180, 60.5}, {-180, -45}, {179.9999999, 10}, {0, 0}, {-0.0, -0.0},
                             {kNaN, 10},  {10, kNaN}, {10, 90.5},  {kInf, 10}, {10, -kInf}};
  for (const auto& e : edges) p.Add(e[0], e[1]);
  return p;
}

// Compares representations, not values: unlike ==, it tells 0.0 from -0.0 and holds for two NaNs
// with the same bits, as the checks across kernels need.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Distance between two longitudes the short way round, e.g. 179.9999999 and -179.9999999 give
// 359.9999998, folded to 2e-7.
double LonDifference(double a, double b) {
  const double d = std::fabs(a - b);
  return d > 180 ? 360 - d : d;
}

TEST(HelmertBatch, EveryRegistryRecordAgreesWithTheScalarStepOnEveryTarget) {
  // The first kernel set is the reference for every comparison below; each set, the first
  // included, must then reproduce its bits on the shifted batch.
  const auto targets = helmert_batch::SupportedKernels();
  ASSERT_FALSE(targets.empty());
  double largest = 0;
  int records = 0;
  for (const OperationRecord& record : Shipped().Operations()) {
    if (record.kind != OperationKind::kHelmert) continue;
    const GeographicCrs* source = Shipped().Crs(record.sourceCrs);
    const GeographicCrs* target = Shipped().Crs(record.targetCrs);
    ASSERT_TRUE(source != nullptr && target != nullptr) << record.code;
    const HelmertStep step(record.helmert, source->ellipsoid, target->ellipsoid);
    ++records;
    const Points p = PointsOf(record.area);
    const size_t n = p.lon.size();
    for (const bool forward : {true, false}) {
      std::vector<double> bestLon(n), bestLat(n);
      std::vector<StepStatus> bestStatus(n);
      step.ApplyN(targets.front(), forward, n, p.lon.data(), p.lat.data(), bestLon.data(),
                  bestLat.data(), bestStatus.data());
      for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(testing::Message() << "EPSG:" << record.code << (forward ? " forward" : " inverse")
                                        << " at " << p.lon[i] << ", " << p.lat[i]);
        double lon = 0, lat = 0;
        const StepStatus expected = forward ? step.ForwardScalar(p.lon[i], p.lat[i], &lon, &lat)
                                            : step.InverseScalar(p.lon[i], p.lat[i], &lon, &lat);
        // ASSERT stops the whole test at the first status mismatch, as the value checks after it
        // would compare unrelated outputs.
        ASSERT_EQ(bestStatus[i], expected);
        if (expected == StepStatus::kOk) {
          EXPECT_LE(LonDifference(bestLon[i], lon), kToleranceDeg);
          EXPECT_LE(std::fabs(bestLat[i] - lat), kToleranceDeg);
          // Only points with kOk feed the largest difference that the summary prints.
          largest = std::fmax(largest, std::fmax(LonDifference(bestLon[i], lon),
                                                 std::fabs(bestLat[i] - lat)));
        } else {
          // A failed point must come back as NaN in both outputs, so the bit checks against the
          // one-point path and other kernels cover failures too.
          EXPECT_TRUE(std::isnan(bestLon[i]) && std::isnan(bestLat[i]));
        }
        // Alone, through the one-point path.
        double oneLon = 0, oneLat = 0;
        const StepStatus one = forward ? step.Forward(p.lon[i], p.lat[i], &oneLon, &oneLat)
                                       : step.Inverse(p.lon[i], p.lat[i], &oneLon, &oneLat);
        EXPECT_EQ(one, bestStatus[i]);
        // Exact bits rather than the tolerance: a single point may not round differently from the
        // same point inside a batch.
        EXPECT_TRUE(SameBits(oneLon, bestLon[i]) && SameBits(oneLat, bestLat[i]));
      }
      // Every other target, on the batch shifted by one point (each point
      // in another lane): the same bits.
      for (const helmert_batch::Kernels& kernels : targets) {
        // A leading point moves each point one place along, so with a lane width w the point i
        // runs in lane (i + 1) mod w instead of i mod w; a result that depends on the lane shows
        // up as different bits.
        std::vector<double> lonIn{12.5}, latIn{45.0};
        lonIn.insert(lonIn.end(), p.lon.begin(), p.lon.end());
        latIn.insert(latIn.end(), p.lat.begin(), p.lat.end());
        std::vector<double> lon(n + 1), lat(n + 1);
        std::vector<StepStatus> status(n + 1);
        step.ApplyN(kernels, forward, n + 1, lonIn.data(), latIn.data(), lon.data(), lat.data(),
                    status.data());
        for (size_t i = 0; i < n; ++i) {
          // Index 0 is the added point and is not checked; index i + 1 is the reference's point i.
          EXPECT_EQ(status[i + 1], bestStatus[i]) << kernels.target << " EPSG:" << record.code;
          EXPECT_TRUE(SameBits(lon[i + 1], bestLon[i]) && SameBits(lat[i + 1], bestLat[i]))
              << kernels.target << " EPSG:" << record.code << " point " << i;
        }
      }
    }
  }
  // Keeps a registry without Helmert records from passing with no checks run.
  EXPECT_GT(records, 0);
  // Prints the record count, the largest value difference and the kernel targets, for the test
  // log.
  std::printf("Helmert batch: %d records, largest difference from the scalar step %.3g degrees, "
              "targets:", records, largest);
  for (const auto& k : targets) std::printf(" %s", k.target);
  std::printf("\n");
}

// Output arrays that are the input arrays, and an invalid step through the
// batch path.
TEST(HelmertBatch, InPlaceAndInvalidStep) {
  const HelmertParameters pv{9606, 446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489, 0, 0, 0};
  const Ellipsoid airy{6377563.396, 1 / 299.3249646};
  const Ellipsoid wgs84{6378137.0, 1 / 298.257223563};
  const HelmertStep step(pv, airy, wgs84);
  std::vector<double> lon{-3.1, 0.5, 1.9}, lat{51.2, 55.0, 60.9};
  std::vector<double> outLon(3), outLat(3);
  std::vector<StepStatus> status(3);
  // The first call writes to separate arrays, the second over its own inputs; equal bits mean the
  // kernel reads each input before it writes that point's output.
  step.ForwardN(3, lon.data(), lat.data(), outLon.data(), outLat.data(), status.data());
  step.ForwardN(3, lon.data(), lat.data(), lon.data(), lat.data(), status.data());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(status[i], StepStatus::kOk);
    EXPECT_TRUE(SameBits(lon[i], outLon[i]) && SameBits(lat[i], outLat[i]));
  }
  // A NaN translation makes the step unusable; InverseN must then give kNoResult and NaN for every
  // point, here the points transformed in place above.
  const HelmertStep invalid(HelmertParameters{9606, kNaN, 0, 0, 0, 0, 0, 0, 0, 0, 0}, airy, wgs84);
  invalid.InverseN(3, lon.data(), lat.data(), outLon.data(), outLat.data(), status.data());
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(status[i], StepStatus::kNoResult);
    EXPECT_TRUE(std::isnan(outLon[i]) && std::isnan(outLat[i]));
  }
}

}  // namespace
}  // namespace zonvert::datum
