// The vertical grids over arrays of points (see datum/vertical_grid_batch.h),
// compiled once per instruction set of projections/batch_targets.h
// (Highway's foreach_target includes this file again for each).
#include "projections/batch_targets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "datum/vertical_grid_batch.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <cstddef>
#include <cstdint>
#include <limits>

#include "datum/vertical_grid_batch.h"
#include "hwy/highway.h"
#include "projections/angles.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace vertical_batch {

namespace hn = hwy::HWY_NAMESPACE;

using Tag = hn::ScalableTag<double>;
using V = hn::Vec<Tag>;
using Mask = hn::Mask<Tag>;
using ::zonvert::datum::StepStatus;
using ::zonvert::datum::vertical_batch::Fallback;
using ::zonvert::datum::vertical_batch::View;

constexpr size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);
// A value whose product with the multiplier lies beyond this has none (GTX).
constexpr double kGtxNodataBeyond = 1000.0;

HWY_INLINE V Const(double c) { return hn::Set(Tag(), c); }

// The whole part of a coordinate in [0, 2^31), as a double (the one-point
// form's conversion to int32 and back).
HWY_INLINE V Whole(V x) {
  const Tag d;
  const hn::Rebind<std::int32_t, Tag> di;
  return hn::PromoteTo(d, hn::DemoteTo(di, x));
}

// The value at each lane's index (an exact whole number below 2^31).
HWY_INLINE V Gather(const float* base, V index) {
  const Tag d;
  const hn::Rebind<float, Tag> df;
  const hn::Rebind<std::int32_t, Tag> di;
  return hn::PromoteTo(d, hn::GatherIndex(df, base, hn::DemoteTo(di, index)));
}

// Lanes whose value may have none (the one-point form then decides).
HWY_INLINE Mask MayBeNodata(const View& g, V value, V multiplier) {
  const V scaled = hn::Mul(value, multiplier);
  Mask m = hn::Or(hn::IsNaN(value), hn::Eq(value, Const(static_cast<double>(g.nodata))));
  if (g.gtxRule) {
    m = hn::Or(m, hn::Or(hn::Gt(scaled, Const(kGtxNodataBeyond)), hn::Lt(scaled, Const(-kGtxNodataBeyond))));
  }
  return m;
}

// The height at each lane on the common path, and the lanes off it.
HWY_INLINE V HeightVector(const View& g, V lon, V lat, V multiplier, Mask* off) {
  const V lam = hn::Mul(lon, Const(angles::kDegToRad));
  const V phi = hn::Mul(lat, Const(angles::kDegToRad));
  // Comparisons with NaN are false: a lane that is not finite is off.
  Mask on = hn::And(hn::And(hn::Ge(phi, Const(g.south)), hn::Le(phi, Const(g.north))),
                    hn::And(hn::Ge(lam, Const(g.west)), hn::Le(lam, Const(g.east))));
  on = hn::And(on, hn::And(hn::IsFinite(lon), hn::IsFinite(lat)));
  // Lanes off the path compute at the first node, harmlessly.
  V gx = hn::IfThenElseZero(on, hn::Mul(hn::Sub(lam, Const(g.west)), Const(g.perX)));
  V gy = hn::IfThenElseZero(on, hn::Mul(hn::Sub(phi, Const(g.south)), Const(g.perY)));
  const V cols = Const(static_cast<double>(g.cols));
  const V rows = Const(static_cast<double>(g.rows));
  // A rounding at the far side beyond the last column or row is off.
  const Mask inCells = hn::And(hn::Lt(gx, cols), hn::Lt(gy, rows));
  on = hn::And(on, inCells);
  gx = hn::IfThenElseZero(inCells, gx);
  gy = hn::IfThenElseZero(inCells, gy);
  const V ix = Whole(gx);
  const V iy = Whole(gy);
  const V fx = hn::Sub(gx, ix);
  const V fy = hn::Sub(gy, iy);
  const V one = Const(1.0);
  V ix2 = hn::Add(ix, one);
  const Mask lastCol = hn::Ge(ix2, cols);
  ix2 = hn::IfThenElse(lastCol, g.global ? hn::Zero(Tag()) : hn::Sub(cols, one), ix2);
  V iy2 = hn::Add(iy, one);
  iy2 = hn::IfThenElse(hn::Ge(iy2, rows), hn::Sub(rows, one), iy2);
  const V lower = hn::Mul(iy, cols);
  const V upper = hn::Mul(iy2, cols);
  const V a = Gather(g.values, hn::Add(lower, ix));
  const V b = Gather(g.values, hn::Add(lower, ix2));
  const V c = Gather(g.values, hn::Add(upper, ix));
  const V d = Gather(g.values, hn::Add(upper, ix2));
  const Mask nodata = hn::Or(hn::Or(MayBeNodata(g, a, multiplier), MayBeNodata(g, b, multiplier)),
                             hn::Or(MayBeNodata(g, c, multiplier), MayBeNodata(g, d, multiplier)));
  on = hn::AndNot(nodata, on);
  const V gx1 = hn::Sub(one, fx);
  const V gy1 = hn::Sub(one, fy);
  V sum = hn::Add(hn::Zero(Tag()), hn::Mul(a, hn::Mul(gx1, gy1)));
  sum = hn::Add(sum, hn::Mul(b, hn::Mul(fx, gy1)));
  sum = hn::Add(sum, hn::Mul(c, hn::Mul(gx1, fy)));
  sum = hn::Add(sum, hn::Mul(d, hn::Mul(fx, fy)));
  const V result = hn::Mul(sum, multiplier);
  on = hn::And(on, hn::IsFinite(result));
  *off = hn::Not(on);
  return result;
}

void Run(const View& g, size_t n, const double* lonDeg, const double* latDeg, double multiplier,
         const void* grid, Fallback fallback, double* value, StepStatus* status) {
  const Tag d;
  const size_t lanes = hn::Lanes(d);
  const V m = Const(multiplier);
  HWY_ALIGN double lon[kMaxLanes], lat[kMaxLanes], out[kMaxLanes], off[kMaxLanes];
  for (size_t i = 0; i < n; i += lanes) {
    const size_t count = n - i < lanes ? n - i : lanes;
    V lonV, latV;
    if (count == lanes) {
      lonV = hn::LoadU(d, lonDeg + i);
      latV = hn::LoadU(d, latDeg + i);
    } else {
      for (size_t j = 0; j < lanes; ++j) {
        lon[j] = j < count ? lonDeg[i + j] : std::numeric_limits<double>::quiet_NaN();
        lat[j] = j < count ? latDeg[i + j] : std::numeric_limits<double>::quiet_NaN();
      }
      lonV = hn::Load(d, lon);
      latV = hn::Load(d, lat);
    }
    Mask offMask;
    const V h = HeightVector(g, lonV, latV, m, &offMask);
    if (count == lanes && hn::AllFalse(d, offMask)) {
      hn::StoreU(h, d, value + i);
      for (size_t j = 0; j < lanes; ++j) status[i + j] = StepStatus::kOk;
      continue;
    }
    // Some lanes off the common path: the one-point form, from the inputs
    // kept here (`value` may be an input array).
    hn::Store(lonV, d, lon);
    hn::Store(latV, d, lat);
    hn::Store(h, d, out);
    hn::Store(hn::IfThenElseZero(offMask, Const(1.0)), d, off);
    for (size_t j = 0; j < count; ++j) {
      if (off[j] != 0.0) {
        double v = 0.0;
        status[i + j] = fallback(grid, lon[j], lat[j], multiplier, &v);
        value[i + j] = v;
      } else {
        value[i + j] = out[j];
        status[i + j] = StepStatus::kOk;
      }
    }
  }
}

size_t Lanes() { return hn::Lanes(Tag()); }

}  // namespace vertical_batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "projections/batch_dispatch.h"

namespace zonvert::datum::vertical_batch {
namespace {

#define ZONVERT_VERTICAL_KERNELS_OF(NS, NAME) \
  Kernels { NAME, &NS::vertical_batch::Run, NS::vertical_batch::Lanes() }

const batch::TargetTable<Kernels>& Table() {
  // a fact of the processor, set once
  static const auto table = batch::FillTargetTable<Kernels>(
      [](auto&& add) { ZONVERT_EACH_SUPPORTED_TARGET(add, ZONVERT_VERTICAL_KERNELS_OF); });
  return table;
}
#undef ZONVERT_VERTICAL_KERNELS_OF

}  // namespace

std::span<const Kernels> SupportedKernels() { return Table().All(); }

const Kernels& KernelsFor(std::size_t n) { return Table().For(n); }

}  // namespace zonvert::datum::vertical_batch
#endif  // HWY_ONCE
