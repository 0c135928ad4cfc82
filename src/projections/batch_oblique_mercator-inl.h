// The Hotine Oblique Mercator exact kernel (hotine_oblique_mercator_exact.cpp,
// variants A and B) over a vector of points: the same double projection
// through the aposphere, step for step, with the vector maths of
// batch_kernels-inl.h (included before this file by batch_kernels.cpp,
// once per instruction set; the guard toggles with HWY_TARGET_TOGGLE).
// Two steps take another, equal form: the forward's aposphere latitude by
// the addition theorem of tanh (no exponential; see Forward), and the
// inverse's latitude of tau' by its series in the conformal latitude, as
// the other batch kernels do, where the scalar kernel runs Newton's method.
//
// Statuses as the scalar kernel gives them: not-a-number for latitudes
// beyond +-90 degrees, for the two poles of the initial line's great
// circle (|sin bp| not below 1) and for not-a-number in; the poles of the
// ellipsoid map to the aposphere's poles.
#if defined(ZONVERT_BATCH_OBLIQUE_MERCATOR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_OBLIQUE_MERCATOR_INL_H_
#undef ZONVERT_BATCH_OBLIQUE_MERCATOR_INL_H_
#else
#define ZONVERT_BATCH_OBLIQUE_MERCATOR_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/angles.h"
#include "projections/batch_kernels-inl.h"
#include "projections/conformal_latitude.h"
#include "projections/hotine_oblique_mercator_exact.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {
namespace hom {

// Beyond this |x| (and for x infinite) tanh x is +-1 and 1 / cosh x 0 to
// well below any coordinate's last place; below it (e^x - 1)^2 is finite.
constexpr double kHyperbolicMax = 350.0;

// tanh x and 1 / cosh x over one division: up to kSmallArgumentMax from
// the series of sinh x and cosh x, beyond from m = e^x - 1 as
// tanh x = m (2 + m) / (2 + m (2 + m)) and 1 / cosh x = 2 (1 + m) / (2 +
// m (2 + m)) (e^2x - 1 = m (2 + m) keeps its digits near 0).
template <class M>
HWY_INLINE void TanhSech(V x, V* tanhX, V* sechX) {
  const Tag d;
  const Mask big = hn::Gt(AbsV(x), Const(kHyperbolicMax));  // false for not-a-number
  const V xv = hn::IfThenZeroElse(big, x);
  const double* s = conformal::kSinhSeries;
  const double* c = conformal::kCoshSeries;
  const V w = hn::Mul(xv, xv);
  const V w2 = hn::Mul(w, w);
  const V w4 = hn::Mul(w2, w2);
  const auto sPair = [&](int i) { return hn::Add(Const(s[i]), hn::Mul(Const(s[i + 1]), w)); };
  const auto cPair = [&](int i) { return hn::Add(Const(c[i]), hn::Mul(Const(c[i + 1]), w)); };
  V numTanh =
      hn::Mul(xv, hn::Add(hn::Add(sPair(0), hn::Mul(w2, sPair(2))), hn::Mul(w4, Const(s[4]))));
  V numSech = Const(1.0);
  V den = hn::Add(hn::Add(cPair(0), hn::Mul(w2, cPair(2))), hn::Mul(w4, cPair(4)));
  const Mask small = hn::Le(AbsV(xv), Const(conformal::kSmallArgumentMax));
  if (HWY_UNLIKELY(!hn::AllTrue(d, small))) {
    const V two = Const(2.0);
    const V m = M::Expm1(d, xv);
    const V e2m1 = hn::Mul(m, hn::Add(two, m));  // e^2x - 1
    numTanh = hn::IfThenElse(small, numTanh, e2m1);
    numSech = hn::IfThenElse(small, numSech, hn::Mul(two, hn::Add(Const(1.0), m)));
    den = hn::IfThenElse(small, den, hn::Add(two, e2m1));
  }
  const V inverse = hn::Div(Const(1.0), den);
  *tanhX = hn::IfThenElse(big, hn::CopySign(Const(1.0), x), hn::Mul(numTanh, inverse));
  *sechX = hn::IfThenZeroElse(big, hn::Mul(numSech, inverse));
}

// u . v of a vector point and a unit vector of the constants, summed in
// the scalar kernel's order.
HWY_INLINE V Dot(V px, V py, V pz, const hom_exact::Vector3& v) {
  return hn::Add(hn::Add(hn::Mul(px, Const(v.x)), hn::Mul(py, Const(v.y))),
                 hn::Mul(pz, Const(v.z)));
}

template <class M>
HWY_INLINE void Forward(const hom_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  // the aposphere point: w = B psi + K, sin b = tanh w, cos b = 1 / cosh w,
  // taken as w = psi + delta, delta = (B - 1) psi + K (small: B is near 1
  // and K near 0), with tanh psi = tau' / r, 1 / cosh psi = 1 / r (r =
  // sqrt(1 + tau'^2)) and the addition theorem of tanh:
  //   sin b = (tau' cosh delta + r sinh delta) / D,  cos b = 1 / D,
  //   D = r cosh delta + tau' sinh delta,
  // so that sinh delta and cosh delta come from their series and one
  // division serves both, where the scalar kernel takes tanh and cosh of w
  const V phi = hn::Mul(lat, Const(angles::kDegToRad));
  V sinPhi, cosPhi;
  SinCosLatitude<M>(phi, &sinPhi, &cosPhi);
  const V taup = TaupOfSinCos(sinPhi, cosPhi, k.conformal);
  const V r = hn::Sqrt(hn::Add(Const(1.0), hn::Mul(taup, taup)));
  const Mask north = hn::Ge(taup, hn::Zero(d));
  const V logArg = hn::IfThenElse(north, hn::Add(taup, r), hn::Sub(r, taup));
  const V logE = M::Log(d, logArg);
  const V psi = hn::IfThenElse(north, logE, hn::Neg(logE));  // asinh tau'
  const V delta = hn::Add(hn::Mul(Const(k.B - 1.0), psi), Const(k.K));
  V sinhDelta, coshDelta;
  SinhCosh<M>(delta, &sinhDelta, &coshDelta);
  const V D = hn::Add(hn::Mul(r, coshDelta), hn::Mul(taup, sinhDelta));
  const V inverseD = hn::Div(Const(1.0), D);
  V sinB = hn::Mul(hn::Add(hn::Mul(taup, coshDelta), hn::Mul(r, sinhDelta)), inverseD);
  V cosB = inverseD;
  // the poles of the ellipsoid: those of the aposphere
  const Mask pole = hn::Eq(AbsV(lat), Const(conformal::kPoleDeg));
  sinB = hn::IfThenElse(pole, hn::CopySign(Const(1.0), lat), sinB);
  cosB = hn::IfThenZeroElse(pole, cosB);
  const V l = hn::Mul(hn::Mul(Const(k.B), ReduceDegrees(hn::Sub(lon, Const(k.lonCDeg)))),
                      Const(angles::kDegToRad));
  V sinL, cosL;
  M::SinCos(d, l, &sinL, &cosL);
  const V px = hn::Mul(cosB, cosL);
  const V py = hn::Mul(cosB, sinL);
  const V pz = sinB;
  // the oblique graticule and its Mercator
  const V sinBp = Dot(px, py, pz, k.p);
  const Mask valid = hn::And(hn::Le(AbsV(lat), Const(conformal::kPoleDeg)),  // false for NaN
                             hn::Lt(AbsV(sinBp), Const(1.0)));
  const V u = hn::Add(hn::Mul(Const(k.kR), Atan2<M>(Dot(px, py, pz, k.d), Dot(px, py, pz, k.c))),
                      Const(k.uOffset));
  const V v = hn::Mul(Const(-k.kR), Atanh<M>(sinBp));
  // the rectified grid
  const V cosG = Const(k.cosGammaC);
  const V sinG = Const(k.sinGammaC);
  const V nan = Const(kNaN);
  const V easting = hn::Add(Const(k.x0), hn::Add(hn::Mul(v, cosG), hn::Mul(u, sinG)));
  const V northing = hn::Add(Const(k.y0), hn::Sub(hn::Mul(u, cosG), hn::Mul(v, sinG)));
  *x = hn::IfThenElse(valid, easting, nan);
  *y = hn::IfThenElse(valid, northing, nan);
}

template <class M>
HWY_INLINE void Inverse(const hom_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const Tag d;
  const V dx = hn::Sub(x, Const(k.x0));
  const V dy = hn::Sub(y, Const(k.y0));
  const V cosG = Const(k.cosGammaC);
  const V sinG = Const(k.sinGammaC);
  const V v = hn::Sub(hn::Mul(dx, cosG), hn::Mul(dy, sinG));
  const V u = hn::Sub(hn::Add(hn::Mul(dy, cosG), hn::Mul(dx, sinG)), Const(k.uOffset));
  // the oblique graticule: sin bp = tanh(-v / kR), cos bp = 1 / cosh(-v / kR)
  V sinBp, cosBp;
  TanhSech<M>(hn::Div(hn::Neg(v), Const(k.kR)), &sinBp, &cosBp);
  V sinLp, cosLp;
  M::SinCos(d, hn::Div(u, Const(k.kR)), &sinLp, &cosLp);
  const V cosBpCosLp = hn::Mul(cosBp, cosLp);
  const V cosBpSinLp = hn::Mul(cosBp, sinLp);
  // P = sin bp p + cos bp cos lp c + cos bp sin lp d
  const auto component = [&](double p, double c, double dd) {
    return hn::Add(hn::Add(hn::Mul(sinBp, Const(p)), hn::Mul(cosBpCosLp, Const(c))),
                   hn::Mul(cosBpSinLp, Const(dd)));
  };
  const V px = component(k.p.x, k.c.x, k.d.x);
  const V py = component(k.p.y, k.c.y, k.d.y);
  const V pz = component(k.p.z, k.c.z, k.d.z);
  const V cosB = hn::Sqrt(hn::Add(hn::Mul(px, px), hn::Mul(py, py)));
  // the aposphere's isometric latitude w = asinh(tan b) (+-infinity at its
  // poles), the ellipsoid's psi = (w - K) / B and tau' = sinh psi
  const V w = IsometricOfTaup<M>(hn::Div(pz, cosB));
  const V psi = hn::Div(hn::Sub(w, Const(k.K)), Const(k.B));
  V taup, coshPsi;
  const Mask huge = hn::Gt(AbsV(psi), Const(kHyperbolicMax));
  SinhCosh<M>(hn::IfThenZeroElse(huge, psi), &taup, &coshPsi);
  taup = hn::IfThenElse(huge, hn::CopySign(Const(kInfinity), psi), taup);
  *lat = hn::Mul(LatitudeOfTaup<M>(taup, k.conformal), Const(angles::kRadToDeg));
  // the longitude, 0 at the aposphere's poles
  const V lam = hn::IfThenZeroElse(
      hn::Eq(cosB, hn::Zero(d)),
      hn::Mul(hn::Div(Atan2<M>(py, px), Const(k.B)), Const(angles::kRadToDeg)));
  *lon = ReduceDegrees(hn::Add(Const(k.lonCDeg), lam));
}

}  // namespace hom

// The vector kernel of the family (padding: the centre's meridian on the equator and the false origin).
template <>
struct VectorKernel<hom_exact::Constants> {
  using C = hom_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, hom)
  // An ellipsoid whose conformal series is not summed (eccentricity beyond
  // 0.1: no reference ellipsoid) takes the scalar kernel point by point.
  static bool Holds(const C& k) { return k.conformal.summed; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{0.0, k.lonCDeg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};
}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_OBLIQUE_MERCATOR_INL_H_
