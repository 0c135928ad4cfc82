// Albers equal area over arrays of points, one vector of points at a
// time: the formulas of albers_equal_area_exact.cpp (Snyder 1987, ch. 14,
// eqs. 3-12, 3-16, 3-18, 14-1 to 14-19), operation for operation, with the
// vector maths and rules of batch_kernels-inl.h (lanes on their own,
// branches as masks, no fused multiply-add).  Included by batch_kernels.cpp
// once per target; the guard toggles with HWY_TARGET_TOGGLE.
//
// Departures from the scalar kernel, each within a unit or two in the last
// place of what it computes: the authalic latitude's sine and cosine of
// twice the angle come from beta = asin(q / qp) algebraically (sin beta =
// q / qp, cos beta = sqrt((1 - q/qp)(1 + q/qp)), beta itself by the
// two-argument arctangent of the two), which only starts Newton's method;
// the arctangent of eq. 3-12 is the series of conformal::Atanh (|e sin phi|
// stays below 0.1 for every reference ellipsoid); the polar angle's sine
// and cosine by the Taylor sums alone while every lane's angle is near 0
// (SinCosNearZero, the same bits).  Newton's method runs
// until every lane has stopped, each lane stopping where the scalar loop
// does.
//
// Not-a-number where the scalar kernel gives it: latitudes beyond +-90 (or
// not a number) on the forward, q beyond the pole's (a grid point outside
// the image of the ellipsoid) on the inverse, and everywhere for a
// Definition without a cone (n not a number).
//
// Legend: phi latitude, lam longitude (radians); q authalic function (qp
// at the pole); beta authalic latitude; rho radius of a parallel (sign of
// n); theta polar angle.
#if defined(ZONVERT_BATCH_ALBERS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_ALBERS_INL_H_
#undef ZONVERT_BATCH_ALBERS_INL_H_
#else
#define ZONVERT_BATCH_ALBERS_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/albers_equal_area_exact.h"
#include "projections/angles.h"
#include "projections/batch_kernels-inl.h"
#include "projections/batch_near_zero-inl.h"
#include "projections/conformal_latitude.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {
namespace ae {

// q of eq. 3-12 from sin phi: (1 - e^2) [sin phi / (1 - e^2 sin^2 phi) +
// atanh(e sin phi) / e], sin phi for the sphere.
template <class M>
HWY_INLINE V Q(const aea_exact::Constants& k, V sinPhi) {
  const V one = Const(1.0);
  const V w = hn::Sub(one, hn::Mul(hn::Mul(Const(k.e2), sinPhi), sinPhi));
  const V atanhOverE =
      k.e > 0.0 ? hn::Div(Atanh<M>(hn::Mul(Const(k.e), sinPhi)), Const(k.e)) : sinPhi;
  return hn::Mul(Const(1.0 - k.e2), hn::Add(hn::Div(sinPhi, w), atanhOverE));
}

template <class M>
HWY_INLINE void Forward(const aea_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  // eq. 14-4
  const V theta = hn::Mul(Const(k.n), hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))),
                                              Const(angles::kDegToRad)));
  V sinPhi, cosPhi;
  M::SinCos(d, hn::Mul(lat, Const(angles::kDegToRad)), &sinPhi, &cosPhi);
  // eq. 14-12; no result beyond the poles
  const Mask inside = hn::Le(AbsV(lat), Const(conformal::kPoleDeg));  // false for not-a-number
  const V root = hn::Sqrt(hn::Sub(Const(k.C), hn::Mul(Const(k.n), Q<M>(k, sinPhi))));
  const V rho = hn::IfThenElse(inside, hn::Div(hn::Mul(Const(k.a), root), Const(k.n)), Const(kNaN));
  // eqs. 14-1, 14-2
  V sinTheta, cosTheta;
  SinCosNearZero<M>(theta, &sinTheta, &cosTheta);
  *x = hn::Add(Const(k.x0), hn::Mul(rho, sinTheta));
  *y = hn::Sub(hn::Add(Const(k.y0), Const(k.rho0)), hn::Mul(rho, cosTheta));
}

template <class M>
HWY_INLINE void Inverse(const aea_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const Tag d;
  const V one = Const(1.0);
  const V two = Const(2.0);
  // eqs. 14-10, 14-11: for n < 0 the signs of x, y and rho0 are reversed
  const double s = k.n < 0.0 ? -1.0 : 1.0;
  const V dx = hn::Mul(Const(s), hn::Sub(x, Const(k.x0)));
  const V dy = hn::Mul(Const(s), hn::Sub(Const(k.rho0), hn::Sub(y, Const(k.y0))));
  const V rhoOverA = hn::Div(hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy))), Const(k.a));
  const V theta = Atan2<M>(dx, dy);
  // eq. 14-19
  const V q = hn::Div(
      hn::Sub(Const(k.C), hn::Mul(hn::Mul(hn::Mul(rhoOverA, rhoOverA), Const(k.n)), Const(k.n))),
      Const(k.n));
  const Mask inside = hn::Le(AbsV(q), Const(k.qPole * (1.0 + aea_exact::kPoleTolerance)));
  // the pole where |q| reaches qp (rounding), else beta = asin(q / qp)
  const V ratio = hn::Div(q, Const(k.qPole));
  const Mask pole = hn::Not(hn::Lt(AbsV(ratio), one));
  const V r = hn::IfThenZeroElse(pole, ratio);  // sin beta
  const V cosBeta = hn::Sqrt(hn::Mul(hn::Sub(one, r), hn::Add(one, r)));
  const V beta = Atan2<M>(r, cosBeta);
  // eq. 3-18 by Clenshaw's recurrence: sum of c[j] sin(2 j beta), j = 1..3
  const V sin2Beta = hn::Mul(hn::Mul(two, r), cosBeta);
  const V twoCos2Beta = hn::Mul(two, hn::Mul(hn::Sub(cosBeta, r), hn::Add(cosBeta, r)));
  const V b3 = Const(k.authalic[2]);
  const V b2 = hn::Add(Const(k.authalic[1]), hn::Mul(twoCos2Beta, b3));
  const V b1 = hn::Sub(hn::Add(Const(k.authalic[0]), hn::Mul(twoCos2Beta, b2)), b3);
  V phi = hn::Add(beta, hn::Mul(b1, sin2Beta));
  // eq. 3-16, lane by lane: a lane stops after a step below the tolerance
  // (or not a number), as the scalar loop
  const V twoE2m = Const(2.0 * (1.0 - k.e2));
  const V tolerance = Const(conformal::kNewtonTolerance);
  Mask active = hn::AndNot(pole, inside);
  for (int step = 0; step < aea_exact::kMaxNewtonSteps && !hn::AllFalse(d, active); ++step) {
    V sinPhi, cosPhi;
    M::SinCos(d, phi, &sinPhi, &cosPhi);
    const V w = hn::Sub(one, hn::Mul(hn::Mul(Const(k.e2), sinPhi), sinPhi));
    const V dPhi = hn::Div(hn::Mul(hn::Mul(hn::Sub(q, Q<M>(k, sinPhi)), w), w),
                           hn::Mul(twoE2m, cosPhi));
    phi = hn::IfThenElse(active, hn::Add(phi, dPhi), phi);
    active = hn::And(active, hn::Ge(AbsV(dPhi), tolerance));
  }
  phi = hn::IfThenElse(pole, hn::CopySign(Const(conformal::kPoleDeg * angles::kDegToRad), ratio),
                       phi);
  const V lonDeg = ReduceDegrees(  // eq. 14-9
      hn::Add(Const(k.lon0Deg), hn::Mul(hn::Div(theta, Const(k.n)), Const(angles::kRadToDeg))));
  const V nan = Const(kNaN);
  *lat = hn::IfThenElse(inside, hn::Mul(phi, Const(angles::kRadToDeg)), nan);
  *lon = hn::IfThenElse(inside, lonDeg, nan);
}

}  // namespace ae

// The vector kernel of the family (padding: (0, the central meridian) and the false origin).
template <>
struct VectorKernel<aea_exact::Constants> {
  using C = aea_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, ae)
  // No conformal series: every zone takes the vector kernel.
  static bool Holds(const C&) { return true; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{0.0, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};
}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_ALBERS_INL_H_
