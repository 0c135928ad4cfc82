// Lambert azimuthal equal area over arrays of points, one vector of points
// at a time: the formulas of lambert_azimuthal_equal_area_exact.cpp (EPSG
// Guidance Note 7-2; Snyder 1987, ch. 24, eqs. 3-11, 3-12, 3-16, 3-18),
// operation for operation, with the vector maths and rules of
// batch_kernels-inl.h (lanes on their own, branches as masks, no fused
// multiply-add).  Included by batch_kernels.cpp once per target; the guard
// toggles with HWY_TARGET_TOGGLE.
//
// Departures from the scalar kernel, each within a unit or two in the last
// place of what it computes: the authalic latitude's sine and cosine of
// twice the angle come from sin b' algebraically (cos b' = sqrt((1 - sin
// b')(1 + sin b')), b' itself by the two-argument arctangent of the two),
// which only starts Newton's method; the arctangent of eq. 3-12 is the
// series of conformal::Atanh (|e sin phi| stays below 0.1 for every
// reference ellipsoid); the sine and cosine of dlam by the Taylor sums
// alone while every lane's angle is near 0 (SinCosNearZero, the same
// bits).  Newton's method runs until every lane has stopped, each lane
// stopping where the scalar loop does; a step takes one division (q -
// q(phi) over a common denominator) and the first step the sine and cosine
// of the series' start from those of b' and of the series' small sum
// (angle addition) instead of a sine and cosine of its own.  The aspect (oblique or polar) is
// the zone's: one branch per vector, not per lane.
//
// Not-a-number where the scalar kernel gives it: latitudes beyond +-90 (or
// not a number) and the origin's antipode on the forward, grid points
// beyond the antipode's circle (or the opposite pole's) on the inverse.
//
// Legend: phi latitude, lam longitude (radians); dlam = lam - lam0; q
// authalic function (qP at the pole); b authalic latitude (b0 of the
// origin); Rq radius of the authalic sphere, D its scale correction; B
// radial factor; rho radius on the grid; C angular distance.
#if defined(ZONVERT_BATCH_LAEA_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_LAEA_INL_H_
#undef ZONVERT_BATCH_LAEA_INL_H_
#else
#define ZONVERT_BATCH_LAEA_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/angles.h"
#include "projections/batch_kernels-inl.h"
#include "projections/batch_near_zero-inl.h"
#include "projections/conformal_latitude.h"
#include "projections/lambert_azimuthal_equal_area_exact.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {
namespace la {

using laea_exact::Aspect;

// The bound on |phi - b'| of the inverse's series start below which its
// sine and cosine are Taylor sums (radians).
constexpr double kSmallDelta = 0.01;

// q of eq. 3-12 from sin phi: (1 - e^2) [sin phi / (1 - e^2 sin^2 phi) +
// atanh(e sin phi) / e], 2 sin phi for the sphere.
template <class M>
HWY_INLINE V Q(const laea_exact::Constants& k, V sinPhi) {
  const V one = Const(1.0);
  const V w = hn::Sub(one, hn::Mul(hn::Mul(Const(k.e2), sinPhi), sinPhi));
  const V atanhOverE =
      k.e > 0.0 ? hn::Div(Atanh<M>(hn::Mul(Const(k.e), sinPhi)), Const(k.e)) : sinPhi;
  return hn::Mul(Const(1.0 - k.e2), hn::Add(hn::Div(sinPhi, w), atanhOverE));
}

template <class M>
HWY_INLINE void Forward(const laea_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  const V one = Const(1.0);
  const V dLam = hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))), Const(angles::kDegToRad));
  V sinPhi, cosPhi;
  M::SinCos(d, hn::Mul(lat, Const(angles::kDegToRad)), &sinPhi, &cosPhi);
  const V q = Q<M>(k, sinPhi);
  V sinDLam, cosDLam;
  SinCosNearZero<M>(dLam, &sinDLam, &cosDLam);
  const Mask inside = hn::Le(AbsV(lat), Const(conformal::kPoleDeg));  // false for not-a-number
  const V nan = Const(kNaN);
  if (k.aspect != Aspect::kOblique) {
    const double sign = k.aspect == Aspect::kNorthPole ? 1.0 : -1.0;
    const V rho = hn::Mul(Const(k.a),
                          hn::Sqrt(hn::Max(hn::Zero(d), hn::Sub(Const(k.qPole),
                                                                hn::Mul(Const(sign), q)))));
    *x = hn::IfThenElse(inside, hn::Add(Const(k.x0), hn::Mul(rho, sinDLam)), nan);
    *y = hn::IfThenElse(inside, hn::Sub(Const(k.y0), hn::Mul(Const(sign), hn::Mul(rho, cosDLam))),
                        nan);
    return;
  }
  const V sinBeta = hn::Min(one, hn::Max(Const(-1.0), hn::Div(q, Const(k.qPole))));
  const V cosBeta = hn::Sqrt(hn::Mul(hn::Sub(one, sinBeta), hn::Add(one, sinBeta)));
  const V t = hn::Add(hn::Add(one, hn::Mul(Const(k.sinBeta0), sinBeta)),
                      hn::Mul(hn::Mul(Const(k.cosBeta0), cosBeta), cosDLam));
  const Mask ok = hn::And(inside, hn::Ge(t, Const(laea_exact::kAntipodeTolerance)));
  const V B = hn::Mul(Const(k.Rq), hn::Sqrt(hn::Div(Const(2.0), t)));
  const V east = hn::Add(Const(k.x0), hn::Mul(hn::Mul(hn::Mul(B, Const(k.D)), cosBeta), sinDLam));
  const V v = hn::Sub(hn::Mul(Const(k.cosBeta0), sinBeta),
                      hn::Mul(hn::Mul(Const(k.sinBeta0), cosBeta), cosDLam));
  const V north = hn::Add(Const(k.y0), hn::Mul(hn::Div(B, Const(k.D)), v));
  *x = hn::IfThenElse(ok, east, nan);
  *y = hn::IfThenElse(ok, north, nan);
}

template <class M>
HWY_INLINE void Inverse(const laea_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const Tag d;
  const V one = Const(1.0);
  const V two = Const(2.0);
  const V dE = hn::Sub(x, Const(k.x0));
  const V dN = hn::Sub(y, Const(k.y0));
  V sinBeta, dLam;
  if (k.aspect != Aspect::kOblique) {
    const double sign = k.aspect == Aspect::kNorthPole ? 1.0 : -1.0;
    const V rhoOverA = hn::Div(hn::Sqrt(hn::Add(hn::Mul(dE, dE), hn::Mul(dN, dN))), Const(k.a));
    sinBeta = hn::Mul(Const(sign),
                      hn::Sub(one, hn::Div(hn::Mul(rhoOverA, rhoOverA), Const(k.qPole))));
    dLam = Atan2<M>(dE, hn::Mul(Const(-sign), dN));
  } else {
    const V u = hn::Div(dE, Const(k.D));
    const V w = hn::Mul(Const(k.D), dN);
    const V rho = hn::Sqrt(hn::Add(hn::Mul(u, u), hn::Mul(w, w)));
    const V s = hn::Div(rho, Const(2.0 * k.Rq));  // sin(C / 2)
    const V cosHalfC = hn::Sqrt(hn::Mul(hn::Sub(one, s), hn::Add(one, s)));
    const V sinCOverRho = hn::Div(cosHalfC, Const(k.Rq));
    const V cosC = hn::Sub(one, hn::Mul(hn::Mul(two, s), s));
    const V inner = hn::Mul(hn::Mul(Const(k.D), dN), sinCOverRho);
    const V sinB = hn::Add(hn::Mul(cosC, Const(k.sinBeta0)), hn::Mul(inner, Const(k.cosBeta0)));
    const V dL = Atan2<M>(hn::Mul(dE, sinCOverRho),
                          hn::Sub(hn::Mul(Const(k.D * k.cosBeta0), cosC),
                                  hn::Mul(hn::Mul(Const(k.D * k.D), dN),
                                          hn::Mul(Const(k.sinBeta0), sinCOverRho))));
    // the antipode's circle, rounded outward
    const Mask edge =
        hn::And(hn::Gt(s, one), hn::Le(s, Const(1.0 + laea_exact::kEdgeTolerance)));
    sinBeta = hn::IfThenElse(edge, Const(-k.sinBeta0), sinB);
    dLam = hn::IfThenElse(edge, Const(std::atan2(0.0, -1.0)), dL);
  }
  const Mask inside = hn::Le(AbsV(sinBeta), Const(1.0 + laea_exact::kEdgeTolerance));
  const V r = hn::Min(one, hn::Max(Const(-1.0), sinBeta));
  // the pole where |sin b'| reaches 1, else the series' start and Newton's method
  const Mask pole = hn::Not(hn::Lt(AbsV(r), one));
  const V rr = hn::IfThenZeroElse(pole, r);
  const V q = hn::Mul(Const(k.qPole), rr);
  const V cosBeta = hn::Sqrt(hn::Mul(hn::Sub(one, rr), hn::Add(one, rr)));
  const V beta = Atan2<M>(rr, cosBeta);
  // eq. 3-18 by Clenshaw's recurrence: sum of c[j] sin(2 j beta), j = 1..3
  const V sin2Beta = hn::Mul(hn::Mul(two, rr), cosBeta);
  const V twoCos2Beta = hn::Mul(two, hn::Mul(hn::Sub(cosBeta, rr), hn::Add(cosBeta, rr)));
  const V b3 = Const(k.authalic[2]);
  const V b2 = hn::Add(Const(k.authalic[1]), hn::Mul(twoCos2Beta, b3));
  const V b1 = hn::Sub(hn::Add(Const(k.authalic[0]), hn::Mul(twoCos2Beta, b2)), b3);
  const V delta = hn::Mul(b1, sin2Beta);  // phi - b' of the series
  V phi = hn::Add(beta, delta);
  // The first step's sine and cosine of phi from those of b' and of the
  // small delta (sin(b' + delta), cos(b' + delta)), the later steps' by
  // M::SinCos.  |delta| <= |c1| + |c2| + |c3| (a few thousandths of a
  // radian on any reference ellipsoid): below kSmallDelta the Taylor sums
  // to delta^5 and delta^6 leave less than 1e-18; a zone beyond takes
  // M::SinCos for every step.
  V sinPhi, cosPhi;
  const bool smallDelta = std::fabs(k.authalic[0]) + std::fabs(k.authalic[1]) +
                              std::fabs(k.authalic[2]) <= kSmallDelta;
  if (smallDelta) {
    const V z = hn::Mul(delta, delta);
    const V sinDelta = hn::Mul(
        delta, hn::Add(one, hn::Mul(z, hn::Add(Const(-1.0 / 6.0), hn::Mul(z, Const(1.0 / 120.0))))));
    const V cosDelta = hn::Add(
        one, hn::Mul(z, hn::Add(Const(-0.5), hn::Mul(z, hn::Add(Const(1.0 / 24.0),
                                                              hn::Mul(z, Const(-1.0 / 720.0)))))));
    sinPhi = hn::Add(hn::Mul(rr, cosDelta), hn::Mul(cosBeta, sinDelta));
    cosPhi = hn::Sub(hn::Mul(cosBeta, cosDelta), hn::Mul(rr, sinDelta));
  }
  // eq. 3-16, lane by lane: a lane stops after a step below the tolerance
  // (or not a number), as the scalar loop.  One division a step: with A =
  // atanh(e sin phi) / e, q - q(phi) = (q w - (1 - e^2)(sin phi + A w)) / w,
  // so dphi = (q w - (1 - e^2)(sin phi + A w)) w / (2 (1 - e^2) cos phi).
  const V e2m = Const(1.0 - k.e2);
  const V twoE2m = Const(2.0 * (1.0 - k.e2));
  const V inverseE = Const(k.e > 0.0 ? 1.0 / k.e : 0.0);
  const V tolerance = Const(conformal::kNewtonTolerance);
  Mask active = hn::AndNot(pole, inside);
  for (int step = 0; step < laea_exact::kMaxNewtonSteps && !hn::AllFalse(d, active); ++step) {
    if (step > 0 || !smallDelta) M::SinCos(d, phi, &sinPhi, &cosPhi);
    const V w = hn::Sub(one, hn::Mul(hn::Mul(Const(k.e2), sinPhi), sinPhi));
    const V A = k.e > 0.0 ? hn::Mul(Atanh<M>(hn::Mul(Const(k.e), sinPhi)), inverseE) : sinPhi;
    const V residual = hn::Sub(hn::Mul(q, w), hn::Mul(e2m, hn::Add(sinPhi, hn::Mul(A, w))));
    const V dPhi = hn::Div(hn::Mul(residual, w), hn::Mul(twoE2m, cosPhi));
    phi = hn::IfThenElse(active, hn::Add(phi, dPhi), phi);
    active = hn::And(active, hn::Ge(AbsV(dPhi), tolerance));
  }
  phi = hn::IfThenElse(pole, hn::CopySign(Const(conformal::kPoleDeg * angles::kDegToRad), r), phi);
  const V lonDeg = ReduceDegrees(hn::Add(Const(k.lon0Deg), hn::Mul(dLam, Const(angles::kRadToDeg))));
  const V nan = Const(kNaN);
  *lat = hn::IfThenElse(inside, hn::Mul(phi, Const(angles::kRadToDeg)), nan);
  *lon = hn::IfThenElse(inside, lonDeg, nan);
}

}  // namespace la

// The vector kernel of the family (padding: the origin and the false origin).
template <>
struct VectorKernel<laea_exact::Constants> {
  using C = laea_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, la)
  // No conformal series: every zone takes the vector kernel.
  static bool Holds(const C&) { return true; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{k.lat0Deg, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};
}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_LAEA_INL_H_
