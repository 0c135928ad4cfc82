// Transverse Mercator Zoned Grid System over arrays of points, one vector
// of points at a time: the zone of each lane as
// transverse_mercator_zoned_exact.cpp finds it, then the Transverse
// Mercator vector kernel (batch_kernels-inl.h, namespace tm) about meridian
// 0 on the longitude less the lane's central meridian, and the zone number
// put in front of the easting (or read from it).  Lanes of different zones
// run together.  Included by batch_kernels.cpp once per target; the guard
// toggles with HWY_TARGET_TOGGLE.
//
// Not-a-number where the scalar kernel gives it: eastings whose zone
// number names no zone, a zone's easting outside [0, 10^6) m, and where the
// Transverse Mercator kernel has none.
#if defined(ZONVERT_BATCH_TRANSVERSE_MERCATOR_ZONED_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_TRANSVERSE_MERCATOR_ZONED_INL_H_
#undef ZONVERT_BATCH_TRANSVERSE_MERCATOR_ZONED_INL_H_
#else
#define ZONVERT_BATCH_TRANSVERSE_MERCATOR_ZONED_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/angles.h"
#include "projections/batch_kernels-inl.h"
#include "projections/transverse_mercator_zoned_exact.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {
namespace tmz {

constexpr double kFullTurnDeg = 360.0;

// Z of each lane's longitude (as a double, 1..zoneCount): the degrees east
// of the west edge of zone 1 in [0, 360), then INT(d / W) + 1 settled with
// exact products, as ZoneOfLongitude.
HWY_INLINE V ZoneOfLongitude(const tmzoned_exact::Constants& k, V lon) {
  const V width = Const(k.zoneWidthDeg);
  V d = hn::Sub(lon, Const(k.lonInitialDeg));
  d = hn::Sub(d, hn::Mul(Const(kFullTurnDeg), hn::Floor(hn::Div(d, Const(kFullTurnDeg)))));
  d = hn::IfThenElse(hn::Ge(d, Const(kFullTurnDeg)), hn::Zero(Tag()), d);
  V z = hn::Floor(hn::Div(d, width));
  z = hn::IfThenElse(hn::Gt(hn::Mul(z, width), d), hn::Sub(z, Const(1.0)), z);
  z = hn::IfThenElse(hn::Le(hn::Mul(hn::Add(z, Const(1.0)), width), d), hn::Add(z, Const(1.0)), z);
  z = hn::Min(hn::Max(z, hn::Zero(Tag())), Const(k.zoneCount - 1.0));
  return hn::Add(z, Const(1.0));
}

// lamI + (Z - 1/2) W
HWY_INLINE V CentralMeridian(const tmzoned_exact::Constants& k, V zone) {
  return hn::Add(Const(k.lonInitialDeg),
                 hn::Mul(hn::Sub(zone, Const(0.5)), Const(k.zoneWidthDeg)));
}

template <class M>
HWY_INLINE void Forward(const tmzoned_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const V zone = ZoneOfLongitude(k, lon);
  V tx, ty;
  tm::Forward<M>(k.tm, lat, hn::Sub(lon, CentralMeridian(k, zone)), &tx, &ty);
  const V factor = Const(tmzoned_exact::kZoneEastingFactor);
  const Mask inside = hn::And(hn::Ge(tx, hn::Zero(Tag())), hn::Lt(tx, factor));
  const V nan = Const(kNaN);
  *x = hn::IfThenElse(inside, hn::Add(hn::Mul(zone, factor), tx), nan);
  *y = hn::IfThenElse(inside, ty, nan);
}

template <class M>
HWY_INLINE void Inverse(const tmzoned_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const V factor = Const(tmzoned_exact::kZoneEastingFactor);
  const V zone = hn::Floor(hn::Div(x, factor));
  const Mask named = hn::And(hn::Ge(zone, Const(1.0)), hn::Le(zone, Const(k.zoneCount)));
  // lanes naming no zone run zone 1's false origin, then give not-a-number
  const V safeZone = hn::IfThenElse(named, zone, Const(1.0));
  const V xZone = hn::IfThenElse(named, hn::Sub(x, hn::Mul(zone, factor)), Const(k.tm.x0));
  V phi, lam;
  tm::Inverse<M>(k.tm, xZone, y, &phi, &lam);
  const V nan = Const(kNaN);
  *lat = hn::IfThenElse(named, phi, nan);
  *lon = hn::IfThenElse(named, ReduceDegrees(hn::Add(CentralMeridian(k, safeZone), lam)), nan);
}

}  // namespace tmz

// The vector kernel of the family (padding: zone 1's meridian on the
// equator and its false origin), where the Transverse Mercator's is.
template <>
struct VectorKernel<tmzoned_exact::Constants> {
  using C = tmzoned_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, tmz)
  static bool Holds(const C& k) { return VectorKernel<tmerc_exact::Constants>::Holds(k.tm); }
  static GeoPoint ForwardPad(const C& k) {
    return GeoPoint{0.0, tmzoned_exact::CentralMeridianOfZone(k, 1)};
  }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};

}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_TRANSVERSE_MERCATOR_ZONED_INL_H_
