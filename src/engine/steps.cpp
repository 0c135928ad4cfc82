/*
 * Runs the engine's pipeline steps over a Block of points, editing its a, b and optional c columns
 * in place. Geographic steps convert between the caller's angle units and prime meridian and
 * Greenwich degrees, zone steps project, height and geocentric steps scale or convert the third
 * coordinate, and the shift steps apply NADCON grids or datum operations. Steps that call batch
 * helpers collect a status per point in a stage array, and Merge keeps each point's first failure.
 * OperationShift pins one operation or chooses among candidates, runs points that carry their own
 * epoch in groups by epoch, carries heights and can fall back to NADCON island grids.
 */
#include "engine/steps.h"

#include <cmath>
#include <limits>

#include "engine/context.h"
#include "engine/zone_ops.h"
#include "projections/units.h"
#include "zv.h"

namespace zonvert::engine {
namespace {

using datum::StepStatus;

// Keeps the first failure of a point.
void Merge(int* status, const int* stage, std::size_t n) {
  // A later stage's code replaces only ZV_OK, so a point marked ZV_BAD_INPUT on input stays so
  // even if this stage reports ZV_NO_RESULT.
  for (std::size_t i = 0; i < n; ++i) {
    if (status[i] == ZV_OK) status[i] = stage[i];
  }
}

// A longitude brought within [-180, 180] degrees when it lies beyond (a
// prime meridian added or taken away); others as they are.
double WithinHalfTurn(double lonDeg) {
  constexpr double kHalfTurnDeg = 180.0;
  // std::remainder brings the value back by whole turns, so 190 becomes -170 with a full turn of
  // 360.
  return std::fabs(lonDeg) <= kHalfTurnDeg ? lonDeg : std::remainder(lonDeg, kFullTurnDeg);
}

int StatusOfStep(StepStatus status, bool pinned) {
  switch (status) {
    case StepStatus::kOk: return ZV_OK;
    // A pinned operation that misses the point is outside its grid; otherwise no candidate held
    // the point.
    case StepStatus::kOutside: return pinned ? ZV_OUTSIDE_GRID : ZV_NO_OPERATION;
    case StepStatus::kNoConvergence: return ZV_NO_CONVERGENCE;
    case StepStatus::kNoResult: return ZV_NO_RESULT;
  }
  // Reached only for a value outside the enumerators.
  return ZV_NO_RESULT;
}

}  // namespace

void GeographicIn::Run(Block& block) const {
  for (std::size_t i = 0; i < block.n; ++i) {
    double phi = block.a[i];
    double lam = block.b[i];
    // Arc-seconds first, then degrees per unit, then the prime meridian; GeographicOut undoes
    // these in the reverse order.
    if (frame_.arcSeconds) {
      phi = phi * units::kArcSecondsToDegrees;
      lam = lam * units::kArcSecondsToDegrees;
    }
    if (frame_.degreesPerUnit != 1.0) {
      phi = phi * frame_.degreesPerUnit;
      lam = lam * frame_.degreesPerUnit;
    }
    // Greenwich longitude: 179 with a prime meridian of 2 gives 181, brought back to -179.
    if (frame_.primeMeridianDeg != 0.0) lam = WithinHalfTurn(lam + frame_.primeMeridianDeg);
    const bool sound = IsSoundGeographic(phi, lam);
    block.a[i] = sound ? phi : kNaN;
    block.b[i] = sound ? lam : kNaN;
    // Coordinates become NaN, but a point that has already failed keeps its first status.
    if (!sound && block.status[i] == ZV_OK) block.status[i] = ZV_BAD_INPUT;
  }
}

void GeographicOut::Run(Block& block) const {
  for (std::size_t i = 0; i < block.n; ++i) {
    const bool ok = block.status[i] == ZV_OK;
    double phi = ok ? block.a[i] : kNaN;
    // A failed point leaves as NaN, which stays NaN through the conversions below.
    double lam = ok ? block.b[i] : kNaN;
    if (frame_.primeMeridianDeg != 0.0) lam = WithinHalfTurn(lam - frame_.primeMeridianDeg);
    if (frame_.degreesPerUnit != 1.0) {
      phi = phi / frame_.degreesPerUnit;
      lam = lam / frame_.degreesPerUnit;
    }
    if (frame_.arcSeconds) {
      phi = phi * units::kDegreesToArcSeconds;
      lam = lam * units::kDegreesToArcSeconds;
    }
    block.a[i] = phi;
    block.b[i] = lam;
  }
}

void ZoneInverse::Run(Block& block) const {
  int stage[Pipeline::kBlock];
  // ZoneToGeo writes a status for every point, so it goes to a stage array and only fills statuses
  // that are still ZV_OK.
  ZoneToGeo(zone_, block.n, block.a, block.b, block.a, block.b, stage);
  Merge(block.status, stage, block.n);
}

void ZoneForward::Run(Block& block) const {
  int stage[Pipeline::kBlock];
  ZoneToGrid(zone_, block.n, block.a, block.b, block.a, block.b, stage);
  Merge(block.status, stage, block.n);
}

void ZoneArea::Flag(std::size_t n, const double* lat, const double* lon, double marginDeg,
                    int* outside) const {
  ZoneCheckArea(zone_, n, lat, lon, marginDeg, outside);
}

void HeightIn::Run(Block& block) const {
  // With no height column the step does nothing.
  if (block.c == nullptr) return;
  for (std::size_t i = 0; i < block.n; ++i) {
    const double h = block.c[i] * factor_;
    block.c[i] = std::isfinite(h) ? h : kNaN;
    // A height that is not finite after scaling, such as one that overflows, fails the point.
    if (!std::isfinite(h) && block.status[i] == ZV_OK) block.status[i] = ZV_BAD_INPUT;
  }
}

void HeightScale::Run(Block& block) const {
  if (block.c == nullptr) return;
  // There is no status check here: a failed point's NaN height stays NaN.
  for (std::size_t i = 0; i < block.n; ++i) block.c[i] *= factor_;
}

void GeocentricIn::Run(Block& block) const {
  constexpr double kRadToDeg = 57.29577951308232;  // 180 / pi
  for (std::size_t i = 0; i < block.n; ++i) {
    // Without a height column the geocentric Z is taken as 0.
    const double z = block.c != nullptr ? block.c[i] : 0.0;
    double phi = kNaN;
    double lam = kNaN;
    double h = kNaN;
    const bool sound = geocentric_.Inverse(block.a[i] * metresPerUnit_, block.b[i] * metresPerUnit_,
                                           z * metresPerUnit_, &phi, &lam, &h);
    block.a[i] = sound ? phi * kRadToDeg : kNaN;
    // The result is converted to degrees, with the prime meridian added to give a Greenwich
    // longitude.
    block.b[i] = sound ? WithinHalfTurn(lam * kRadToDeg + primeMeridianDeg_) : kNaN;
    if (block.c != nullptr) block.c[i] = sound ? h : kNaN;
    if (!sound && block.status[i] == ZV_OK) block.status[i] = ZV_BAD_INPUT;
  }
}

void GeocentricOut::Run(Block& block) const {
  constexpr double kDegToRad = 0.017453292519943295;  // pi / 180
  for (std::size_t i = 0; i < block.n; ++i) {
    const bool ok = block.status[i] == ZV_OK;
    double x = kNaN;
    double y = kNaN;
    double z = kNaN;
    if (ok) {
      const double h = block.c != nullptr ? block.c[i] : 0.0;
      // The prime meridian is taken away before the forward conversion.
      geocentric_.Forward(block.a[i] * kDegToRad, (block.b[i] - primeMeridianDeg_) * kDegToRad, h, &x,
                          &y, &z);
    }
    // Failed points keep their NaN values, and dividing NaN by the unit leaves NaN.
    block.a[i] = x / metresPerUnit_;
    block.b[i] = y / metresPerUnit_;
    if (block.c != nullptr) block.c[i] = z / metresPerUnit_;
  }
}

void HeightShift::Run(Block& block) const {
  if (block.c == nullptr) return;
  bool active[Pipeline::kBlock];
  StepStatus status[Pipeline::kBlock];
  int used[Pipeline::kBlock];
  for (std::size_t i = 0; i < block.n; ++i) active[i] = block.status[i] == ZV_OK;
  // Positions: latitude in a, longitude in b.
  datum::ApplyFirstVertical(run_, block.n, block.b, block.a, block.c, block.c, status, used, active);
  for (std::size_t i = 0; i < block.n; ++i) {
    if (!active[i]) continue;
    if (status[i] != StepStatus::kOk) {
      // A point that no operation holds becomes ZV_NO_OPERATION and loses its height.
      block.status[i] = status[i] == StepStatus::kOutside ? ZV_NO_OPERATION : StatusOfStep(status[i], false);
      block.c[i] = kNaN;
    }
  }
}

void NadconShift::Run(Block& block) const {
  int stage[Pipeline::kBlock];
  ShiftNadcon(context_, toNad83_, block.n, block.a, block.b, block.a, block.b, stage);
  Merge(block.status, stage, block.n);
}

OperationShift::OperationShift(const zv_context& context, std::vector<datum::Operation> run,
                               bool pinned, int fallback, bool anyArea, bool carry)
    : context_(context), run_(std::move(run)), pinned_(pinned), fallback_(fallback),
      anyArea_(anyArea), timeDependent_(false), carry_(carry) {
  // The run counts as time-dependent if any one of its operations is.
  for (const datum::Operation& op : run_) timeDependent_ = timeDependent_ || op.TimeDependent();
}

void OperationShift::Shift(const std::vector<datum::Operation>& run, std::size_t m,
                           const double* lon, const double* lat, const bool* active,
                           double* outLon, double* outLat, StepStatus* status, int* used) const {
  if (!pinned_) {
    // The helper records for each point the index of the candidate it used in `used`.
    datum::ApplyFirstN(run, m, lon, lat, active, outLon, outLat, status, used, anyArea_);
    return;
  }
  if (active == nullptr) {
    // With no mask every point runs in a single batch call.
    run.front().ForwardN(m, lon, lat, outLon, outLat, status);
    return;
  }
  // The pinned operation over the active points alone, gathered and
  // scattered back (a point's bits do not depend on its batch).
  double x[Pipeline::kBlock] = {};
  double y[Pipeline::kBlock] = {};
  StepStatus s[Pipeline::kBlock];
  std::size_t index[Pipeline::kBlock];
  // Fills compact arrays with at most m, and so at most kBlock, points.
  std::size_t count = 0;
  for (std::size_t i = 0; i < m; ++i) {
    if (!active[i]) continue;
    index[count] = i;
    x[count] = lon[i];
    y[count] = lat[i];
    ++count;
  }
  run.front().ForwardN(count, x, y, x, y, s);
  for (std::size_t j = 0; j < count; ++j) {
    outLon[index[j]] = x[j];
    outLat[index[j]] = y[j];
    status[index[j]] = s[j];
  }
}

void OperationShift::Carry(const std::vector<datum::Operation>& run, std::size_t m, const double* lon,
                           const double* lat, const double* h, const bool* active, double* outLon,
                           double* outLat, double* outH, StepStatus* status, const int* used) const {
  for (std::size_t i = 0; i < m; ++i) {
    if ((active != nullptr && !active[i]) || status[i] != StepStatus::kOk) continue;
    // A pinned run uses operation 0; otherwise the point's chosen candidate. The result is
    // recomputed with its height, replacing the two-dimensional one.
    const std::size_t k = pinned_ ? 0 : static_cast<std::size_t>(used[i]);
    if (k >= run.size()) continue;
    status[i] = run[k].Forward3(lon[i], lat[i], h[i], &outLon[i], &outLat[i], &outH[i]);
  }
}

void OperationShift::Run(Block& block) const {
  // The points run through the batch kernels: the pinned operation over
  // the block, or the choice in groups by candidate (ApplyFirstN), each
  // point with the status, candidate and bits it gets alone.
  const std::size_t m = block.n;
  double* lat = block.a;
  double* lon = block.b;
  double bx[Pipeline::kBlock];
  double by[Pipeline::kBlock];
  StepStatus bs[Pipeline::kBlock];
  int bu[Pipeline::kBlock];
  bool active[Pipeline::kBlock] = {};
  bool own[Pipeline::kBlock] = {};  // the point has an epoch of its own
  bool anyOwn = false;
  for (std::size_t i = 0; i < m; ++i) {
    // A point counts as having its own epoch only if the run is time-dependent, the block has
    // epochs, the value is an epoch and the point is still ZV_OK.
    own[i] = timeDependent_ && block.epoch != nullptr && datum::IsEpoch(block.epoch[i]) &&
             block.status[i] == ZV_OK;
    active[i] = block.status[i] == ZV_OK && !own[i];
    anyOwn = anyOwn || own[i];
  }
  double bh[Pipeline::kBlock];
  const bool heights = carry_ && block.c != nullptr;
  // Pinned with no per-point epochs passes no mask, so the whole block runs at once; results for
  // failed points are dropped in the final loop.
  const bool* first = pinned_ && !anyOwn ? nullptr : active;
  Shift(run_, m, lon, lat, first, bx, by, bs, bu);
  if (heights) Carry(run_, m, lon, lat, block.c, first, bx, by, bh, bs, bu);
  // Points with epochs of their own, one group per epoch: the operations
  // set to it (one copy of the candidates per block, its time-dependent
  // steps set again for each epoch).
  std::vector<datum::Operation> at;
  while (anyOwn) {
    double year = 0.0;
    anyOwn = false;
    for (std::size_t i = 0; i < m; ++i) {
      active[i] = false;
      if (!own[i]) continue;
      // Each pass takes the first remaining point's epoch. With epochs 2010, 2015, 2010, the first
      // pass runs points 0 and 2 and the second runs point 1.
      if (year == 0.0) year = block.epoch[i];
      active[i] = block.epoch[i] == year;
      own[i] = !active[i];
      anyOwn = anyOwn || own[i];
    }
    // One copy per block, so SetEpoch never touches run_.
    if (at.empty()) at = run_;
    for (datum::Operation& op : at) op.SetEpoch(year);
    Shift(at, m, lon, lat, active, bx, by, bs, bu);
    if (heights) Carry(at, m, lon, lat, block.c, active, bx, by, bh, bs, bu);
  }
  // A pinned operation runs only where its area of use holds the point,
  // unless the caller asked for any area.
  bool held[Pipeline::kBlock];
  for (std::size_t i = 0; i < m; ++i) {
    // Unpinned candidates check their own areas inside ApplyFirstN.
    held[i] = !pinned_ || anyArea_ || run_.front().Contains(lon[i], lat[i]);
  }
  constexpr int kFirstIsland = 1;  // hawaii, prvi, stlrnc, stgeorge, stpaul
  constexpr int kLastIsland = 5;   // (NadconUnregisteredTable's order)
  // The island grids are loaded through Get only when a fallback direction is set.
  const ShiftGrids* islands = fallback_ != 0 ? &context_.grids->Get(context_.report) : nullptr;
  for (std::size_t i = 0; i < m; ++i) {
    int& st = block.status[i];
    if (st != ZV_OK) continue;
    double x = kNaN;
    double y = kNaN;
    // A pinned operation outside its area counts as outside whatever the batch returned.
    const StepStatus result = pinned_ && !held[i] ? StepStatus::kOutside : bs[i];
    if (result == StepStatus::kOk) {
      x = bx[i];
      y = by[i];
      block.operation[i] = pinned_ ? 0 : bu[i];
      if (heights) block.c[i] = bh[i];
    }
    st = pinned_ && !held[i] ? ZV_NO_OPERATION : StatusOfStep(result, pinned_);
    int area = -1;
    if (st == ZV_NO_OPERATION && islands != nullptr) area = NadconAreaOf(*islands, lat[i], lon[i]);
    // Only the island areas of the NADCON table are tried as a fallback.
    if (area >= kFirstIsland && area <= kLastIsland) {
      int shifted = ZV_NO_OPERATION;
      // The output goes to y then x because ShiftNadcon takes latitude before longitude.
      ShiftNadcon(context_, fallback_ == ZV_NAD27_TO_NAD83, 1, &lat[i], &lon[i], &y, &x, &shifted);
      if (shifted == ZV_OK) {
        st = ZV_OK;
        // An operation index one past the last candidate marks a NADCON fallback.
        block.operation[i] = static_cast<int>(run_.size());
      }
    }
    // Any point that did not end at ZV_OK leaves this step as NaN.
    lon[i] = st == ZV_OK ? x : kNaN;
    lat[i] = st == ZV_OK ? y : kNaN;
  }
}

}  // namespace zonvert::engine
