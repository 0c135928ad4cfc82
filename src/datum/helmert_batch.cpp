// The Helmert step over arrays of points (see datum/helmert_batch.h),
// compiled once per instruction set of projections/batch_targets.h
// (Highway's foreach_target includes this file again for each), with the
// vector maths of the projections' batch kernels.
#include "projections/batch_targets.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "datum/helmert_batch.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep

#include <cmath>
#include <cstddef>

#include "datum/helmert_batch.h"
#include "hwy/highway.h"
#include "projections/batch_kernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace helmert_batch {

using batch::Const;
using batch::Mask;
using batch::Tag;
using batch::V;
namespace hn = hwy::HWY_NAMESPACE;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180;  // radians per degree
constexpr double kRadToDeg = 180 / kPi;  // degrees per radian
constexpr double kLatitudeMaxDeg = 90;   // degrees

// Atan2's reduced arctangent (|r| <= 1/32).
struct Math {
  static V Atan(Tag, V x) { return batch::AtanSmall(x); }
};

// Cube root: x = 2^(3j) m, m in [1, 8), a quadratic guess of cbrt m
// (within 5%), two steps of Halley's method (cubic convergence: below
// 1e-12) and one of Newton's, whose small correction is rounded once
// (within about a unit in the last place).  Outside [2^-1000, 2^1000]
// (not a case of the geocentric inverse near the earth) and for
// not-a-number, the library's cube root lane by lane.
constexpr double kCbrtGuess[3] = {0.82083115, 0.2374247, -0.01159338};  // c0 + c1 m + c2 m^2
constexpr double kCbrtLow = 0x1p-1000;
constexpr double kCbrtHigh = 0x1p1000;
HWY_INLINE V Cbrt(V x) {
  const Tag d;
  const hn::RebindToSigned<Tag> di;
  const Mask ok = hn::And(hn::Ge(x, Const(kCbrtLow)), hn::Le(x, Const(kCbrtHigh)));
  const V xv = hn::IfThenElse(ok, x, Const(1.0));
  const auto bits = hn::BitCast(di, xv);
  const V e = hn::ConvertTo(
      d, hn::Sub(hn::ShiftRight<batch::kMantissaBits>(bits), hn::Set(di, batch::kExponentBias)));
  const V j = hn::Floor(hn::Div(e, Const(3.0)));
  const V m = hn::Mul(xv, batch::PowerOfTwo(hn::Mul(j, Const(-3.0))));
  V y = hn::Add(Const(kCbrtGuess[0]),
                hn::Mul(m, hn::Add(Const(kCbrtGuess[1]), hn::Mul(m, Const(kCbrtGuess[2])))));
  const V twoM = hn::Add(m, m);
  for (int i = 0; i < 2; ++i) {  // Halley: y (y^3 + 2m) / (2 y^3 + m)
    const V y3 = hn::Mul(hn::Mul(y, y), y);
    y = hn::Div(hn::Mul(y, hn::Add(y3, twoM)), hn::Add(hn::Add(y3, y3), m));
  }
  const V y2 = hn::Mul(y, y);  // Newton: y - (y^3 - m) / (3 y^2)
  y = hn::Sub(y, hn::Div(hn::Sub(hn::Mul(y2, y), m), hn::Mul(Const(3.0), y2)));
  V result = hn::Mul(y, batch::PowerOfTwo(j));
  if (HWY_LIKELY(hn::AllTrue(d, ok))) return result;
  HWY_ALIGN double in[batch::kMaxLanes];
  HWY_ALIGN double out[batch::kMaxLanes];
  hn::Store(x, d, in);
  hn::Store(result, d, out);
  for (size_t i = 0; i < hn::Lanes(d); ++i) {
    if (!(in[i] >= kCbrtLow && in[i] <= kCbrtHigh)) out[i] = std::cbrt(in[i]);
  }
  return hn::Load(d, out);
}

using Constants = ::zonvert::datum::helmert_batch::Constants;

// One vector of points, the order of operations of the scalar step
// (Geocentric::Forward, HelmertStep::ForwardGeocentric/InverseGeocentric,
// Geocentric::Inverse).
HWY_INLINE void Run(const Constants& k, V lonDeg, V latDeg, V* outLon, V* outLat) {
  const Tag d;
  const Mask bad = hn::Not(hn::And(hn::Le(batch::AbsV(latDeg), Const(kLatitudeMaxDeg)),
                                   hn::IsFinite(lonDeg)));
  const V phi = hn::IfThenZeroElse(bad, hn::Mul(latDeg, Const(kDegToRad)));
  const V lam = hn::IfThenZeroElse(bad, hn::Mul(lonDeg, Const(kDegToRad)));
  // Geographic -> geocentric, h = 0: N = a / sqrt(1 - e2 sin^2 phi).
  V sinPhi, cosPhi, sinLam, cosLam;
  batch::SinCosAccurate(phi, &sinPhi, &cosPhi);
  batch::SinCosAccurate(lam, &sinLam, &cosLam);
  const V one = Const(1.0);
  const V N = hn::Div(Const(k.fromA),
                      hn::Sqrt(hn::Sub(one, hn::Mul(hn::Mul(Const(k.fromE2), sinPhi), sinPhi))));
  const V axis = hn::Mul(N, cosPhi);  // distance from the polar axis
  V X[3] = {hn::Mul(axis, cosLam), hn::Mul(axis, sinLam),
            hn::Mul(hn::Mul(N, Const(k.fromOneMinusE2)), sinPhi)};
  // The similarity.
  V Y[3];
  if (!k.reverse) {
    // Xt = T + P + M R (Xs - P)
    const V D[3] = {hn::Sub(X[0], Const(k.P[0])), hn::Sub(X[1], Const(k.P[1])),
                    hn::Sub(X[2], Const(k.P[2]))};
    for (int i = 0; i < 3; ++i) {
      const V rotated = hn::Add(hn::Add(hn::Mul(Const(k.R[i][0]), D[0]), hn::Mul(Const(k.R[i][1]), D[1])),
                                hn::Mul(Const(k.R[i][2]), D[2]));
      Y[i] = hn::Add(Const(k.T[i] + k.P[i]), hn::Mul(Const(k.M), rotated));
    }
  } else {
    // Xs = P + R^T (Xt - T - P) / M
    const V D[3] = {hn::Sub(hn::Sub(X[0], Const(k.T[0])), Const(k.P[0])),
                    hn::Sub(hn::Sub(X[1], Const(k.T[1])), Const(k.P[1])),
                    hn::Sub(hn::Sub(X[2], Const(k.T[2])), Const(k.P[2]))};
    for (int i = 0; i < 3; ++i) {
      const V rotated = hn::Add(hn::Add(hn::Mul(Const(k.R[0][i]), D[0]), hn::Mul(Const(k.R[1][i]), D[1])),
                                hn::Mul(Const(k.R[2][i]), D[2]));
      Y[i] = hn::Add(Const(k.P[i]), hn::Div(rotated, Const(k.M)));
    }
  }
  // Geocentric -> geographic, Vermeille (2004); see datum/geocentric.h.
  const V e2 = Const(k.toE2);
  const V e4 = Const(k.toE4);
  const V invA2 = Const(k.toInvA2);
  const V rho = hn::Sqrt(hn::Add(hn::Mul(Y[0], Y[0]), hn::Mul(Y[1], Y[1])));
  const V p = hn::Mul(hn::Mul(rho, rho), invA2);
  const V q = hn::Mul(hn::Mul(hn::Mul(Const(k.toOneMinusE2), Y[2]), Y[2]), invA2);
  const V r = hn::Div(hn::Sub(hn::Add(p, q), e4), Const(6.0));
  const V s = hn::Div(hn::Mul(hn::Mul(e4, p), q), hn::Mul(hn::Mul(hn::Mul(Const(4.0), r), r), r));
  // Lanes where r <= 0 fail below; their cube root is taken of 1.
  const Mask closedForm = hn::Gt(r, hn::Zero(d));
  const V radicand = hn::IfThenElse(
      closedForm, hn::Add(hn::Add(one, s), hn::Sqrt(hn::Mul(s, hn::Add(Const(2.0), s)))), one);
  const V t = Cbrt(radicand);
  const V u = hn::Mul(r, hn::Add(hn::Add(one, t), hn::Div(one, t)));
  const V v = hn::Sqrt(hn::Add(hn::Mul(u, u), hn::Mul(e4, q)));
  const V w = hn::Div(hn::Mul(e2, hn::Sub(hn::Add(u, v), q)), hn::Mul(Const(2.0), v));
  const V kk = hn::Sub(hn::Sqrt(hn::Add(hn::Add(u, v), hn::Mul(w, w))), w);
  const V D = hn::Div(hn::Mul(kk, rho), hn::Add(kk, e2));
  const Mask fail = hn::Or(hn::Or(bad, hn::Not(closedForm)),
                           hn::Or(hn::Not(hn::Gt(kk, hn::Zero(d))),
                                  hn::Not(hn::And(hn::IsFinite(D), hn::IsFinite(Y[2])))));
  const V latRad = batch::Atan2<Math>(Y[2], D);
  const V lonRad = batch::Atan2<Math>(Y[1], Y[0]);
  const V nan = Const(batch::kNaN);
  *outLat = hn::IfThenElse(fail, nan, hn::Mul(latRad, Const(kRadToDeg)));
  *outLon = hn::IfThenElse(fail, nan, hn::Mul(lonRad, Const(kRadToDeg)));
}

// n points a vector at a time; the last, partial vector padded with the
// point (0, 0).
void RunN(const Constants& k, size_t n, const double* lon, const double* lat, double* outLon,
          double* outLat) {
  const Tag d;
  const size_t lanes = hn::Lanes(d);
  size_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    V a, b;
    Run(k, hn::LoadU(d, lon + i), hn::LoadU(d, lat + i), &a, &b);
    hn::StoreU(a, d, outLon + i);
    hn::StoreU(b, d, outLat + i);
  }
  if (i == n) return;
  HWY_ALIGN double A[batch::kMaxLanes], B[batch::kMaxLanes];
  const size_t rest = n - i;
  for (size_t j = 0; j < lanes; ++j) {
    A[j] = j < rest ? lon[i + j] : 0.0;
    B[j] = j < rest ? lat[i + j] : 0.0;
  }
  V a, b;
  Run(k, hn::Load(d, A), hn::Load(d, B), &a, &b);
  hn::Store(a, d, A);
  hn::Store(b, d, B);
  for (size_t j = 0; j < rest; ++j) {
    outLon[i + j] = A[j];
    outLat[i + j] = B[j];
  }
}

size_t Lanes() { return hn::Lanes(Tag()); }

}  // namespace helmert_batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include "projections/batch_dispatch.h"

namespace zonvert::datum::helmert_batch {
namespace {

#define ZONVERT_HELMERT_KERNELS_OF(NS, NAME) \
  Kernels { NAME, &NS::helmert_batch::RunN, NS::helmert_batch::Lanes() }

// The targets compiled in whose instructions this processor has, best
// first, chosen as the projections' batch kernels are
// (projections/batch_dispatch.h).
const batch::TargetTable<Kernels>& Table() {
  // a fact of the processor, set once
  static const auto table = batch::FillTargetTable<Kernels>(
      [](auto&& add) { ZONVERT_EACH_SUPPORTED_TARGET(add, ZONVERT_HELMERT_KERNELS_OF); });
  return table;
}
#undef ZONVERT_HELMERT_KERNELS_OF

}  // namespace

std::span<const Kernels> SupportedKernels() { return Table().All(); }

const Kernels& BestKernels() { return Table().Best(); }

const Kernels& KernelsFor(size_t n) { return Table().For(n); }

}  // namespace zonvert::datum::helmert_batch
#endif  // HWY_ONCE
