// Popular Visualisation Pseudo Mercator over arrays of points, one vector
// of points at a time: the formulas of pseudo_mercator_exact.cpp (EPSG
// Guidance Note 7-2, section 3.5.1.1), operation for operation, with the
// vector maths and rules of batch_kernels-inl.h (lanes on their own,
// branches as masks, no fused multiply-add).  Included by
// batch_kernels.cpp once per target; the guard toggles with
// HWY_TARGET_TOGGLE.
//
// Departures from the scalar kernel, each within a unit or two in the last
// place of what it computes: psi as one logarithm of the quotient (1 +
// |sin phi|) / cos phi with the quotient's rounding carried beside it
// (instead of the difference of two logarithms); the inverse's latitude as
// 2 atan(tanh(psi / 2)) (the same angle as atan(sinh psi)) from one expm1,
// one division and the arctangent table without its octants.
//
// Not-a-number where the scalar kernel gives it: latitudes beyond +-90 (or
// not a number) on the forward; the poles go to -/+ infinity, and a
// northing beyond |psi| = 40 comes back as the pole.
//
// Legend: phi latitude, lam longitude (radians); psi isometric latitude of
// the sphere of radius a.
#if defined(ZONVERT_BATCH_PSEUDO_MERCATOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_PSEUDO_MERCATOR_INL_H_
#undef ZONVERT_BATCH_PSEUDO_MERCATOR_INL_H_
#else
#define ZONVERT_BATCH_PSEUDO_MERCATOR_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/angles.h"
#include "projections/batch_kernels-inl.h"
#include "projections/pseudo_mercator_exact.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {
namespace wm {

// |psi| beyond which tanh(psi / 2) rounds to +-1: e^40 - 1 (2.4e17) plus 2
// rounds to itself.
constexpr double kPsiTanhOne = 40.0;

template <class M>
HWY_INLINE void Forward(const webmerc_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  const V lam = hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))), Const(angles::kDegToRad));
  V sinPhi, cosPhi;
  SinCosLatitude<M>(hn::Mul(lat, Const(angles::kDegToRad)), &sinPhi, &cosPhi);
  // |psi| = ln(1 + |sin phi|) - ln cos phi = ln r, r = (1 + |sin phi|) / cos
  // phi, with the sign of phi: one logarithm of the rounded quotient r and
  // the quotient's rounding carried beside it, ln(u / c) - ln r = (u - r c)
  // / u to first order (u = 1 + |sin phi| in [1, 2], c = cos phi; r c by
  // Dekker's exact product, 1 / u by 1.5 - u / 2, within 12.5 %, of a term
  // below 1.2e-16), so that a psi is rounded about once, as the scalar
  // kernel's difference of two logarithms
  const V u = hn::Add(Const(1.0), AbsV(sinPhi));
  const V r = hn::Div(u, cosPhi);
  const SumV rc = TwoProductV(r, cosPhi);
  const V rounding = hn::Mul(hn::Sub(hn::Sub(u, rc.s), rc.e),
                             hn::Sub(Const(1.5), hn::Mul(Const(0.5), u)));
  const SumV absPsi{M::Log(d, r), rounding};
  const V sign = hn::IfThenElse(hn::Lt(sinPhi, hn::Zero(d)), Const(-1.0), Const(1.0));
  const SumV p = TwoProduct(k.a, hn::Mul(sign, absPsi.s));
  const SumV ys = TwoSum(Const(k.y0), p.s);
  const V rest = hn::Add(p.e, hn::Mul(Const(k.a), hn::Mul(sign, absPsi.e)));
  V yv = hn::Add(ys.s, hn::Add(ys.e, rest));
  // the poles at infinity, no result beyond them (not-a-number stays so)
  const V absLat = AbsV(lat);
  const Mask pole = hn::Eq(absLat, Const(90.0));
  const Mask inside = hn::Lt(absLat, Const(90.0));
  yv = hn::IfThenElse(inside, yv, Const(kNaN));
  yv = hn::IfThenElse(pole, hn::Add(Const(k.y0), hn::CopySign(Const(kInfinity), lat)), yv);
  *x = hn::Add(Const(k.x0), hn::Mul(Const(k.a), lam));
  *y = yv;
}

template <class M>
HWY_INLINE void Inverse(const webmerc_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const V psi = hn::Div(hn::Sub(y, Const(k.y0)), Const(k.a));
  // phi = atan(sinh psi) = 2 atan(tanh(psi / 2)), tanh(psi / 2) = u / (u + 2)
  // with u = e^psi - 1: one exponential, one division and an arctangent of
  // |t| <= 1.  Beyond |psi| = kPsiTanhOne, t rounds to +-1 (the exponential
  // stays finite).
  const Mask huge = hn::Gt(AbsV(psi), Const(kPsiTanhOne));
  const V u = M::Expm1(Tag(), hn::IfThenElse(huge, hn::CopySign(Const(kPsiTanhOne), psi), psi));
  const V t = hn::Div(u, hn::Add(u, Const(2.0)));
  const V phi = hn::Mul(Const(2.0), AtanUnit<M>(t));
  const V lam = hn::Div(hn::Sub(x, Const(k.x0)), Const(k.a));
  *lat = hn::Mul(phi, Const(angles::kRadToDeg));
  *lon = ReduceDegrees(hn::Add(Const(k.lon0Deg), hn::Mul(lam, Const(angles::kRadToDeg))));
}

}  // namespace wm

// The vector kernel of the family (padding: (0, the central meridian) and
// the false origin); every zone takes it.
template <>
struct VectorKernel<webmerc_exact::Constants> {
  using C = webmerc_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, wm)
  static bool Holds(const C&) { return true; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{0.0, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};

}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_PSEUDO_MERCATOR_INL_H_
