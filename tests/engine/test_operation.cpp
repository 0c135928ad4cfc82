// Runnable datum operations (datum/operation.h): the ranking of candidates
// and the choice per point, on hand-made candidates over the shipped
// conus.las grid and offset steps whose size tells which candidate ran.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "datum/grid.h"
#include "datum/helmert.h"
#include "datum/offsets.h"
#include "datum/operation.h"

namespace {

using zonvert::datum::Extent;
using zonvert::datum::GridUse;
using zonvert::datum::HorizontalGrid;
using zonvert::datum::OffsetStep;
using zonvert::datum::Operation;
using zonvert::datum::RunStep;
using zonvert::datum::StepStatus;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::string kConus = std::string(ZONVERT_BINARY_DIR) + "/template/conus.las";
constexpr Extent kWorld{-90.0, -180.0, 90.0, 180.0};

Operation Ranked(const char* code, double accuracy, Extent area, int steps, int first) {
  Operation op;
  op.code = code;
  op.accuracy = accuracy;
  op.area = area;
  op.stepCount = steps;
  op.firstCode = first;
  return op;
}

// The order a user relies on: the most accurate first, unknown accuracy
// last, then the larger area, fewer steps, the lower code.
TEST(OperationRanking, AsDocumented) {
  const Extent conus{24.0, -125.0, 49.0, -66.0};
  const Extent kansas{37.0, -102.0, 40.0, -94.6};
  std::vector<Operation> ops = {
      Ranked("unknown-large", kNaN, kWorld, 1, 9),
      Ranked("5m-small", 5.0, kansas, 1, 8),
      Ranked("5m-large-two-steps", 5.0, conus, 2, 7),
      Ranked("5m-large-one-step-high-code", 5.0, conus, 1, 6),
      Ranked("5m-large-one-step-low-code", 5.0, conus, 1, 2),
      Ranked("unknown-small", kNaN, kansas, 1, 1),
      Ranked("0.15m", 0.15, kansas, 1, 5),
  };
  zonvert::datum::RankOperations(&ops);
  const char* expected[] = {"0.15m",          "5m-large-one-step-low-code",
                            "5m-large-one-step-high-code", "5m-large-two-steps",
                            "5m-small",       "unknown-large",
                            "unknown-small"};
  ASSERT_EQ(ops.size(), std::size(expected));
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(ops[i].code, expected[i]) << i;
}

// An area across 180 degrees is measured the short way round, and holds
// points on both sides of the meridian.
TEST(OperationRanking, AreaAcrossTheAntimeridian) {
  const Extent aleutians{51.0, 172.0, 55.0, -164.0};  // 24 degrees wide
  const Extent same{51.0, -12.0, 55.0, 12.0};
  EXPECT_NEAR(zonvert::datum::SphericalArea(aleutians), zonvert::datum::SphericalArea(same), 1e-15);
  Operation op = Ranked("x", 1.0, aleutians, 1, 1);
  struct Case { double lon, lat; bool holds; };
  const Case cases[] = {{175.0, 52.0, true}, {-170.0, 52.0, true}, {180.0, 51.0, true},
                        {-164.0, 55.0, true}, {0.0, 52.0, false}, {175.0, 56.0, false},
                        {-190.0, 52.0, false}};  // -190 is 170 E
  for (const Case& c : cases) EXPECT_EQ(op.Contains(c.lon, c.lat), c.holds) << c.lon << " " << c.lat;
}

// A candidate that shifts by `seconds` of latitude, so that the result
// tells which candidate ran.
Operation Offsets(const char* code, double accuracy, Extent area, double seconds) {
  Operation op = Ranked(code, accuracy, area, 1, 0);
  RunStep step;
  step.kind = RunStep::Kind::kOffsets;
  step.offsets = std::make_shared<const OffsetStep>(seconds, 0.0);
  op.steps.push_back(step);
  return op;
}

Operation GridOperation(const std::shared_ptr<const HorizontalGrid>& grid, Extent area, bool inverse) {
  Operation op = Ranked("grid", 0.15, area, 1, 0);
  RunStep step;
  step.kind = RunStep::Kind::kGrid;
  step.grid = grid;
  step.inverse = inverse;
  op.steps.push_back(step);
  op.grids.push_back(GridUse{"conus.las", "", kConus, ""});
  return op;
}

// Per point: the first candidate whose area holds the point and that
// succeeds; a point in an area but outside its grid falls through; a point
// in no area takes a grid that has data there; else nothing (never a step
// without data outside its area).
TEST(OperationChoice, FirstCandidateThatHoldsAndSucceeds) {
  std::string why;
  const auto grid = HorizontalGrid::Open(kConus, &why);
  ASSERT_NE(grid, nullptr) << why;
  // The grid's area reaches west of conus.las (which ends at 131 W).
  const Extent gridArea{37.0, -140.0, 40.0, -94.6};
  const Extent broad{20.0, -140.0, 50.0, -60.0};
  const Extent europe{35.0, -10.0, 60.0, 30.0};
  const std::vector<Operation> candidates = {GridOperation(grid, gridArea, false),
                                             Offsets("broad", 5.0, broad, 1.0),
                                             Offsets("europe", 8.0, europe, 2.0)};
  enum Expect { kGrid, kBroad, kEurope, kGridFallback, kNone };
  struct Case {
    double lon, lat;
    Expect expect;
    const char* why;
  };
  const Case cases[] = {
      {-98.0, 38.5, kGrid, "in the grid's area and grid"},
      {-135.0, 38.5, kBroad, "in the grid's area, outside the grid: falls through"},
      {-80.0, 45.0, kBroad, "outside the grid's area, in the broad one"},
      {10.0, 50.0, kEurope, "the only area that holds it"},
      {-100.0, 10.0, kNone, "in no area and no grid"},
  };
  for (const Case& c : cases) {
    double lon = kNaN;
    double lat = kNaN;
    int used = -2;
    const StepStatus status =
        zonvert::datum::ApplyFirst(candidates, c.lon, c.lat, &lon, &lat, &used);
    double gridLon = kNaN;
    double gridLat = kNaN;
    switch (c.expect) {
      case kGrid:
        ASSERT_EQ(status, StepStatus::kOk) << c.why;
        ASSERT_EQ(grid->Forward(c.lon, c.lat, &gridLon, &gridLat), StepStatus::kOk);
        EXPECT_EQ(used, 0) << c.why;
        EXPECT_EQ(lon, gridLon) << c.why;
        EXPECT_EQ(lat, gridLat) << c.why;
        break;
      case kBroad:
      case kEurope:
        ASSERT_EQ(status, StepStatus::kOk) << c.why;
        EXPECT_EQ(used, c.expect == kBroad ? 1 : 2) << c.why;
        EXPECT_EQ(lon, c.lon) << c.why;
        EXPECT_NEAR(lat, c.lat + (c.expect == kBroad ? 1.0 : 2.0) / 3600.0, 1e-12) << c.why;
        break;
      default:
        EXPECT_EQ(status, StepStatus::kOutside) << c.why;
        EXPECT_EQ(used, -1) << c.why;
        break;
    }
  }

  // Outside every area: a grid-only candidate serves where its grid has
  // data (a point off the coast), a candidate without data never.
  const std::vector<Operation> gridOnly = {GridOperation(grid, gridArea, false),
                                           Offsets("kansas", 1.0, gridArea, 1.0)};
  double lon = kNaN;
  double lat = kNaN;
  int used = -2;
  // Only when the caller asks (gridFallback): by default a point outside
  // every area of use gets no operation.
  EXPECT_EQ(zonvert::datum::ApplyFirst(gridOnly, -75.0, 35.0, &lon, &lat, &used, true),
            StepStatus::kOk);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(zonvert::datum::ApplyFirst(gridOnly, -75.0, 35.0, &lon, &lat, &used),
            StepStatus::kOutside);
  EXPECT_EQ(used, -1);
  EXPECT_EQ(zonvert::datum::ApplyFirst(gridOnly, -50.0, 35.0, &lon, &lat, &used, true),
            StepStatus::kOutside);
  EXPECT_EQ(used, -1);
}

// Supersession: a superseded candidate ranked first gives way, point by
// point, to an available replacement whose area holds the point, and
// serves where none does; a replacement that cannot run (unavailable) or
// does not replace it (another path, another direction) leaves it alone.
TEST(OperationChoice, SupersededGiveWayWhereAReplacementHolds) {
  const Extent broad{40.0, 0.0, 60.0, 20.0};
  const Extent west{40.0, 0.0, 60.0, 10.0};
  // code, superseded by; shift (seconds) tells which ran.
  const auto op = [](int code, std::vector<int> supersededBy, double accuracy, Extent area, double seconds) {
    Operation o = Offsets(("EPSG:" + std::to_string(code)).c_str(), accuracy, area, seconds);
    o.firstCode = code;
    o.codes = {code};
    o.supersededBy = {std::move(supersededBy)};
    return o;
  };
  std::vector<Operation> candidates = {op(1, {2, 3}, 1.0, broad, 1.0),   // superseded by 2 and 3
                                       op(2, {3}, 1.0, west, 2.0),       // superseded by 3
                                       op(3, {}, 2.0, west, 3.0),        // current, ranked after
                                       op(4, {}, 5.0, broad, 4.0)};
  EXPECT_TRUE(zonvert::datum::Supersedes(candidates[2], candidates[0]));
  EXPECT_FALSE(zonvert::datum::Supersedes(candidates[0], candidates[2]));
  EXPECT_FALSE(zonvert::datum::Supersedes(candidates[3], candidates[0]));
  Operation reversed = candidates[2];
  reversed.reversed = true;
  EXPECT_FALSE(zonvert::datum::Supersedes(reversed, candidates[0]));
  zonvert::datum::LinkReplacements(&candidates);
  struct Case {
    double lon, lat;
    int expect;
    const char* why;
  };
  const Case cases[] = {
      {5.0, 50.0, 2, "3 holds it: 1 and 2 give way"},
      {15.0, 50.0, 0, "no replacement holds it: 1 serves"},
      {5.0, 30.0, -1, "in no area"},
  };
  std::vector<double> lons, lats;
  for (const Case& c : cases) {
    lons.push_back(c.lon);
    lats.push_back(c.lat);
    double x = kNaN, y = kNaN;
    int used = -2;
    const StepStatus status = zonvert::datum::ApplyFirst(candidates, c.lon, c.lat, &x, &y, &used);
    EXPECT_EQ(used, c.expect) << c.why;
    EXPECT_EQ(status, c.expect < 0 ? StepStatus::kOutside : StepStatus::kOk) << c.why;
  }
  // The block gives each point the same.
  std::vector<double> x(lons.size()), y(lons.size());
  std::vector<StepStatus> status(lons.size());
  std::vector<int> used(lons.size());
  zonvert::datum::ApplyFirstN(candidates, lons.size(), lons.data(), lats.data(), nullptr, x.data(),
                              y.data(), status.data(), used.data());
  for (size_t i = 0; i < lons.size(); ++i) EXPECT_EQ(used[i], cases[i].expect) << cases[i].why;
  // The replacements unavailable (a grid not found): the superseded ones run.
  candidates[2].grids.push_back(GridUse{"missing.gsb", "", "", ""});
  candidates[2].stepCount = 1;
  zonvert::datum::LinkReplacements(&candidates);
  double lon = kNaN, lat = kNaN;
  int one = -2;
  ASSERT_EQ(zonvert::datum::ApplyFirst(candidates, 5.0, 50.0, &lon, &lat, &one), StepStatus::kOk);
  EXPECT_EQ(one, 1);  // 2 (superseded by 3 only, which cannot run) before 1, which 2 replaces
  EXPECT_EQ(candidates[0].SupersededByText(), "EPSG:2, EPSG:3");
}

// A reversed grid step runs the grid's inverse; the steps of an operation
// run in order, each on the previous one's result.
TEST(OperationChoice, StepsInOrderAndReversedGrids) {
  std::string why;
  const auto grid = HorizontalGrid::Open(kConus, &why);
  ASSERT_NE(grid, nullptr) << why;
  Operation op = GridOperation(grid, kWorld, true);
  RunStep offset;
  offset.kind = RunStep::Kind::kOffsets;
  offset.offsets = std::make_shared<const OffsetStep>(3.0, -2.0);
  offset.inverse = true;
  op.steps.push_back(offset);
  double lon = kNaN;
  double lat = kNaN;
  ASSERT_EQ(op.Forward(-98.0, 38.5, &lon, &lat), StepStatus::kOk);
  double gridLon = kNaN;
  double gridLat = kNaN;
  ASSERT_EQ(grid->Inverse(-98.0, 38.5, &gridLon, &gridLat), StepStatus::kOk);
  EXPECT_NEAR(lon, gridLon + 2.0 / 3600.0, 1e-12);
  EXPECT_NEAR(lat, gridLat - 3.0 / 3600.0, 1e-12);
  // An operation with a grid that was not found cannot run.
  op.grids.front().path.clear();
  EXPECT_FALSE(op.Available());
}

// The choice over a block (ApplyFirstN, the engine's path) gives every
// point the status, candidate and bits the choice gives it alone: the grid,
// two Helmert operations (a second step after an offset, and one reversed)
// and an offset over overlapping areas; points in the grid's area outside
// the grid, in no area, at the poles and the antimeridian, bad input, and
// points left out.
TEST(OperationChoice, BlockAsPointByPoint) {
  std::string why;
  const auto grid = HorizontalGrid::Open(kConus, &why);
  ASSERT_NE(grid, nullptr) << why;
  const zonvert::datum::Ellipsoid clarke{6378206.4, 1 / 294.9786982};
  const zonvert::datum::Ellipsoid wgs84{6378137.0, 1 / 298.257223563};
  const auto helmert = std::make_shared<const zonvert::datum::HelmertStep>(
      zonvert::datum::HelmertParameters{9607, -8, 160, 176, 0.3, -0.2, 0.5, 1.2, 0, 0, 0}, clarke,
      wgs84);
  Operation shifted = Offsets("shifted helmert", 3.0, Extent{20.0, -140.0, 50.0, -60.0}, 1.0);
  RunStep h;
  h.kind = RunStep::Kind::kHelmert;
  h.helmert = helmert;
  shifted.steps.push_back(h);
  Operation reversed = Ranked("reversed helmert", 4.0, Extent{-90.0, 170.0, 90.0, -170.0}, 1, 0);
  h.inverse = true;
  reversed.steps.push_back(h);
  const std::vector<Operation> candidates = {
      GridOperation(grid, Extent{37.0, -140.0, 40.0, -94.6}, false), shifted, reversed,
      Offsets("europe", 8.0, Extent{35.0, -10.0, 60.0, 30.0}, 2.0)};
  std::vector<double> lon, lat;
  for (double a = -90; a <= 90; a += 2.5) {
    for (double o = -180; o <= 180; o += 2.5) {
      lon.push_back(o);
      lat.push_back(a);
    }
  }
  const double extra[][2] = {{kNaN, 38.0}, {-98.0, kNaN}, {-98.0, 91.0}, {-180.0, 90.0}};
  for (const auto& e : extra) {
    lon.push_back(e[0]);
    lat.push_back(e[1]);
  }
  const size_t n = lon.size();
  std::unique_ptr<bool[]> active(new bool[n]);
  for (size_t i = 0; i < n; ++i) active[i] = i % 7 != 3;
  std::vector<double> x(n, -1.0), y(n, -1.0);
  std::vector<StepStatus> status(n, StepStatus::kNoConvergence);
  std::vector<int> used(n, -2);
  zonvert::datum::ApplyFirstN(candidates, n, lon.data(), lat.data(), active.get(), x.data(),
                              y.data(), status.data(), used.data());
  int byCandidate[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(testing::Message() << lon[i] << ", " << lat[i]);
    if (!active[i]) {
      EXPECT_EQ(status[i], StepStatus::kNoConvergence);
      EXPECT_EQ(used[i], -2);
      continue;
    }
    double x1 = kNaN;
    double y1 = kNaN;
    int used1 = -2;
    const StepStatus status1 =
        zonvert::datum::ApplyFirst(candidates, lon[i], lat[i], &x1, &y1, &used1);
    ASSERT_EQ(status[i], status1);
    EXPECT_EQ(used[i], used1);
    if (status1 == StepStatus::kOk) {
      EXPECT_EQ(std::memcmp(&x[i], &x1, sizeof x1), 0);
      EXPECT_EQ(std::memcmp(&y[i], &y1, sizeof y1), 0);
      ++byCandidate[used1];
    }
  }
  for (int c = 0; c < 4; ++c) EXPECT_GT(byCandidate[c], 0) << "candidate " << c;
}

}  // namespace
