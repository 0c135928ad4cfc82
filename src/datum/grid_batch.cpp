// The horizontal grid shifts over arrays of points (see datum/grid_batch.h),
// compiled once per instruction set of projections/batch_targets.h
// (Highway's foreach_target includes this file again for each).
//
// Every lane is computed on its own: no operation mixes lanes, branches are
// masks (both sides computed, each lane takes its own), the inverse's
// passes run until every lane has stopped while a stopped lane keeps its
// value.  The last, partial vector of a batch is padded with not-a-number,
// which no grid holds.
#include "projections/batch_targets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "datum/grid_batch.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <cstddef>
#include <cstdint>
#include <limits>

#include "datum/grid_batch.h"
#include "datum/inverse.h"
#include "hwy/highway.h"
#include "projections/units.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace grid_batch {

namespace hn = hwy::HWY_NAMESPACE;

using Tag = hn::ScalableTag<double>;
using V = hn::Vec<Tag>;
using Mask = hn::Mask<Tag>;
using ::zonvert::datum::StepStatus;
using ::zonvert::datum::grid_batch::CellRead;
using ::zonvert::datum::grid_batch::Cells;
using ::zonvert::datum::grid_batch::Grid;
using ::zonvert::datum::grid_batch::Layout;

// The widest vector of doubles of any target, in lanes.
constexpr size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The turns of a longitude tried, degrees: as given, a whole turn east,
// then west (HorizontalGrid::Forward).
constexpr double kTurnsDeg[] = {0.0, 360.0, -360.0};

HWY_INLINE V Const(double c) { return hn::Set(Tag(), c); }
HWY_INLINE V Code(StepStatus s) { return Const(static_cast<double>(static_cast<int>(s))); }

// The whole part of a coordinate that is at least -0 and below 2^31, as a
// double (a conversion to int and back, as the scalar step's cast: -0
// becomes +0).
HWY_INLINE V Whole(V x) {
  const Tag d;
  const hn::Rebind<std::int32_t, Tag> di;
  return hn::PromoteTo(d, hn::DemoteTo(di, x));
}

// The value at each lane's index (an exact whole number below 2^31) of
// `base`, widened to double.
HWY_INLINE V Gather(const float* base, V index) {
  const Tag d;
  const hn::Rebind<float, Tag> df;
  const hn::Rebind<std::int32_t, Tag> di;
  return hn::PromoteTo(d, hn::GatherIndex(df, base, hn::DemoteTo(di, index)));
}

// NadconBilinear, lane by lane.
HWY_INLINE V Bilinear(V z1, V z2, V z3, V z4, V X, V Y) {
  const V b = hn::Sub(z2, z1);
  const V c = hn::Sub(z3, z1);
  const V d = hn::Add(hn::Sub(hn::Sub(z4, z2), z3), z1);
  return hn::Add(hn::Add(hn::Add(hn::Mul(hn::Mul(d, X), Y), hn::Mul(b, X)), hn::Mul(c, Y)), z1);
}

// The forward shift at each lane's point, degrees east and north, for the
// `active` lanes; returns the active lanes the grid holds (the others'
// shifts are of a harmless cell, dropped).
template <Layout kLayout>
HWY_INLINE Mask Shift(const Grid& g, Mask active, V lon, V lat, V* dLon, V* dLat) {
  const Tag d;
  const V zero = hn::Zero(d);
  const V one = Const(1.0);
  const V two = Const(2.0);
  Mask held;
  V index, X, Y, cols;
  if constexpr (kLayout == Layout::kNadcon) {
    // NadconLocate: strictly inside the area, 1-based coordinates.
    const Cells& c = g.cells[0];
    held = hn::And(hn::And(hn::Lt(Const(c.xLow), lon), hn::Lt(lon, Const(c.xHigh))),
                   hn::And(hn::Lt(Const(c.yLow), lat), hn::Lt(lat, Const(c.yHigh))));
    held = hn::And(held, active);
    const V x = hn::IfThenElse(held, hn::Add(hn::Div(hn::Sub(lon, Const(c.west)), Const(c.perLon)), one), one);
    const V y = hn::IfThenElse(held, hn::Add(hn::Div(hn::Sub(lat, Const(c.south)), Const(c.perLat)), one), one);
    const V xMax = Const(c.xMax);
    const V yMax = Const(c.yMax);
    const V col = hn::IfThenElse(hn::Lt(x, xMax), Whole(x), hn::Sub(xMax, one));
    const V row = hn::IfThenElse(hn::Lt(y, yMax), Whole(y), hn::Sub(yMax, one));
    X = hn::Sub(x, col);
    Y = hn::Sub(y, row);
    cols = Const(c.cols);
    index = hn::Add(Const(c.offset),
                    hn::Mul(two, hn::Add(hn::Mul(hn::Sub(row, one), cols), hn::Sub(col, one))));
  } else {
    // SelectCells with masks: the subgrids in the order of their indices
    // (a parent precedes its children), a lane moving into a subgrid that
    // holds it when it stands in that subgrid's parent (none for a
    // top-level one).  A lane so takes the first top-level subgrid that
    // holds it, then the first child that holds it, level by level: the
    // scalar step's choice.  It keeps the grid coordinates of the subgrid
    // it stands in, and that subgrid's numbers.
    V at = Const(-1.0);  // the subgrid of each lane, -1 for none
    V x = zero, y = zero;
    V xMax = one, yMax = one, lastCol = zero, lastRow = zero, offset = zero;
    cols = two;
    for (size_t i = 0; i < g.cellCount; ++i) {
      const Cells& c = g.cells[i];
      const Mask candidates = hn::And(active, hn::Eq(at, Const(c.parent)));
      if (hn::AllFalse(d, candidates)) continue;
      const V xi = hn::Mul(hn::Sub(lon, Const(c.west)), Const(c.perLon));
      const V yi = hn::Mul(hn::Sub(lat, Const(c.south)), Const(c.perLat));
      const Mask holds = hn::And(hn::And(hn::Ge(xi, Const(c.xLow)), hn::Le(xi, Const(c.xHigh))),
                                 hn::And(hn::Ge(yi, Const(c.yLow)), hn::Le(yi, Const(c.yHigh))));
      const Mask move = hn::And(candidates, holds);
      at = hn::IfThenElse(move, Const(static_cast<double>(i)), at);
      x = hn::IfThenElse(move, xi, x);
      y = hn::IfThenElse(move, yi, y);
      xMax = hn::IfThenElse(move, Const(c.xMax), xMax);
      yMax = hn::IfThenElse(move, Const(c.yMax), yMax);
      lastCol = hn::IfThenElse(move, Const(c.cols - 2.0), lastCol);
      lastRow = hn::IfThenElse(move, Const(c.rows - 2.0), lastRow);
      offset = hn::IfThenElse(move, Const(c.offset), offset);
      cols = hn::IfThenElse(move, Const(c.cols), cols);
    }
    held = hn::Ge(at, zero);
    // ReadOf (datum/grid_batch.h) lane by lane; a lane not held reads the
    // first cell of a subgrid of 2 x 2 nodes or more.
    x = hn::IfThenElse(held, x, zero);
    y = hn::IfThenElse(held, y, zero);
    x = hn::IfThenElse(hn::Lt(x, zero), zero, x);
    x = hn::IfThenElse(hn::Lt(xMax, x), xMax, x);
    y = hn::IfThenElse(hn::Lt(y, zero), zero, y);
    y = hn::IfThenElse(hn::Lt(yMax, y), yMax, y);
    const V col = hn::IfThenElse(hn::Lt(x, xMax), Whole(x), lastCol);
    const V row = hn::IfThenElse(hn::Lt(y, yMax), Whole(y), lastRow);
    X = hn::Sub(x, col);
    Y = hn::Sub(y, row);
    index = hn::Add(offset, hn::Mul(two, hn::Add(hn::Mul(row, cols), col)));
  }
  // The four corners of both shifts: (row, col), (row, col + 1), (row + 1,
  // col), (row + 1, col + 1); latitude shift first, longitude second.
  const V upper = hn::Add(index, hn::Mul(two, cols));
  const V lowerNext = hn::Add(index, two);
  const V upperNext = hn::Add(upper, two);
  const float* latValues = g.values;
  const float* lonValues = g.values + 1;
  const V latShift = Bilinear(Gather(latValues, index), Gather(latValues, lowerNext),
                              Gather(latValues, upper), Gather(latValues, upperNext), X, Y);
  const V lonShift = Bilinear(Gather(lonValues, index), Gather(lonValues, lowerNext),
                              Gather(lonValues, upper), Gather(lonValues, upperNext), X, Y);
  const V perSecond = Const(units::kArcSecondsToDegrees);
  *dLat = hn::Mul(latShift, perSecond);
  if constexpr (kLayout == Layout::kNadcon) {
    // Positive west: the forward step subtracts it (lon + -(s k)).
    *dLon = hn::Neg(hn::Mul(lonShift, perSecond));
  } else {
    *dLon = hn::Mul(lonShift, perSecond);
  }
  return held;
}

// HorizontalGrid::Forward over one vector.  `status` holds StepStatus
// values.
template <Layout kLayout>
HWY_INLINE void ForwardVector(const Grid& g, V lon, V lat, V* outLon, V* outLat, V* status) {
  const Tag d;
  const Mask finite = hn::And(hn::IsFinite(lon), hn::IsFinite(lat));
  Mask done = hn::Not(finite);
  V code = hn::IfThenElse(finite, Code(StepStatus::kOutside), Code(StepStatus::kNoResult));
  V rLon = lon;
  V rLat = lat;
  for (const double turnDeg : kTurnsDeg) {
    if (hn::AllTrue(d, done)) break;
    const V turn = Const(turnDeg);
    const V lonT = hn::Add(lon, turn);
    V dLon, dLat;
    const Mask held = Shift<kLayout>(g, hn::Not(done), lonT, lat, &dLon, &dLat);
    rLon = hn::IfThenElse(held, hn::Sub(hn::Add(lonT, dLon), turn), rLon);
    rLat = hn::IfThenElse(held, hn::Add(lat, dLat), rLat);
    code = hn::IfThenElse(held, Code(StepStatus::kOk), code);
    done = hn::Or(done, held);
  }
  const Mask unfinished = hn::And(hn::Eq(code, Code(StepStatus::kOk)),
                                  hn::Not(hn::And(hn::IsFinite(rLon), hn::IsFinite(rLat))));
  *status = hn::IfThenElse(unfinished, Code(StepStatus::kNoResult), code);
  *outLon = rLon;
  *outLat = rLat;
}

// HorizontalGrid::Inverse over one vector: InvertShift (datum/inverse.h)
// with a mask of the lanes still iterating.
template <Layout kLayout>
HWY_INLINE void InverseVector(const Grid& g, V lon, V lat, V* outLon, V* outLat, V* status) {
  const Tag d;
  const V tolerance = Const(datum::kInverseToleranceDeg);
  const Mask finite = hn::And(hn::IsFinite(lon), hn::IsFinite(lat));
  Mask done = hn::Not(finite);
  V code = hn::IfThenElse(finite, Code(StepStatus::kOutside), Code(StepStatus::kNoResult));
  V rLon = lon;
  V rLat = lat;
  for (const double turnDeg : kTurnsDeg) {
    if (hn::AllTrue(d, done)) break;
    const V turn = Const(turnDeg);
    const V lonT = hn::Add(lon, turn);
    V eLon = lonT;  // estimate of the point whose forward image is (lonT, lat)
    V eLat = lat;
    Mask open = hn::Not(done);
    for (int pass = 0; pass < datum::kInverseMaxPasses; ++pass) {
      if (hn::AllFalse(d, open)) break;
      V dLon, dLat;
      const Mask held = Shift<kLayout>(g, open, eLon, eLat, &dLon, &dLat);
      if (pass > 0 && g.keepOffGrid) {
        // An estimate that left the grid after the first pass is kept.
        const Mask off = hn::AndNot(held, open);
        rLon = hn::IfThenElse(off, hn::Sub(eLon, turn), rLon);
        rLat = hn::IfThenElse(off, eLat, rLat);
        code = hn::IfThenElse(off, Code(StepStatus::kOk), code);
        done = hn::Or(done, off);
      }
      // Lanes off the grid otherwise stay kOutside: the next turn.
      const V imageLon = hn::Add(eLon, dLon);
      const V imageLat = hn::Add(eLat, dLat);
      const Mask lonOpen = hn::Not(hn::Le(hn::Abs(hn::Sub(lonT, imageLon)), tolerance));
      const Mask latOpen = hn::Not(hn::Le(hn::Abs(hn::Sub(lat, imageLat)), tolerance));
      const Mask converged = hn::AndNot(hn::Or(lonOpen, latOpen), held);
      rLon = hn::IfThenElse(converged, hn::Sub(eLon, turn), rLon);
      rLat = hn::IfThenElse(converged, eLat, rLat);
      code = hn::IfThenElse(converged, Code(StepStatus::kOk), code);
      done = hn::Or(done, converged);
      const Mask stepping = hn::AndNot(converged, held);
      V nextLon, nextLat;
      if (pass == 0) {
        nextLon = g.nadconStart ? hn::Add(lonT, dLon) : hn::Sub(lonT, dLon);
        nextLat = hn::Sub(lat, dLat);
      } else {
        nextLon = hn::Sub(eLon, hn::Sub(imageLon, lonT));
        nextLat = hn::Sub(eLat, hn::Sub(imageLat, lat));
      }
      eLon = hn::IfThenElse(hn::And(stepping, lonOpen), nextLon, eLon);
      eLat = hn::IfThenElse(hn::And(stepping, latOpen), nextLat, eLat);
      open = stepping;
    }
    // Lanes still open have used their passes.
    code = hn::IfThenElse(open, Code(StepStatus::kNoConvergence), code);
    done = hn::Or(done, open);
  }
  const Mask unfinished = hn::And(hn::Eq(code, Code(StepStatus::kOk)),
                                  hn::Not(hn::And(hn::IsFinite(rLon), hn::IsFinite(rLat))));
  *status = hn::IfThenElse(unfinished, Code(StepStatus::kNoResult), code);
  *outLon = rLon;
  *outLat = rLat;
}

template <bool kForward, Layout kLayout>
HWY_INLINE void RunVector(const Grid& g, V lon, V lat, V* outLon, V* outLat, V* status) {
  if constexpr (kForward) {
    ForwardVector<kLayout>(g, lon, lat, outLon, outLat, status);
  } else {
    InverseVector<kLayout>(g, lon, lat, outLon, outLat, status);
  }
}

// n points a vector at a time; the last, partial vector padded with NaN.
template <bool kForward, Layout kLayout>
void RunAll(const Grid& g, size_t n, const double* lon, const double* lat, double* outLon,
            double* outLat, StepStatus* status) {
  const Tag d;
  const size_t lanes = hn::Lanes(d);
  HWY_ALIGN double A[kMaxLanes], B[kMaxLanes], S[kMaxLanes];
  for (size_t i = 0; i < n; i += lanes) {
    const size_t count = n - i < lanes ? n - i : lanes;
    V a, b, s;
    if (count == lanes) {
      RunVector<kForward, kLayout>(g, hn::LoadU(d, lon + i), hn::LoadU(d, lat + i), &a, &b, &s);
    } else {
      for (size_t j = 0; j < lanes; ++j) {
        A[j] = j < count ? lon[i + j] : kNaN;
        B[j] = j < count ? lat[i + j] : kNaN;
      }
      RunVector<kForward, kLayout>(g, hn::Load(d, A), hn::Load(d, B), &a, &b, &s);
    }
    hn::Store(a, d, A);
    hn::Store(b, d, B);
    hn::Store(s, d, S);
    for (size_t j = 0; j < count; ++j) {
      outLon[i + j] = A[j];
      outLat[i + j] = B[j];
      status[i + j] = static_cast<StepStatus>(static_cast<int>(S[j]));
    }
  }
}

void Forward(const Grid& g, size_t n, const double* lon, const double* lat, double* outLon,
             double* outLat, StepStatus* status) {
  if (g.layout == Layout::kNadcon) {
    RunAll<true, Layout::kNadcon>(g, n, lon, lat, outLon, outLat, status);
  } else {
    RunAll<true, Layout::kNodes>(g, n, lon, lat, outLon, outLat, status);
  }
}

void Inverse(const Grid& g, size_t n, const double* lon, const double* lat, double* outLon,
             double* outLat, StepStatus* status) {
  if (g.layout == Layout::kNadcon) {
    RunAll<false, Layout::kNadcon>(g, n, lon, lat, outLon, outLat, status);
  } else {
    RunAll<false, Layout::kNodes>(g, n, lon, lat, outLon, outLat, status);
  }
}

size_t Lanes() { return hn::Lanes(Tag()); }

}  // namespace grid_batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "projections/batch_dispatch.h"

namespace zonvert::datum::grid_batch {
namespace {

#define ZONVERT_GRID_KERNELS_OF(NS, NAME)                                         \
  Kernels {                                                                       \
    NAME, &NS::grid_batch::Forward, &NS::grid_batch::Inverse, NS::grid_batch::Lanes() \
  }

// The targets compiled in whose instructions this processor has, best
// first, chosen as the projections' batch kernels are
// (projections/batch_dispatch.h).
const batch::TargetTable<Kernels>& Table() {
  // a fact of the processor, set once
  static const auto table = batch::FillTargetTable<Kernels>(
      [](auto&& add) { ZONVERT_EACH_SUPPORTED_TARGET(add, ZONVERT_GRID_KERNELS_OF); });
  return table;
}
#undef ZONVERT_GRID_KERNELS_OF

}  // namespace

std::span<const Kernels> SupportedKernels() { return Table().All(); }

const Kernels& BestKernels() { return Table().Best(); }

const Kernels& KernelsFor(size_t n) { return Table().For(n); }

}  // namespace zonvert::datum::grid_batch
#endif  // HWY_ONCE
