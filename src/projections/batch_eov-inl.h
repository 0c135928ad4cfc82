// The exact kernel of the Hungarian national grid (oblique_mercator_exact.cpp)
// over a vector of points: the double projection through the Gauss sphere
// operation for operation, with the vector maths of batch_kernels-inl.h
// (included before this file by batch_kernels.cpp, once per instruction
// set; the guard toggles with HWY_TARGET_TOGGLE).  The inverse takes the
// latitude of the isometric latitude psi by tau' = sinh psi and the series
// of the latitude in the conformal latitude, as the other batch kernels
// do, where the scalar kernel runs Newton's method.
//
// Not-a-number where the scalar kernel gives it: not-a-number in, the
// poles (atanh of sin phi = +-1 is infinite, and so is e^S), and grid
// points whose e^t overflows.
#if defined(ZONVERT_BATCH_EOV_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_EOV_INL_H_
#undef ZONVERT_BATCH_EOV_INL_H_
#else
#define ZONVERT_BATCH_EOV_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/angles.h"
#include "projections/batch_kernels-inl.h"
#include "projections/conformal_latitude.h"
#include "projections/oblique_mercator_exact.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {
namespace eov {

// Beyond this |psi| sinh psi is taken as infinite (the latitude a pole).
constexpr double kPsiMax = 700.0;

// tanh s and 1 / cosh s from e^s, as the scalar kernel forms them.
HWY_INLINE void TanhSechOfExp(V expS, V* tanhS, V* sechS) {
  const V expMinusS = hn::Div(Const(1.0), expS);
  const V sum = hn::Add(expS, expMinusS);
  *tanhS = hn::Div(hn::Sub(expS, expMinusS), sum);
  *sechS = hn::Div(Const(2.0), sum);
}

template <class M>
HWY_INLINE void Forward(const eov_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  // the Gauss sphere: S = alpha psi + K, psi = atanh(sin phi) - e atanh(e sin phi)
  V sinPhi, cosPhi;
  M::SinCos(d, hn::Mul(lat, Const(angles::kDegToRad)), &sinPhi, &cosPhi);
  const V psi =
      hn::Sub(Atanh<M>(sinPhi), hn::Mul(Const(k.e), Atanh<M>(hn::Mul(Const(k.e), sinPhi))));
  const V S = hn::Add(hn::Mul(Const(k.alpha), psi), Const(k.K));
  V sinB, cosB;
  TanhSechOfExp(M::Exp(d, S), &sinB, &cosB);
  const V l = hn::Mul(hn::Mul(Const(k.alpha), ReduceDegrees(hn::Sub(lon, Const(k.lam0Deg)))),
                      Const(angles::kDegToRad));
  V sinL, cosL;
  M::SinCos(d, l, &sinL, &cosL);
  // the rotation (Snyder eqs. 5-7, 5-8)
  const V sinB0 = Const(k.sinB0);
  const V cosB0 = Const(k.cosB0);
  const V sinBp = hn::Sub(hn::Mul(cosB0, sinB), hn::Mul(hn::Mul(sinB0, cosB), cosL));
  const V cosBpSinLp = hn::Mul(cosB, sinL);
  const V cosBpCosLp = hn::Add(hn::Mul(sinB0, sinB), hn::Mul(hn::Mul(cosB0, cosB), cosL));
  // Mercator on the rotated sphere (Snyder eqs. 7-1, 7-2)
  *x = hn::Add(Const(k.x0), hn::Mul(Const(k.kR), Atan2<M>(cosBpSinLp, cosBpCosLp)));
  *y = hn::Add(Const(k.y0), hn::Mul(Const(k.kR), Atanh<M>(sinBp)));
}

template <class M>
HWY_INLINE void Inverse(const eov_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const Tag d;
  // Mercator on the rotated sphere, inverse (Snyder eqs. 7-4, 7-5)
  const V t = hn::Div(hn::Sub(y, Const(k.y0)), Const(k.kR));
  V sinBp, cosBp;
  TanhSechOfExp(M::Exp(d, t), &sinBp, &cosBp);
  V sinLp, cosLp;
  M::SinCos(d, hn::Div(hn::Sub(x, Const(k.x0)), Const(k.kR)), &sinLp, &cosLp);
  // the rotation back to the Gauss sphere
  const V sinB0 = Const(k.sinB0);
  const V cosB0 = Const(k.cosB0);
  const V sinB = hn::Add(hn::Mul(cosB0, sinBp), hn::Mul(hn::Mul(sinB0, cosBp), cosLp));
  const V l = Atan2<M>(hn::Mul(cosBp, sinLp),
                       hn::Sub(hn::Mul(hn::Mul(cosB0, cosBp), cosLp), hn::Mul(sinB0, sinBp)));
  // the ellipsoid: psi = (S - K) / alpha, tau' = sinh psi
  const V psi = hn::Div(hn::Sub(Atanh<M>(sinB), Const(k.K)), Const(k.alpha));
  const Mask huge = hn::Gt(AbsV(psi), Const(kPsiMax));  // the poles; false for not-a-number
  V taup, coshPsi;
  SinhCosh<M>(hn::IfThenZeroElse(huge, psi), &taup, &coshPsi);
  taup = hn::IfThenElse(huge, hn::CopySign(Const(kInfinity), psi), taup);
  *lat = hn::Mul(LatitudeOfTaup<M>(taup, k.conformal), Const(angles::kRadToDeg));
  *lon = ReduceDegrees(hn::Add(Const(k.lam0Deg),
                               hn::Mul(hn::Div(l, Const(k.alpha)), Const(angles::kRadToDeg))));
}

}  // namespace eov

// The vector kernel of the family (padding: the central meridian on the equator and the false origin).
template <>
struct VectorKernel<eov_exact::Constants> {
  using C = eov_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, eov)
  // An ellipsoid whose conformal series is not summed (eccentricity beyond
  // 0.1: no reference ellipsoid) takes the scalar kernel point by point.
  static bool Holds(const C& k) { return k.conformal.summed; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{0.0, k.lam0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};
}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_EOV_INL_H_
