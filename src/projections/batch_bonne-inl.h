// Bonne over arrays of points, one vector of points at a time: the
// formulas of bonne_exact.cpp (Snyder 1987, ch. 19, ellipsoidal, and its
// limit the Sinusoidal, ch. 30), operation for operation, with the vector
// maths and rules of batch_kernels-inl.h (lanes on their own, branches as
// masks, no fused multiply-add).  Included by batch_kernels.cpp once per
// target; the guard toggles with HWY_TARGET_TOGGLE.
//
// Departures from the scalar kernel, each within a unit or two in the last
// place of what it computes: sin E of eq. 19-9 is 2 sin(E/2) cos(E/2), from
// the one sine and cosine of E/2 that the northing needs as well (by the
// Taylor sums alone while every lane's E/2 is near 0, SinCosNearZero); the
// meridian distance's sin 2phi and cos 2phi come from sin phi and cos phi
// (as the Cassini-Soldner kernel), its forward series is summed as a
// polynomial in 2 cos 2phi (Constants::toMuInX) in Estrin's order instead
// of Clenshaw's chain, and sqrt(x^2 + (Q - y)^2) is taken
// without the library's hypot (no overflow for coordinates below 1e150 m).
//
// The standard parallel of exactly 0 (the Sinusoidal) is a property of the
// zone, chosen once per call; a pole's m (6e-17, the library's cosine of
// pi/2) keeps the longitude's division finite, and a lane where m is 0
// takes the central meridian, as the scalar kernel.
//
// Legend: phi latitude, dlam longitude difference (radians); M meridian
// distance (Mphi at phi); M1, Q at the standard parallel; m as eq. 14-15; rho polar
// radius; E polar angle; a semi-major axis.
#if defined(ZONVERT_BATCH_BONNE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_BONNE_INL_H_
#undef ZONVERT_BATCH_BONNE_INL_H_
#else
#define ZONVERT_BATCH_BONNE_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/angles.h"
#include "projections/batch_kernels-inl.h"
#include "projections/batch_near_zero-inl.h"
#include "projections/bonne_exact.h"
#include "projections/meridian_exact.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {
namespace bn {

// a m of eq. 14-15 from sin phi and cos phi: a cos phi / (1 - e^2 sin^2
// phi)^(1/2).
HWY_INLINE V ParallelRadius(const meridian_exact::Series& s, V sinPhi, V cosPhi) {
  const V w = hn::Sub(Const(1.0), hn::Mul(Const(s.e2), hn::Mul(sinPhi, sinPhi)));
  return hn::Mul(Const(s.a), hn::Div(cosPhi, hn::Sqrt(w)));
}

// The latitude (radians) of the meridian distance m (metres):
// meridian_exact::Latitude, phi = mu + sum toPhi_j sin 2j mu, mu = m / A.
template <class M>
HWY_INLINE V LatitudeOfDistance(const meridian_exact::Series& s, V m) {
  const V mu = hn::Div(m, Const(s.A));
  V sin2Mu, cos2Mu;
  M::SinCos(Tag(), hn::Mul(Const(2.0), mu), &sin2Mu, &cos2Mu);
  return hn::Add(mu, cs::SineSeries(s.toPhi, sin2Mu, cos2Mu));
}

template <class M>
HWY_INLINE void Forward(const bonne_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  const meridian_exact::Series& s = k.meridian;
  const V two = Const(2.0);
  const V phi = hn::Mul(lat, Const(angles::kDegToRad));
  const V dlam = hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))), Const(angles::kDegToRad));
  V sinPhi, cosPhi;
  M::SinCos(d, phi, &sinPhi, &cosPhi);
  // meridian distance A (phi + sum toMu_j sin 2j phi), the sum as sin 2phi
  // times its polynomial in X = 2 cos 2phi
  const V sin2 = hn::Mul(hn::Mul(two, sinPhi), cosPhi);
  const V X = hn::Mul(two, hn::Mul(hn::Sub(cosPhi, sinPhi), hn::Add(cosPhi, sinPhi)));
  const V Mphi = hn::Mul(Const(s.A), hn::Add(phi, hn::Mul(Polynomial(k.toMuInX, X), sin2)));
  if (k.sinusoidal) {
    *x = hn::Add(Const(k.x0), hn::Mul(ParallelRadius(s, sinPhi, cosPhi), dlam));
    *y = hn::Add(Const(k.y0), Mphi);
    return;
  }
  const V rho = hn::Add(Const(k.Q), hn::Sub(Const(k.M1), Mphi));  // eq. 19-7
  // eq. 19-8, E = a m dlam / rho as a cos phi dlam / (sqrt(1 - e^2 sin^2 phi) rho):
  // one division
  const V w = hn::Sub(Const(1.0), hn::Mul(Const(s.e2), hn::Mul(sinPhi, sinPhi)));
  const V E = hn::Div(hn::Mul(hn::Mul(Const(s.a), cosPhi), dlam), hn::Mul(hn::Sqrt(w), rho));
  V halfSin, halfCos;
  SinCosNearZero<M>(hn::Mul(Const(0.5), E), &halfSin, &halfCos);
  const V sinE = hn::Mul(hn::Mul(two, halfSin), halfCos);
  // eqs. 19-9, 19-10, the northing as (M - M1) + 2 rho sin^2(E/2)
  *x = hn::Add(Const(k.x0), hn::Mul(rho, sinE));
  *y = hn::Add(Const(k.y0), hn::Add(hn::Sub(Mphi, Const(k.M1)),
                                    hn::Mul(hn::Mul(two, rho), hn::Mul(halfSin, halfSin))));
}

template <class M>
HWY_INLINE void Inverse(const bonne_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const Tag d;
  const meridian_exact::Series& s = k.meridian;
  const V X = hn::Sub(x, Const(k.x0));
  const V Y = hn::Sub(y, Const(k.y0));
  V phi;
  V rho = hn::Zero(d);  // polar radius and angle (not the Sinusoidal)
  V E = hn::Zero(d);
  if (k.sinusoidal) {
    phi = LatitudeOfDistance<M>(s, Y);
  } else {
    const V h = hn::Sub(Const(k.Q), Y);
    rho = hn::Mul(Const(k.sign), hn::Sqrt(hn::Add(hn::Mul(X, X), hn::Mul(h, h))));  // eq. 19-11
    // Q - rho without the cancellation of two large numbers
    const V QMinusRho =
        hn::Div(hn::Sub(hn::Mul(Y, hn::Sub(Const(2.0 * k.Q), Y)), hn::Mul(X, X)),
                hn::Add(Const(k.Q), rho));
    phi = LatitudeOfDistance<M>(s, hn::Add(Const(k.M1), QMinusRho));  // eq. 19-12
    E = Atan2<M>(hn::Mul(Const(k.sign), X), hn::Mul(Const(k.sign), h));
  }
  V sinPhi, cosPhi;
  M::SinCos(d, phi, &sinPhi, &cosPhi);
  const V am = ParallelRadius(s, sinPhi, cosPhi);
  const Mask noParallel = hn::Eq(am, hn::Zero(d));
  const V safeAm = hn::IfThenElse(noParallel, Const(1.0), am);
  // eq. 19-15 (the Sinusoidal: x / (a m))
  const V dlam =
      hn::IfThenZeroElse(noParallel, hn::Div(k.sinusoidal ? X : hn::Mul(rho, E), safeAm));
  *lat = hn::Mul(phi, Const(angles::kRadToDeg));
  *lon = ReduceDegrees(hn::Add(Const(k.lon0Deg), hn::Mul(dlam, Const(angles::kRadToDeg))));
}

}  // namespace bn

// The vector kernel of the family (padding: the origin, both ways).
template <>
struct VectorKernel<bonne_exact::Constants> {
  using C = bonne_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, bn)
  // No conformal series: every zone takes the vector kernel.
  static bool Holds(const C&) { return true; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{k.lat1Deg, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};
}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_BONNE_INL_H_
