// Popular Visualisation Pseudo Mercator over arrays of points, one vector
// of points at a time: the formulas of pseudo_mercator_exact.cpp (EPSG
// Guidance Note 7-2, section 3.5.1.1), operation for operation, with the
// vector maths and rules of batch_kernels-inl.h (lanes on their own,
// branches as masks, no fused multiply-add).  Included by
// batch_kernels.cpp once per target; the guard toggles with
// HWY_TARGET_TOGGLE.
//
// Departures from the scalar kernel, each within a unit or two in the last
// place of what it computes: the two logarithms of psi from one division
// (LogPair), sinh psi from one expm1 (SinhCosh), the arctangent by Atan2's
// table.
//
// Not-a-number where the scalar kernel gives it: latitudes beyond +-90 (or
// not a number) on the forward; the poles go to -/+ infinity, and a
// northing beyond the exponential's range comes back as the pole.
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

// |psi| beyond which sinh psi overflows the vector exponential: there the
// latitude is the pole (the scalar sinh overflows to infinity beyond 710).
constexpr double kPsiMax = 700.0;

template <class M>
HWY_INLINE void Forward(const webmerc_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  const V lam = hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))), Const(angles::kDegToRad));
  V sinPhi, cosPhi;
  SinCosLatitude<M>(hn::Mul(lat, Const(angles::kDegToRad)), &sinPhi, &cosPhi);
  // psi = ln(1 + |sin phi|) - ln cos phi with the sign of phi, the
  // rounding of the difference carried into a psi
  V logSum, logCos;
  LogPair(hn::Add(Const(1.0), AbsV(sinPhi)), cosPhi, &logSum, &logCos);
  const SumV absPsi = TwoSum(logSum, hn::Neg(logCos));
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
  V sinhPsi, coshPsi;
  SinhCosh<M>(psi, &sinhPsi, &coshPsi);
  // tan phi = sinh psi; beyond the exponential's range the pole
  const Mask huge = hn::Gt(AbsV(psi), Const(kPsiMax));
  V phi = Atan2<M>(hn::IfThenElse(huge, hn::CopySign(Const(1.0), psi), sinhPsi),
                   hn::IfThenElse(huge, hn::Zero(Tag()), Const(1.0)));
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
