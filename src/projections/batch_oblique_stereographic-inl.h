// Oblique Stereographic over arrays of points, one vector of points at a
// time: the formulas of oblique_stereographic_exact.cpp (EPSG Guidance
// Note 7-2, section 3.2.2, on the isometric latitude), operation for
// operation, with the vector maths and rules of batch_kernels-inl.h (lanes
// on their own, branches as masks, no fused multiply-add).  Included by
// batch_kernels.cpp once per target; the guard toggles with
// HWY_TARGET_TOGGLE.
//
// Departures from the scalar kernel, each within a unit or two in the last
// place of what it computes: the latitude of tau' by its series
// (LatitudeOfTaup, as the other conformal kernels) instead of Newton's
// method; the horizontal part of the inverse as a square root of the sum of
// squares instead of hypot; the forward's 2 R k0 / D once for both offsets.
// The sine and cosine of dL by the Taylor sums alone while every lane's
// angle is near 0 (SinCosNearZero, the same bits).
//
// Not-a-number where the scalar kernel gives it: latitudes beyond +-90 (or
// not a number) and the antipode of the origin on the conformal sphere on
// the forward, not-a-number on the inverse, and everywhere for a Definition
// without a result (2 R k0 not a number).
//
// Legend: phi latitude, lam longitude (radians); psi isometric latitude;
// q = n psi + (1/2) ln c, the sphere's isometric latitude (sin chi = tanh q);
// dL = Lambda - Lambda0 on the sphere.
#if defined(ZONVERT_BATCH_OBLIQUE_STEREOGRAPHIC_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_OBLIQUE_STEREOGRAPHIC_INL_H_
#undef ZONVERT_BATCH_OBLIQUE_STEREOGRAPHIC_INL_H_
#else
#define ZONVERT_BATCH_OBLIQUE_STEREOGRAPHIC_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/angles.h"
#include "projections/batch_kernels-inl.h"
#include "projections/batch_near_zero-inl.h"
#include "projections/conformal_latitude.h"
#include "projections/oblique_stereographic_exact.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {
namespace os {

// |psi| beyond which sinh psi overflows the vector exponential: there tau'
// is taken as infinite (the pole).
constexpr double kPsiMax = 700.0;

// sinh x and cosh x from |x|, as the scalar kernel's SinhCosh.
template <class M>
HWY_INLINE void SignedSinhCosh(V x, V* sinhX, V* coshX) {
  V s;
  SinhCosh<M>(AbsV(x), &s, coshX);
  *sinhX = hn::CopySign(s, x);
}

template <class M>
HWY_INLINE void Forward(const sterea_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  V sinPhi, cosPhi;
  SinCosLatitude<M>(hn::Mul(lat, Const(angles::kDegToRad)), &sinPhi, &cosPhi);
  const V psi = IsometricOfTaup<M>(TaupOfSinCos(sinPhi, cosPhi, k.conformal));
  V sh, ch;
  SignedSinhCosh<M>(hn::Add(hn::Mul(Const(k.n), psi), Const(k.halfLogC)), &sh, &ch);
  const V dL = hn::Mul(Const(k.n), hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))),
                                           Const(angles::kDegToRad)));
  V sinDL, cosDL;
  SinCosNearZero<M>(dL, &sinDL, &cosDL);
  // D = B cosh q, zero at the antipode of the origin
  const V dNumerator =
      hn::Add(hn::Add(ch, hn::Mul(sh, Const(k.sinChi0))), hn::Mul(Const(k.cosChi0), cosDL));
  const Mask inside = hn::And(hn::Le(AbsV(lat), Const(conformal::kPoleDeg)),
                              hn::Gt(dNumerator, hn::Zero(d)));  // false for not-a-number
  const V nan = Const(kNaN);
  // 2 R k0 / D once for both offsets
  const V scale = hn::Div(Const(k.twoRk0), dNumerator);
  const V east = hn::Add(Const(k.x0), hn::Mul(scale, sinDL));
  const V north = hn::Add(
      Const(k.y0),
      hn::Mul(scale, hn::Sub(hn::Mul(sh, Const(k.cosChi0)), hn::Mul(Const(k.sinChi0), cosDL))));
  *x = hn::IfThenElse(inside, east, nan);
  *y = hn::IfThenElse(inside, north, nan);
}

template <class M>
HWY_INLINE void Inverse(const sterea_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const V one = Const(1.0);
  const V two = Const(2.0);
  const V u = hn::Div(hn::Sub(x, Const(k.x0)), Const(k.twoRk0));
  const V v = hn::Div(hn::Sub(y, Const(k.y0)), Const(k.twoRk0));
  const V oneMinusT = hn::Sub(hn::Mul(hn::Sub(one, u), hn::Add(one, u)), hn::Mul(v, v));
  // (1 + t) cos chi sin dL, (1 + t) cos chi cos dL, (1 + t) sin chi
  const V east = hn::Mul(two, u);
  const V north = hn::Sub(hn::Mul(oneMinusT, Const(k.cosChi0)),
                          hn::Mul(hn::Mul(two, v), Const(k.sinChi0)));
  const V up = hn::Add(hn::Mul(oneMinusT, Const(k.sinChi0)),
                       hn::Mul(hn::Mul(two, v), Const(k.cosChi0)));
  const V horizontal = hn::Sqrt(hn::Add(hn::Mul(east, east), hn::Mul(north, north)));
  const V tanChi = hn::Div(up, horizontal);
  const V psi = hn::Div(hn::Sub(IsometricOfTaup<M>(tanChi), Const(k.halfLogC)), Const(k.n));
  V taup, coshPsi;
  SignedSinhCosh<M>(psi, &taup, &coshPsi);
  const Mask huge = hn::Gt(AbsV(psi), Const(kPsiMax));
  taup = hn::IfThenElse(huge, hn::CopySign(Const(kInfinity), psi), taup);
  const V phi = LatitudeOfTaup<M>(taup, k.conformal);
  const V dL = Atan2<M>(east, north);
  *lat = hn::Mul(phi, Const(angles::kRadToDeg));
  *lon = ReduceDegrees(
      hn::Add(Const(k.lon0Deg), hn::Mul(hn::Div(dL, Const(k.n)), Const(angles::kRadToDeg))));
}

}  // namespace os

// The vector kernel of the family (padding: the natural origin and the false origin).
template <>
struct VectorKernel<sterea_exact::Constants> {
  using C = sterea_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, os)
  // An ellipsoid whose conformal series is not summed (eccentricity beyond
  // 0.1: no reference ellipsoid) takes the scalar kernel point by point.
  static bool Holds(const C& k) { return k.conformal.summed; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{45.0, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};
}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_OBLIQUE_STEREOGRAPHIC_INL_H_
