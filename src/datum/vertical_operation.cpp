// Runnable vertical operations (vertical_operation.h).
#include "datum/vertical_operation.h"

#include <algorithm>
#include <cmath>

namespace zonvert::datum {
namespace {

// Both conversions multiply by a fixed factor, so a latitude of 45 degrees becomes
// 0.7853981633974483 radians.
constexpr double kDegToRad = 0.017453292519943295;          // pi / 180
constexpr double kArcSecondToRad = kDegToRad / 3600.0;      // radians per arc-second
constexpr char kCodePrefix[] = "EPSG:";
// Larger calls run in passes over the stack arrays: n = 1200 runs passes of 512, 512 and 176
// points.
constexpr std::size_t kChunk = 512;  // points per group pass, for the arrays on the stack

// The ellipsoid of the geographic CRS (2D or 3D) `code`, or GRS 1980's
// where the registry has neither (the slopes' radii change by parts in
// 10^5 between ellipsoids).
Ellipsoid EllipsoidOf(const Registry& registry, int code) {
  // The 2D table is asked before the 3D one, so a code in both takes the 2D entry's ellipsoid.
  if (const GeographicCrs* crs = registry.Crs(code)) return crs->ellipsoid;
  if (const Geodetic3dCrs* crs = registry.Crs3d(code)) return crs->ellipsoid;
  constexpr Ellipsoid kGrs80{6378137.0, 1.0 / 298.257222101};
  return kGrs80;
}

}  // namespace

bool VerticalOperation::Available() const {
  // Only the grid kinds can be unavailable; the offset kinds need no file.
  if ((kind == VerticalKind::kGeoid || kind == VerticalKind::kGrid) && grid_ == nullptr) return false;
  return true;
}

bool VerticalOperation::Contains(double lonDeg, double latDeg) const { return ExtentHolds(area, lonDeg, latDeg); }

void VerticalOperation::ApplyN(std::size_t n, const double* lonDeg, const double* latDeg,
                               const double* in, double* out, StepStatus* status,
                               const bool* active) const {
  // Applies the direction's sign to a point's value and checks the sum: a geoid point with sign
  // -1, h = 50 and N = 30 gives 20. A sum that overflows becomes kNoResult, and out[i] is written
  // only on kOk, so a failed point keeps its earlier output.
  const auto settle = [&](std::size_t i, double value, StepStatus s) {
    const double h = in[i] + sign_ * value;
    if (s == StepStatus::kOk && !std::isfinite(h)) s = StepStatus::kNoResult;
    status[i] = s;
    if (s == StepStatus::kOk) out[i] = h;
  };
  if (kind == VerticalKind::kOffset || kind == VerticalKind::kOffsetSlope) {
    for (std::size_t i = 0; i < n; ++i) {
      if (active != nullptr && !active[i]) continue;
      double value = offsetM_;
      if (kind == VerticalKind::kOffsetSlope) {
        // The slope terms use the wrapped longitude, and the longitude term shrinks with cos(phi)
        // towards the poles.
        const double phi = latDeg[i] * kDegToRad;
        const double lam = WrappedLongitude(lonDeg[i]) * kDegToRad;
        value += slopePhi_ * (phi - phi0_) + slopeLam_ * std::cos(phi) * (lam - lam0_);
      }
      settle(i, value, std::isfinite(value) ? StepStatus::kOk : StepStatus::kNoResult);
    }
    return;
  }
  // A grid kind whose file was not found gives kNoResult at every active point, never a height.
  if (grid_ == nullptr) {
    for (std::size_t i = 0; i < n; ++i) {
      if (active == nullptr || active[i]) status[i] = StepStatus::kNoResult;
    }
    return;
  }
  // The grid's batch kernels over the active points, gathered.
  double x[kChunk];
  double y[kChunk];
  double v[kChunk];
  StepStatus s[kChunk];
  std::size_t index[kChunk];
  // The active points of each pass are packed into x and y so that HeightN sees a dense array, and
  // index[] maps each back to its place. HeightN runs with multiplier 1; the sign is applied only
  // in settle. A pass with no active point calls HeightN with count 0.
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t m = std::min(kChunk, n - start);
    std::size_t count = 0;
    for (std::size_t i = start; i < start + m; ++i) {
      if (active != nullptr && !active[i]) continue;
      index[count] = i;
      x[count] = lonDeg[i];
      y[count] = latDeg[i];
      ++count;
    }
    grid_->HeightN(count, x, y, v, s);
    for (std::size_t j = 0; j < count; ++j) settle(index[j], v[j], s[j]);
  }
}

VerticalOperation BuildVertical(const Registry& registry, const VerticalOperationRecord& record,
                                bool reversed, const VerticalGridFinder& find) {
  VerticalOperation op;
  op.code = kCodePrefix + std::to_string(record.code);
  op.name = record.name;
  op.areaName = record.areaName;
  op.accuracy = record.accuracy;
  op.area = record.area;
  op.kind = record.kind;
  op.reversed = reversed;
  op.epsg = record.code;
  op.supersededBy = record.supersededBy;
  // The direction's sign: a geoid model subtracts N going to the
  // gravity-related height, the offsets add their value going to the target.
  const double forward = record.kind == VerticalKind::kGeoid ? -1.0 : 1.0;
  // A geoid model runs forward with -1 (H = h - N) and reversed with +1; the offsets are the other
  // way round.
  op.sign_ = reversed ? -forward : forward;
  switch (record.kind) {
    case VerticalKind::kGeoid:
    case VerticalKind::kGrid: {
      GridUse use;
      std::string others;
      // The first name is the EPSG name; every later, different name is appended once to a
      // comma-separated list, skipped when its text already occurs in that list.
      for (std::size_t i = 0; i < record.grids.size(); ++i) {
        const std::string& name = record.grids[i].name;
        if (i == 0) {
          use.epsgName = name;
        } else if (name != use.epsgName && others.find(name) == std::string::npos) {
          others += (others.empty() ? "" : ", ") + name;
        }
      }
      use.alternatives = others;
      // A record that names no grid skips the finder, leaving grid_ null and the operation
      // unavailable.
      FoundVerticalGrid found = record.grids.empty() ? FoundVerticalGrid{} : find(record.grids);
      use.path = found.grid != nullptr ? found.path : std::string();
      use.why = found.why;
      op.grids.push_back(std::move(use));
      if (found.grid != nullptr) {
        op.grid_ = std::move(found.grid);
        // A file that runs the other way negates the values by flipping the sign once more.
        if (found.inverse) op.sign_ = -op.sign_;
      }
      break;
    }
    case VerticalKind::kOffsetSlope: {
      // Radii of curvature at the evaluation point (GN 7-2):
      // rho0 = a (1 - e2) / (1 - e2 sin^2 phi0)^1.5, nu0 = a / (1 - e2 sin^2 phi0)^0.5.
      const Ellipsoid e = EllipsoidOf(registry, record.interpolationCrs);
      // e2 = f(2 - f): for GRS 1980, f = 1/298.257222101 gives e2 of about 0.00669438.
      const double e2 = e.f * (2.0 - e.f);
      op.phi0_ = record.originLatDeg * kDegToRad;
      op.lam0_ = record.originLonDeg * kDegToRad;
      const double s = std::sin(op.phi0_);
      const double w = 1.0 - e2 * s * s;
      // w * sqrt(w) is w^1.5. At phi0 = 0, w = 1, so rho0 = a(1 - e2) and nu0 = a.
      const double rho0 = e.a * (1.0 - e2) / (w * std::sqrt(w));
      const double nu0 = e.a / std::sqrt(w);
      // An inclination in arc-seconds, turned into radians and multiplied by a radius, gives
      // metres of height per radian of position.
      op.slopePhi_ = record.slopeLatSec * kArcSecondToRad * rho0;
      op.slopeLam_ = record.slopeLonSec * kArcSecondToRad * nu0;
      op.offsetM_ = record.offsetM;
      break;
    }
    case VerticalKind::kOffset:
      op.offsetM_ = record.offsetM;
      break;
  }
  return op;
}

void RankVertical(std::vector<VerticalOperation>* operations) {
  // An operation counts as superseded only when one of its superseding codes belongs to another
  // operation in this same list.
  const auto superseded = [operations](const VerticalOperation& op) {
    for (const VerticalOperation& other : *operations) {
      if (std::find(op.supersededBy.begin(), op.supersededBy.end(), other.epsg) != op.supersededBy.end()) {
        return true;
      }
    }
    return false;
  };
  std::vector<std::pair<bool, VerticalOperation>> keyed;
  for (VerticalOperation& op : *operations) keyed.emplace_back(superseded(op), std::move(op));
  // The sort puts operations that are not superseded first, then orders by CompareAccuracyAndArea,
  // then by the lower EPSG code. Being stable, it keeps the input order of operations that compare
  // equal.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) {
    if (x.first != y.first) return !x.first;
    const VerticalOperation& a = x.second;
    const VerticalOperation& b = y.second;
    if (const int order = CompareAccuracyAndArea(a.accuracy, a.area, b.accuracy, b.area)) return order < 0;
    return a.epsg < b.epsg;
  });
  operations->clear();
  for (auto& k : keyed) operations->push_back(std::move(k.second));
}

void ApplyFirstVertical(const std::vector<VerticalOperation>& candidates, std::size_t n,
                        const double* lonDeg, const double* latDeg, const double* in, double* out,
                        StepStatus* status, int* used, const bool* active) {
  // Each pass marks its active points open, kOutside and unused. The candidates then run in rank
  // order, each only on the open points inside its area. A success closes the point for later
  // candidates.
  bool open[kChunk];     // still without a height
  bool take[kChunk];     // the points the candidate runs on
  double h[kChunk];
  StepStatus s[kChunk];
  for (std::size_t start = 0; start < n; start += kChunk) {
    const std::size_t m = std::min(kChunk, n - start);
    for (std::size_t i = 0; i < m; ++i) {
      const std::size_t k = start + i;
      open[i] = active == nullptr || active[k];
      if (open[i]) {
        status[k] = StepStatus::kOutside;
        used[k] = -1;
      }
    }
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      bool any = false;
      for (std::size_t i = 0; i < m; ++i) {
        const std::size_t k = start + i;
        take[i] = open[i] && candidates[c].Contains(lonDeg[k], latDeg[k]);
        any = any || take[i];
      }
      if (!any) continue;
      // The arrays are offset by start while h and s stay pass-local, and take serves as the
      // active mask, so the inactive points' h and s are never read.
      candidates[c].ApplyN(m, lonDeg + start, latDeg + start, in + start, h, s, take);
      for (std::size_t i = 0; i < m; ++i) {
        if (!take[i]) continue;
        const std::size_t k = start + i;
        if (s[i] == StepStatus::kOk) {
          out[k] = h[i];
          status[k] = StepStatus::kOk;
          used[k] = static_cast<int>(c);
          open[i] = false;
        } else if (status[k] == StepStatus::kOutside) {
          status[k] = s[i];
        }
      }
    }
  }
}

}  // namespace zonvert::datum
