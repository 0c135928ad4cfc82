// Polar Stereographic (variants A, B and C) over arrays of points, one
// vector of points at a time: the formulas of polar_stereographic_exact.cpp
// (EPSG Guidance Note 7-2, section 3.2.1, on tau'), operation for
// operation, with the vector maths and rules of batch_kernels-inl.h (lanes
// on their own, branches as masks, no fused multiply-add).  Included by
// batch_kernels.cpp once per target; the guard toggles with
// HWY_TARGET_TOGGLE.
//
// Departures from the scalar kernel, each within a unit or two in the last
// place of what it computes: the latitude of tau' by its series
// (LatitudeOfTaup, as the other conformal kernels) instead of Newton's
// method; the distance from the pole as a square root of the sum of
// squares instead of hypot.
//
// Not-a-number where the scalar kernel gives it: latitudes beyond +-90 (or
// not a number) on the forward, not-a-number on the inverse, and
// everywhere for a Definition without a pole.
//
// Legend: phi latitude, lam longitude (radians); tau' = tan chi (chi the
// conformal latitude); t = tan(pi/4 - chi/2) with chi of the pole's sign;
// rho the distance from the pole on the grid.
#if defined(ZONVERT_BATCH_POLAR_STEREOGRAPHIC_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_POLAR_STEREOGRAPHIC_INL_H_
#undef ZONVERT_BATCH_POLAR_STEREOGRAPHIC_INL_H_
#else
#define ZONVERT_BATCH_POLAR_STEREOGRAPHIC_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/angles.h"
#include "projections/batch_kernels-inl.h"
#include "projections/conformal_latitude.h"
#include "projections/polar_stereographic_exact.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {
namespace ps {

template <class M>
HWY_INLINE void Forward(const stere_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  const V one = Const(1.0);
  V sinPhi, cosPhi;
  SinCosLatitude<M>(hn::Mul(lat, Const(angles::kDegToRad)), &sinPhi, &cosPhi);
  // t of u = s tau': 1 / (r + u) for u >= 0, r - u below, 0 at the pole
  const V u = hn::Mul(Const(k.pole), TaupOfSinCos(sinPhi, cosPhi, k.conformal));
  const V r = hn::Sqrt(hn::Add(one, hn::Mul(u, u)));
  const Mask up = hn::Ge(u, hn::Zero(d));
  V t = hn::IfThenElse(up, hn::Div(one, hn::Add(r, u)), hn::Sub(r, u));
  const Mask pole = hn::Eq(hn::Mul(lat, Const(k.pole)), Const(conformal::kPoleDeg));
  t = hn::IfThenZeroElse(pole, t);
  const V rho = hn::Mul(Const(k.rhoPerT), t);
  const V dLam = hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))), Const(angles::kDegToRad));
  V sinLam, cosLam;
  M::SinCos(d, dLam, &sinLam, &cosLam);
  const Mask inside = hn::Le(AbsV(lat), Const(conformal::kPoleDeg));  // false for not-a-number
  const V nan = Const(kNaN);
  *x = hn::IfThenElse(inside, hn::Add(Const(k.x0), hn::Mul(rho, sinLam)), nan);
  *y = hn::IfThenElse(inside,
                      hn::Sub(Const(k.y0), hn::Mul(hn::Mul(Const(k.pole), rho), cosLam)), nan);
}

template <class M>
HWY_INLINE void Inverse(const stere_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const Tag d;
  const V one = Const(1.0);
  const V dx = hn::Sub(x, Const(k.x0));
  const V dy = hn::Sub(y, Const(k.y0));
  const V t = hn::Div(hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy))), Const(k.rhoPerT));
  const Mask pole = hn::Eq(t, hn::Zero(d));
  // tau' of the pole's sign: (1 - t)(1 + t) / (2t); at the pole the pole
  const V taup = hn::Mul(Const(k.pole), hn::Div(hn::Mul(hn::Sub(one, t), hn::Add(one, t)),
                                               hn::Mul(Const(2.0), t)));
  V phi = LatitudeOfTaup<M>(hn::IfThenElse(pole, one, taup), k.conformal);
  phi = hn::IfThenElse(pole, Const(k.pole * (conformal::kPoleDeg * angles::kDegToRad)), phi);
  const V dLam =
      hn::IfThenZeroElse(pole, Atan2<M>(dx, hn::Mul(Const(-k.pole), dy)));
  *lat = hn::Mul(phi, Const(angles::kRadToDeg));
  *lon = ReduceDegrees(hn::Add(Const(k.lon0Deg), hn::Mul(dLam, Const(angles::kRadToDeg))));
}

}  // namespace ps

// The vector kernel of the family (padding: a point of latitude 60 on the
// origin's meridian and the pole).
template <>
struct VectorKernel<stere_exact::Constants> {
  using C = stere_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, ps)
  // An ellipsoid whose conformal series is not summed (eccentricity beyond
  // 0.1: no reference ellipsoid) takes the scalar kernel point by point.
  static bool Holds(const C& k) { return k.conformal.summed; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{60.0 * k.pole, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};
}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_POLAR_STEREOGRAPHIC_INL_H_
