// The exact kernels over arrays of points, one vector of points at a time:
// the formulas of the scalar kernels (transverse_mercator_exact.cpp,
// mercator_exact.cpp, lambert_conformal_conic_exact.cpp), operation for
// operation but where a vector would wait on a long chain (the latitude of
// tau' by its series instead of Newton's method, polynomials in Estrin's
// order, divisors as multipliers), in vector registers, written once and compiled for each
// instruction set by batch_kernels.cpp (the file is included once per
// target; its guard toggles with HWY_TARGET_TOGGLE).
//
// Every lane is computed on its own: no operation mixes lanes, branches
// are masks (both sides computed, each lane takes its own), and a loop
// (Newton's method) runs until every lane has stopped while a stopped lane
// keeps its value.  So a point's result does not depend on the other points
// of its vector, on its place in the batch or on the batch size; the last,
// partial vector of a batch (and a batch of one) is a vector padded with a
// harmless point whose result is dropped.
//
// The transcendental functions (sine and cosine, the arctangent of a small
// argument, logarithm, exponential and their relatives) come from the
// vector maths `M` (M::SinCos and so on over the target's vectors):
// batch_kernels.cpp gives the accurate functions below, a benchmark can
// give another.  Only separate multiplies and adds are used, never a fused
// multiply-add (projections/batch_targets.h), so every target gives the
// same bits.
//
// Not-a-number in, not-a-number out; points outside a family's domain
// (the Transverse Mercator series' |eta| bound) get not-a-number through a
// mask, as in the scalar kernels; the engine turns those into statuses.
#if defined(ZONVERT_BATCH_KERNELS_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_KERNELS_INL_H_
#undef ZONVERT_BATCH_KERNELS_INL_H_
#else
#define ZONVERT_BATCH_KERNELS_INL_H_
#endif

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "hwy/highway.h"
#include "projections/angles.h"
#include "projections/cassini_soldner_exact.h"
#include "projections/conformal_latitude.h"
#include "projections/exact_sum.h"
#include "projections/lambert_conformal_conic_exact.h"
#include "projections/mercator_exact.h"
#include "projections/transverse_mercator_exact.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {

namespace hn = hwy::HWY_NAMESPACE;

using Tag = hn::ScalableTag<double>;
using V = hn::Vec<Tag>;
using Mask = hn::Mask<Tag>;

// The widest vector of doubles of any target, in lanes: the size of the
// buffers of a partial vector.
inline constexpr size_t kMaxLanes = HWY_MAX_BYTES / sizeof(double);

// cos(pi/2) in doubles, the least cosine of a latitude in [-90, 90]
// degrees: a pole's cosine is kept at this (positive) value, as the scalar
// kernels get it from the library cosine.
inline constexpr double kCosPole = 6.123233995736766e-17;
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The vector kernel of a family's Constants, as projections/batch_kernels.cpp
// runs it; each family's unit specialises it next to its kernel:
//   Forward<M>(k, lat, lon, &x, &y), Inverse<M>(k, x, y, &lat, &lon): a
//     vector of points with the maths M;
//   Holds(k): the vector kernel serves the zone (else its points take the
//     scalar kernel one by one);
//   ForwardPad(k), InversePad(k): the point a partial vector is filled up
//     with (its results are dropped).
// A family without a specialisation (kHas false) takes the scalar kernel
// point by point.
template <class Constants>
struct VectorKernel {
  static constexpr bool kHas = false;
};
// Forward and Inverse of a VectorKernel specialisation: those of the
// namespace NS.
#define ZONVERT_VECTOR_KERNEL_CALLS(C, NS)                                        \
  static constexpr bool kHas = true;                                              \
  template <class M>                                                              \
  static HWY_INLINE void Forward(const C& k, V lat, V lon, V* x, V* y) {          \
    NS::Forward<M>(k, lat, lon, x, y);                                            \
  }                                                                               \
  template <class M>                                                              \
  static HWY_INLINE void Inverse(const C& k, V x, V y, V* lat, V* lon) {         \
    NS::Inverse<M>(k, x, y, lat, lon);                                            \
  }

HWY_INLINE V Const(double c) { return hn::Set(Tag(), c); }

// |v|, sign bit cleared.
HWY_INLINE V AbsV(V v) { return hn::Abs(v); }

// Whole numbers between doubles and 64-bit integers without a conversion
// instruction (AVX2 and SSE4 have none for 64-bit lanes; the emulation of
// one is some twenty operations): a whole w with |w| < 2^51 added to
// 1.5 * 2^52 lands in [2^52, 2^53), where the spacing of doubles is 1, so
// the sum is exact and its low mantissa bits are w + 2^51 (two's
// complement modulo 2^52); an integer m in [0, 2^52) in the mantissa of
// 2^52 is the double 2^52 + m exactly.  Both give the conversion's value
// on every target.
inline constexpr double kTwo52 = 4503599627370496.0;            // 2^52
inline constexpr double kWholeShift = 1.5 * kTwo52;              // 1.5 * 2^52
inline constexpr int64_t kWholeShiftBits = 0x4338000000000000;  // its bits
inline constexpr int64_t kTwo52Bits = 0x4330000000000000;       // the bits of 2^52
// The integer w of a whole double, |w| < 2^51.
HWY_INLINE hn::Vec<hn::RebindToSigned<Tag>> WholeToInt(V w) {
  const hn::RebindToSigned<Tag> di;
  return hn::Sub(hn::BitCast(di, hn::Add(w, Const(kWholeShift))), hn::Set(di, kWholeShiftBits));
}
// The double of an integer m in [0, 2^52).
HWY_INLINE V SmallIntToDouble(hn::Vec<hn::RebindToSigned<Tag>> m) {
  const Tag d;
  const hn::RebindToSigned<Tag> di;
  return hn::Sub(hn::BitCast(d, hn::Or(m, hn::Set(di, kTwo52Bits))), Const(kTwo52));
}

// exact_sum's TwoSum and TwoProduct per lane: u + v = s + e and u v = s +
// e exactly (u of TwoProduct a constant, split once).
struct SumV {
  V s, e;
};
HWY_INLINE SumV TwoSum(V u, V v) {
  const V s = hn::Add(u, v);
  const V vv = hn::Sub(s, u);
  return SumV{s, hn::Add(hn::Sub(u, hn::Sub(s, vv)), hn::Sub(v, vv))};
}
HWY_INLINE SumV TwoProduct(double u, V v) {
  const exact_sum::Sum a = exact_sum::Split(u);
  const V c = hn::Mul(Const(exact_sum::kSplitter), v);
  const V bHi = hn::Sub(c, hn::Sub(c, v));
  const V bLo = hn::Sub(v, bHi);
  const V p = hn::Mul(Const(u), v);
  const V aHi = Const(a.s);
  const V aLo = Const(a.e);
  return SumV{p, hn::Add(hn::Add(hn::Add(hn::Sub(hn::Mul(aHi, bHi), p), hn::Mul(aHi, bLo)),
                                 hn::Mul(aLo, bHi)),
                         hn::Mul(aLo, bLo))};
}

// u v = s + e exactly for vectors u and v (Dekker's product: both split in
// halves of 26 bits; no fused multiply-add), for |u v| far from overflow.
HWY_INLINE SumV TwoProductV(V u, V v) {
  const auto split = [](V x, V* hi, V* lo) {
    const V c = hn::Mul(Const(exact_sum::kSplitter), x);
    *hi = hn::Sub(c, hn::Sub(c, x));
    *lo = hn::Sub(x, *hi);
  };
  V uHi, uLo, vHi, vLo;
  split(u, &uHi, &uLo);
  split(v, &vHi, &vLo);
  const V p = hn::Mul(u, v);
  return SumV{p, hn::Add(hn::Add(hn::Add(hn::Sub(hn::Mul(uHi, vHi), p), hn::Mul(uHi, vLo)),
                                 hn::Mul(uLo, vHi)),
                         hn::Mul(uLo, vLo))};
}

// angles::ReduceDegrees per lane: differences beyond +-180 degrees take the
// exact remainder of the scalar function, lane by lane (rare: the engine
// brings longitudes within 180 degrees of the central meridian first).
HWY_INLINE V ReduceDegrees(V v) {
  const Tag d;
  const Mask far = hn::Gt(AbsV(v), Const(angles::kHalfTurnDeg));
  if (HWY_LIKELY(hn::AllFalse(d, far))) return v;
  HWY_ALIGN double lanes[kMaxLanes];
  hn::Store(v, d, lanes);
  for (size_t i = 0; i < hn::Lanes(d); ++i) lanes[i] = angles::ReduceDegrees(lanes[i]);
  return hn::Load(d, lanes);
}

// atan2 by a table: t = min(|x|, |y|) / max(|x|, |y|) in [0, 1], its
// nearest node c = j / 16 and r = (t - c) / (1 + t c), |r| <= 1/32, give
// atan t = atan c + atan r.  The angle of the node in its octant (atan c,
// pi/2 - atan c, pi - atan c or pi/2 + atan c) is held as a sum of two
// doubles (hi + lo, worked out in 64-bit extended precision), so that the
// result, hi + (lo +- atan r), is rounded once: the error of the vector
// arctangent falls on the small atan r only, some hundredths of a unit in
// the last place of the result.
inline constexpr int kAtanNodesPerUnit = 16;
inline constexpr int kAtanNodes = kAtanNodesPerUnit + 1;  // c = 0, 1/16, ..., 1
inline constexpr int kAtanOctants = 4;
inline constexpr double kAtanTableHi[kAtanOctants * kAtanNodes] = {
    // atan(c)
    0, 0.06241880999595735, 0.12435499454676144, 0.18534794999569476, 0.24497866312686414,
    0.30288486837497142, 0.35877067027057225, 0.41241044159738732, 0.46364760900080609,
    0.51238946031073773, 0.55859931534356244, 0.60228734613496415, 0.64350110879328437,
    0.68231655487474807, 0.71882999962162453, 0.75315128096219441, 0.78539816339744828,
    // pi/2 - atan(c)
    1.5707963267948966, 1.5083775167989393, 1.4464413322481351, 1.3854483767992019,
    1.3258176636680326, 1.2679114584199251, 1.2120256565243244, 1.1583858851975093,
    1.1071487177940904, 1.0584068664841588, 1.0121970114513341, 0.96850898065993241,
    0.92729521800161219, 0.88847977192014849, 0.85196632717327214, 0.81764504583270226,
    0.78539816339744828,
    // pi - atan(c)
    3.1415926535897931, 3.0791738435938361, 3.0172376590430319, 2.9562447035940984,
    2.8966139904629289, 2.8387077852148219, 2.7828219833192209, 2.7291822119924061,
    2.677945044588987, 2.6292031932790554, 2.5829933382462307, 2.5393053074548289,
    2.4980915447965089, 2.459276098715045, 2.4227626539681686, 2.3884413726275988,
    2.3561944901923448,
    // pi/2 + atan(c)
    1.5707963267948966, 1.6332151367908541, 1.695151321341658, 1.7561442767905915,
    1.8157749899217608, 1.873681195169868, 1.9295669970654687, 1.9832067683922838,
    2.0344439357957027, 2.0831857871056343, 2.129395642138459, 2.1730836729298608,
    2.2142974355881808, 2.2531128816696446, 2.2896263264165211, 2.3239476077570909,
    2.3561944901923448,
};
inline constexpr double kAtanTableLo[kAtanOctants * kAtanNodes] = {
    // atan(c)
    0, -1.548376227580861e-18, -3.1238575094738597e-18, 4.1741783640691921e-18,
    1.0692943926138287e-17, -1.100465205072787e-17, -2.4611389315420951e-17,
    -1.588356182691264e-17, 2.268693045925918e-17, -2.5478751053409354e-17,
    -5.4752209710517974e-18, 2.9490299091605721e-17, 1.5829351718288365e-17,
    6.9388939039072284e-18, -2.1467203015212988e-17, -2.4286128663675299e-17,
    3.06287113727155e-17,
    // pi/2 - atan(c)
    6.1257422745431001e-17, -6.613633252161577e-18, 9.2157184661267877e-17,
    1.5178830414797062e-18, -8.8254056840320061e-17, 7.2207864687534595e-17,
    3.0357660829594124e-17, 2.1684043449710089e-17, 9.4108748571741785e-17,
    8.6736173798840355e-17, 6.6786853825107073e-17, 3.176712365382528e-17,
    4.5428071027142636e-17, 5.4318528841523772e-17, -2.8297676701871666e-17,
    -2.5478751053409354e-17, 3.06287113727155e-17,
    // pi - atan(c)
    1.22514845490862e-16, -1.6740081543176188e-16, -6.8738417735580981e-17,
    6.2883726004159257e-17, 1.951563910473908e-16, -8.8470897274817162e-17,
    9.1506663357776574e-17, -1.3921155894713877e-16, 1.5525775109992423e-16,
    1.478851763270228e-16, 1.2793585635328952e-16, 2.0404684886177193e-16,
    -4.3368086899420177e-18, 1.1557595158695477e-16, 1.4398204850607499e-16,
    3.5778671692021646e-17, 9.1940344226770776e-17,
    // pi/2 + atan(c)
    6.1257422745431001e-17, -9.291612618200773e-17, 3.0357660829594124e-17,
    -1.0104764247564901e-16, -1.1275702593849246e-17, 5.0306980803327406e-17,
    9.2157184661267877e-17, 1.0083080204115191e-16, 2.8406096919120216e-17,
    3.5778671692021646e-17, 5.5727991665754928e-17, -2.0383000842727483e-17,
    1.8821749714348357e-16, 6.8087896432089678e-17, 3.9898639947466563e-17,
    1.478851763270228e-16, 9.1940344226770776e-17,
};

// atan2(y, x) from the table above; atan2(+-0, +-0) is +-0 or +-pi as the
// library gives; not-a-number propagates.
template <class M>
HWY_INLINE V Atan2(V y, V x) {
  const Tag d;
  const V ax = AbsV(x);
  const V ay = AbsV(y);
  const Mask steep = hn::Gt(ay, ax);
  const Mask negativeX = hn::Lt(hn::CopySign(Const(1.0), x), hn::Zero(d));  // -0 too
  const V num = hn::IfThenElse(steep, ax, ay);
  const V den = hn::IfThenElse(steep, ay, ax);
  const Mask zero = hn::Eq(den, hn::Zero(d));
  V t = hn::IfThenZeroElse(zero, hn::Div(num, hn::IfThenElse(zero, Const(1.0), den)));
  const Mask nan = hn::IsNaN(t);
  t = hn::IfThenZeroElse(nan, t);  // a valid index for the lanes that return not-a-number
  const V node = hn::Round(hn::Mul(t, Const(kAtanNodesPerUnit)));
  const V c = hn::Mul(node, Const(1.0 / kAtanNodesPerUnit));  // exact: a power of two
  const V r = hn::Div(hn::Sub(t, c), hn::Add(Const(1.0), hn::Mul(t, c)));
  const V octant = hn::Add(hn::IfThenElseZero(steep, Const(1.0)),
                           hn::IfThenElseZero(negativeX, Const(2.0)));
  const auto index = WholeToInt(hn::Add(node, hn::Mul(octant, Const(kAtanNodes))));
  const V hi = hn::GatherIndex(d, kAtanTableHi, index);
  const V lo = hn::GatherIndex(d, kAtanTableLo, index);
  const V atanR = M::Atan(d, r);
  // octants 1 and 2 (pi/2 - atan c, pi - atan c) subtract atan r
  const Mask subtract = hn::Xor(steep, negativeX);
  const V a = hn::Add(hi, hn::Add(lo, hn::IfThenElse(subtract, hn::Neg(atanR), atanR)));
  return hn::IfThenElse(nan, Const(kNaN), hn::CopySign(a, y));
}

// atan t for |t| <= 1 (not-a-number propagates) from the first octant of
// the table above, as Atan2 with x = 1 but without its division and its
// octants.
template <class M>
HWY_INLINE V AtanUnit(V t) {
  const Tag d;
  const V at = AbsV(t);
  const Mask nan = hn::IsNaN(t);
  const V tv = hn::IfThenZeroElse(nan, at);  // a valid index for the lanes that return not-a-number
  const V node = hn::Round(hn::Mul(tv, Const(kAtanNodesPerUnit)));
  const V c = hn::Mul(node, Const(1.0 / kAtanNodesPerUnit));  // exact: a power of two
  const V r = hn::Div(hn::Sub(tv, c), hn::Add(Const(1.0), hn::Mul(tv, c)));
  const auto index = WholeToInt(node);
  const V hi = hn::GatherIndex(d, kAtanTableHi, index);
  const V lo = hn::GatherIndex(d, kAtanTableLo, index);
  const V a = hn::Add(hi, hn::Add(lo, M::Atan(d, r)));
  return hn::IfThenElse(nan, Const(kNaN), hn::CopySign(a, t));
}

// ---------------------------------------------------------------- maths
// Sine and cosine, exponential and logarithm to within about half a unit
// in the last place (the library's are correctly rounded in nearly every
// case), so that the kernels stay within a unit or two in the last place of
// the scalar kernels: the published reductions (Cody and Waite) and Taylor
// sums whose first term is exact, the smaller rest added last.

// pi/2 in three parts, the first two of 33 bits (so that q P1 and q P2 are
// exact for |q| < 2^20), and 2/pi.
inline constexpr double kHalfPi1 = 1.5707963267341256;        // radians
inline constexpr double kHalfPi2 = 6.077100506303966e-11;     // radians
inline constexpr double kHalfPi3 = 2.0222662487959506e-21;    // radians
inline constexpr double kTwoOverPi = 0.63661977236758138;     // 1/radians
// Beyond this |x| (radians) the reduction by q P1 is no longer exact.
inline constexpr double kSinCosMax = 1.5e6;
// 1/3!, 1/5!, ..., 1/17! and 1/4!, 1/6!, ..., 1/18!: the Taylor sums of
// sin r and cos r for |r| <= pi/4 (the first omitted terms below 1e-19).
inline constexpr double kSinTaylor[] = {
    -1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0, -1.0 / 39916800.0,
    1.0 / 6227020800.0, -1.0 / 1307674368000.0, 1.0 / 355687428096000.0};
inline constexpr double kCosTaylor[] = {
    1.0 / 24.0, -1.0 / 720.0, 1.0 / 40320.0, -1.0 / 3628800.0, 1.0 / 479001600.0,
    -1.0 / 87178291200.0, 1.0 / 20922789888000.0, -1.0 / 6402373705728000.0};
// ln 2 in two parts, the first of 32 bits (k ln2Hi exact for |k| < 2^21),
// and 1/ln 2.
inline constexpr double kLn2Hi = 0.6931471806019545;
inline constexpr double kLn2Lo = -4.2009150726810846e-11;
inline constexpr double kInvLn2 = 1.4426950408889634;
// 1/2!, ..., 1/13!: exp r - 1 - r = r^2 (1/2! + r (1/3! + ...)) for
// |r| <= ln2 / 2 (the first omitted term below 5e-18).
inline constexpr double kExpTaylor[] = {
    1.0 / 2.0, 1.0 / 6.0, 1.0 / 24.0, 1.0 / 120.0, 1.0 / 720.0, 1.0 / 5040.0,
    1.0 / 40320.0, 1.0 / 362880.0, 1.0 / 3628800.0, 1.0 / 39916800.0,
    1.0 / 479001600.0, 1.0 / 6227020800.0};
inline constexpr double kExpOverflow = 709.782712893384;    // exp beyond: infinity
inline constexpr double kExpUnderflow = -745.1332191019412;  // exp below: 0
// 2/3, 2/5, ..., 2/23: log(1 + f) = 2 atanh s = 2s + s R(s^2), s = f / (2 + f),
// |s| <= 0.1716 (the first omitted term below 1e-18 of the result).
inline constexpr double kLogSeries[] = {2.0 / 3.0,  2.0 / 5.0,  2.0 / 7.0,  2.0 / 9.0,
                                        2.0 / 11.0, 2.0 / 13.0, 2.0 / 15.0, 2.0 / 17.0,
                                        2.0 / 19.0, 2.0 / 21.0, 2.0 / 23.0};
inline constexpr double kSqrt2 = 1.4142135623730951;
inline constexpr double kMinNormal = 2.2250738585072014e-308;
inline constexpr double kTwo54 = 18014398509481984.0;  // 2^54, subnormals scaled up
inline constexpr int kExponentBias = 1023;
inline constexpr int kMantissaBits = 52;

// c[0] + c[1] z + ... + c[N-1] z^(N-1) in Estrin's order: the halves
// c[0..m) + z^m c[m..N) (m the largest power of two below N) summed
// separately, so that the chain of dependent multiplies and adds is about
// 2 log2 N long instead of Horner's 2 N (the kernels wait on these chains
// far more than on the arithmetic itself).  zPow[j] is z^(2^j).
template <size_t Lo, size_t Count, size_t N>
HWY_INLINE V EstrinRange(const double (&c)[N], const V* zPow) {
  if constexpr (Count == 1) {
    return Const(c[Lo]);
  } else {
    constexpr size_t kLevel = std::bit_width(Count - 1) - 1;  // 2^kLevel < Count <= 2^(kLevel+1)
    constexpr size_t kHalf = size_t{1} << kLevel;
    return hn::Add(EstrinRange<Lo, kHalf>(c, zPow),
                   hn::Mul(zPow[kLevel], EstrinRange<Lo + kHalf, Count - kHalf>(c, zPow)));
  }
}
template <size_t N>
HWY_INLINE V Polynomial(const double (&c)[N], V z) {
  constexpr size_t kLevels = std::bit_width(N - 1);
  V zPow[kLevels > 0 ? kLevels : 1];
  zPow[0] = z;
  for (size_t j = 1; j < kLevels; ++j) zPow[j] = hn::Mul(zPow[j - 1], zPow[j - 1]);
  return EstrinRange<0, N>(c, zPow);
}

// sin x and cos x from one reduction: x = q pi/2 + r, |r| <= pi/4, then the
// quadrant q mod 4.  Not-a-number for infinite or not-a-number x.
HWY_INLINE void SinCosAccurate(V x, V* sinX, V* cosX) {
  const Tag d;
  const hn::RebindToSigned<Tag> di;
  const Mask valid = hn::Le(AbsV(x), Const(kSinCosMax));
  const V xv = hn::IfThenElseZero(valid, x);
  const V q = hn::Round(hn::Mul(xv, Const(kTwoOverPi)));
  const V r = hn::Sub(hn::Sub(hn::Sub(xv, hn::Mul(q, Const(kHalfPi1))), hn::Mul(q, Const(kHalfPi2))),
                      hn::Mul(q, Const(kHalfPi3)));
  const V z = hn::Mul(r, r);
  const V s = hn::Add(r, hn::Mul(hn::Mul(r, z), Polynomial(kSinTaylor, z)));
  // cos r = w + ((1 - w) - z/2 + z^2 C(z)), w = 1 - z/2 rounded
  const V hz = hn::Mul(Const(0.5), z);
  const V w = hn::Sub(Const(1.0), hz);
  const V c = hn::Add(w, hn::Add(hn::Sub(hn::Sub(Const(1.0), w), hz),
                                 hn::Mul(hn::Mul(z, z), Polynomial(kCosTaylor, z))));
  const auto quadrant = hn::And(WholeToInt(q), hn::Set(di, 3));
  const Mask odd = hn::RebindMask(d, hn::Eq(hn::And(quadrant, hn::Set(di, 1)), hn::Set(di, 1)));
  const Mask sinNegative = hn::RebindMask(d, hn::Gt(quadrant, hn::Set(di, 1)));
  const Mask cosNegative = hn::RebindMask(
      d, hn::Or(hn::Eq(quadrant, hn::Set(di, 1)), hn::Eq(quadrant, hn::Set(di, 2))));
  V sv = hn::IfThenElse(odd, c, s);
  V cv = hn::IfThenElse(odd, s, c);
  sv = hn::IfThenElse(sinNegative, hn::Neg(sv), sv);
  cv = hn::IfThenElse(cosNegative, hn::Neg(cv), cv);
  const V nan = Const(kNaN);
  *sinX = hn::IfThenElse(valid, sv, nan);
  *cosX = hn::IfThenElse(valid, cv, nan);
}

// 2^k for whole k in [-1022, 1023], from the exponent bits.
HWY_INLINE V PowerOfTwo(V k) {
  const Tag d;
  const auto bits = hn::ShiftLeft<kMantissaBits>(WholeToInt(hn::Add(k, Const(kExponentBias))));
  return hn::BitCast(d, bits);
}

// e^x = 2^k e^r, x = k ln 2 + r, |r| <= ln2 / 2; 2^k applied in two halves
// so that every finite result is reached.
HWY_INLINE V ExpAccurate(V x) {
  const Mask over = hn::Gt(x, Const(kExpOverflow));
  const Mask under = hn::Lt(x, Const(kExpUnderflow));
  const Mask nan = hn::IsNaN(x);
  const V xv = hn::IfThenElse(hn::Or(hn::Or(over, under), nan), hn::Zero(Tag()), x);
  const V k = hn::Round(hn::Mul(xv, Const(kInvLn2)));
  const V r = hn::Sub(hn::Sub(xv, hn::Mul(k, Const(kLn2Hi))), hn::Mul(k, Const(kLn2Lo)));
  const V er = hn::Add(Const(1.0), hn::Add(r, hn::Mul(hn::Mul(r, r), Polynomial(kExpTaylor, r))));
  const V k1 = hn::Floor(hn::Mul(k, Const(0.5)));
  const V k2 = hn::Sub(k, k1);
  V e = hn::Mul(hn::Mul(er, PowerOfTwo(k1)), PowerOfTwo(k2));
  e = hn::IfThenElse(over, Const(kInfinity), e);
  e = hn::IfThenZeroElse(under, e);
  return hn::IfThenElse(nan, x, e);
}

// e^x - 1 = (2^k - 1) + 2^k (e^r - 1), from the reduction of ExpAccurate,
// without the cancellation of e^x - 1 near 0.  -1 below kExpm1Low.
inline constexpr double kExpm1Low = -60.0;  // e^x - 1 rounds to -1 below
HWY_INLINE V Expm1Accurate(V x) {
  const Mask over = hn::Gt(x, Const(kExpOverflow));
  const Mask low = hn::Lt(x, Const(kExpm1Low));
  const Mask nan = hn::IsNaN(x);
  const V xv = hn::IfThenElse(hn::Or(hn::Or(over, low), nan), hn::Zero(Tag()), x);
  const V k = hn::Round(hn::Mul(xv, Const(kInvLn2)));
  const V r = hn::Sub(hn::Sub(xv, hn::Mul(k, Const(kLn2Hi))), hn::Mul(k, Const(kLn2Lo)));
  const V q = hn::Add(r, hn::Mul(hn::Mul(r, r), Polynomial(kExpTaylor, r)));  // e^r - 1
  const V k1 = hn::Floor(hn::Mul(k, Const(0.5)));
  const V scale = hn::Mul(PowerOfTwo(k1), PowerOfTwo(hn::Sub(k, k1)));  // 2^k
  V e = hn::Add(hn::Sub(scale, Const(1.0)), hn::Mul(scale, q));
  e = hn::IfThenElse(over, Const(kInfinity), e);
  e = hn::IfThenElse(low, Const(-1.0), e);
  return hn::IfThenElse(nan, x, e);
}

// atan r for |r| <= 1/32 (Atan2's reduced argument): r + r^3 P(r^2), the
// Taylor sum to r^13 (the first omitted term below 1e-22 of the result).
inline constexpr double kAtanTaylor[] = {-1.0 / 3.0, 1.0 / 5.0,   -1.0 / 7.0,
                                         1.0 / 9.0,  -1.0 / 11.0, 1.0 / 13.0};
HWY_INLINE V AtanSmall(V r) {
  const V z = hn::Mul(r, r);
  return hn::Add(r, hn::Mul(hn::Mul(r, z), Polynomial(kAtanTaylor, z)));
}

// ln x = k ln 2 + ln m, x = 2^k m, m in [sqrt(1/2), sqrt(2)); ln m with
// f = m - 1 (exact) as f - (f^2/2 - s (f^2/2 + R)).  0 gives -infinity,
// a negative x not-a-number, +infinity itself.
HWY_INLINE V LogAccurate(V x) {
  const Tag d;
  const hn::RebindToSigned<Tag> di;
  const Mask tiny = hn::Lt(x, Const(kMinNormal));
  V xv = hn::IfThenElse(tiny, hn::Mul(x, Const(kTwo54)), x);
  const auto bits = hn::BitCast(di, xv);
  // the biased exponent (and the sign bit above it) as a double, less the bias
  const hn::RebindToUnsigned<Tag> du;
  V k = hn::Sub(SmallIntToDouble(hn::BitCast(di, hn::ShiftRight<kMantissaBits>(hn::BitCast(du, bits)))),
                Const(kExponentBias));
  k = hn::IfThenElse(tiny, hn::Sub(k, Const(54.0)), k);
  const auto mantissaMask = hn::Set(di, (int64_t{1} << kMantissaBits) - 1);
  V m = hn::BitCast(d, hn::Or(hn::And(bits, mantissaMask),
                              hn::Set(di, int64_t{kExponentBias} << kMantissaBits)));
  const Mask high = hn::Gt(m, Const(kSqrt2));
  m = hn::IfThenElse(high, hn::Mul(m, Const(0.5)), m);
  k = hn::IfThenElse(high, hn::Add(k, Const(1.0)), k);
  const V f = hn::Sub(m, Const(1.0));
  const V s = hn::Div(f, hn::Add(Const(2.0), f));
  const V z = hn::Mul(s, s);
  const V R = hn::Mul(z, Polynomial(kLogSeries, z));
  const V hfsq = hn::Mul(Const(0.5), hn::Mul(f, f));
  V l = hn::Add(hn::Mul(k, Const(kLn2Hi)),
                hn::Sub(f, hn::Sub(hfsq, hn::Add(hn::Mul(s, hn::Add(hfsq, R)),
                                                 hn::Mul(k, Const(kLn2Lo))))));
  l = hn::IfThenElse(hn::Eq(x, hn::Zero(d)), Const(-kInfinity), l);
  l = hn::IfThenElse(hn::Eq(x, Const(kInfinity)), x, l);
  return hn::IfThenElse(hn::Or(hn::Lt(x, hn::Zero(d)), hn::IsNaN(x)), Const(kNaN), l);
}

// ln a and ln b for positive normal a and b, LogAccurate's reduction and
// series for each with one division for both: s = f / (2 + f) of each from
// 1 / ((2 + fa)(2 + fb)).  The division's extra rounding falls on s (h + R),
// below 1e-3 of the result's last place.  Not-a-number if either is.
HWY_INLINE void LogPair(V a, V b, V* logA, V* logB) {
  const Tag d;
  const hn::RebindToSigned<Tag> di;
  const hn::RebindToUnsigned<Tag> du;
  const auto mantissaMask = hn::Set(di, (int64_t{1} << kMantissaBits) - 1);
  const auto one = hn::Set(di, int64_t{kExponentBias} << kMantissaBits);
  const auto reduce = [&](V x, V* k, V* f) {
    const auto bits = hn::BitCast(di, x);
    *k = hn::Sub(SmallIntToDouble(hn::BitCast(di, hn::ShiftRight<kMantissaBits>(hn::BitCast(du, bits)))),
                 Const(kExponentBias));
    V m = hn::BitCast(d, hn::Or(hn::And(bits, mantissaMask), one));
    const Mask high = hn::Gt(m, Const(kSqrt2));
    m = hn::IfThenElse(high, hn::Mul(m, Const(0.5)), m);
    *k = hn::IfThenElse(high, hn::Add(*k, Const(1.0)), *k);
    *f = hn::Sub(m, Const(1.0));
  };
  V ka, fa, kb, fb;
  reduce(a, &ka, &fa);
  reduce(b, &kb, &fb);
  const V da = hn::Add(Const(2.0), fa);
  const V db = hn::Add(Const(2.0), fb);
  const V inverse = hn::Div(Const(1.0), hn::Mul(da, db));
  const auto log = [&](V k, V f, V s) {
    const V z = hn::Mul(s, s);
    const V R = hn::Mul(z, Polynomial(kLogSeries, z));
    const V hfsq = hn::Mul(Const(0.5), hn::Mul(f, f));
    return hn::Add(hn::Mul(k, Const(kLn2Hi)),
                   hn::Sub(f, hn::Sub(hfsq, hn::Add(hn::Mul(s, hn::Add(hfsq, R)),
                                                    hn::Mul(k, Const(kLn2Lo))))));
  };
  const Mask nan = hn::Or(hn::IsNaN(a), hn::IsNaN(b));
  *logA = hn::IfThenElse(nan, Const(kNaN), log(ka, fa, hn::Mul(hn::Mul(fa, db), inverse)));
  *logB = hn::IfThenElse(nan, Const(kNaN), log(kb, fb, hn::Mul(hn::Mul(fb, da), inverse)));
}

// ln a - ln b by LogPair.
HWY_INLINE V LogDifference(V a, V b) {
  V logA, logB;
  LogPair(a, b, &logA, &logB);
  return hn::Sub(logA, logB);
}

// atanh u = ln((1 + u) / (1 - u)) / 2 for |u| < 1.
HWY_INLINE V AtanhAccurate(V u) {
  const V one = Const(1.0);
  return hn::Mul(Const(0.5), LogAccurate(hn::Div(hn::Add(one, u), hn::Sub(one, u))));
}

// conformal::SeriesRatio: G(w) in Estrin's order, as the scalar kernel.
HWY_INLINE V SeriesRatio(const conformal::ConformalSeries& s, V w) {
  const double* g = s.g;
  const V w2 = hn::Mul(w, w);
  const V w4 = hn::Mul(w2, w2);
  const auto pair = [&](int i) { return hn::Add(Const(g[i]), hn::Mul(Const(g[i + 1]), w)); };
  return hn::Add(hn::Add(pair(0), hn::Mul(w2, pair(2))),
                 hn::Mul(w4, hn::Add(pair(4), hn::Mul(w2, pair(6)))));
}

// conformal::TaupOfSinCos for a summed series (batch_kernels.cpp takes the
// scalar kernels for the others).
HWY_INLINE V TaupOfSinCos(V sinPhi, V cosPhi, const conformal::ConformalSeries& s) {
  const V w = hn::Mul(Const(s.e2), hn::Mul(sinPhi, sinPhi));
  return hn::Div(hn::Mul(sinPhi, SeriesRatio(s, w)), cosPhi);
}

// sin phi and cos phi of a latitude in radians, the cosine kept positive
// at the poles (kCosPole).
template <class M>
HWY_INLINE void SinCosLatitude(V phi, V* sinPhi, V* cosPhi) {
  const Tag d;
  M::SinCos(d, phi, sinPhi, cosPhi);
  *cosPhi = hn::Max(*cosPhi, Const(kCosPole));
  // not-a-number stays so (Max may return either operand)
  *cosPhi = hn::IfThenElse(hn::IsNaN(phi), phi, *cosPhi);
}

// conformal::Atanh's series, for |u| <= kSmallArgumentMax.
HWY_INLINE V AtanhSeries(V u) {
  const double* c = conformal::kAtanhSeries;
  const V w = hn::Mul(u, u);
  const V w2 = hn::Mul(w, w);
  const V w4 = hn::Mul(w2, w2);
  const auto pair = [&](int i) { return hn::Add(Const(c[i]), hn::Mul(Const(c[i + 1]), w)); };
  return hn::Mul(u, hn::Add(hn::Add(pair(0), hn::Mul(w2, pair(2))),
                            hn::Mul(w4, hn::Add(pair(4), hn::Mul(w2, pair(6))))));
}

// conformal::Atanh: the series for |u| <= kSmallArgumentMax, the vector
// function beyond.
template <class M>
HWY_INLINE V Atanh(V u) {
  const Tag d;
  const V series = AtanhSeries(u);
  const Mask small = hn::Le(AbsV(u), Const(conformal::kSmallArgumentMax));
  if (HWY_LIKELY(hn::AllTrue(d, small))) return series;
  return hn::IfThenElse(small, series, M::Atanh(d, u));
}

// conformal::SinhCosh: the series for |x| <= kSmallArgumentMax, one expm1
// beyond.
template <class M>
HWY_INLINE void SinhCosh(V x, V* sinhX, V* coshX) {
  const Tag d;
  const double* s = conformal::kSinhSeries;
  const double* c = conformal::kCoshSeries;
  // the series where a lane needs it (the other lanes' values are not taken)
  const Mask small = hn::Le(AbsV(x), Const(conformal::kSmallArgumentMax));
  const bool anySmall = !hn::AllFalse(d, small);
  if (anySmall) {
    const V w = hn::Mul(x, x);
    const V w2 = hn::Mul(w, w);
    const V w4 = hn::Mul(w2, w2);
    const auto sPair = [&](int i) { return hn::Add(Const(s[i]), hn::Mul(Const(s[i + 1]), w)); };
    const auto cPair = [&](int i) { return hn::Add(Const(c[i]), hn::Mul(Const(c[i + 1]), w)); };
    *sinhX =
        hn::Mul(x, hn::Add(hn::Add(sPair(0), hn::Mul(w2, sPair(2))), hn::Mul(w4, Const(s[4]))));
    *coshX = hn::Add(hn::Add(cPair(0), hn::Mul(w2, cPair(2))), hn::Mul(w4, cPair(4)));
    if (HWY_LIKELY(hn::AllTrue(d, small))) return;
  } else {
    *sinhX = hn::Zero(d);
    *coshX = hn::Zero(d);
  }
  const V u = M::Expm1(d, x);
  const V ex = hn::Add(Const(1.0), u);
  const V exInverse = hn::Div(Const(1.0), ex);
  const V half = Const(0.5);
  *sinhX = hn::IfThenElse(small, *sinhX, hn::Mul(half, hn::Add(u, hn::Mul(u, exInverse))));
  *coshX = hn::IfThenElse(small, *coshX, hn::Mul(half, hn::Add(ex, exInverse)));
}

// The latitude phi (radians) of tau' = tan chi for a summed series: phi =
// chi + sum c_j sin 2j chi (ConformalSeries::chiToPhi) by Clenshaw's sum,
// from sin 2chi = 2 tau' / (1 + tau'^2) and cos 2chi = (1 - tau'^2) / (1 +
// tau'^2).  The scalar kernel's Newton's method (Tauf) is a chain of
// square roots and divisions a pass that the vectors would wait on; the
// series agrees with it to well within a unit in the last place of phi
// (its first omitted terms are of order n^7, below 1e-17 for e <= 0.1).
// Beyond |tau'| = kTaupPolar sin 2chi is 0 and cos 2chi -1 (the pole).
inline constexpr double kTaupPolar = 1e100;
template <class M>
HWY_INLINE V LatitudeOfTaup(V taup, const conformal::ConformalSeries& s) {
  const Tag d;
  const V one = Const(1.0);
  const V chi = Atan2<M>(taup, one);
  const V taup2 = hn::Mul(taup, taup);
  const V inverse = hn::Div(one, hn::Add(one, taup2));
  const Mask polar = hn::Gt(AbsV(taup), Const(kTaupPolar));
  const V sin2 = hn::IfThenZeroElse(polar, hn::Mul(hn::Mul(Const(2.0), taup), inverse));
  const V cos2 = hn::IfThenElse(polar, Const(-1.0), hn::Mul(hn::Sub(one, taup2), inverse));
  const V X = hn::Mul(Const(2.0), cos2);
  V b1 = hn::Zero(d);
  V b2 = hn::Zero(d);
  for (int j = conformal::kChiToPhiTerms - 1; j >= 0; --j) {
    const V b = hn::Sub(hn::Add(Const(s.chiToPhi[j]), hn::Mul(X, b1)), b2);
    b2 = b1;
    b1 = b;
  }
  return hn::Add(chi, hn::Mul(b1, sin2));
}

// conformal::IsometricOfTaup: asinh tau' as a logarithm on either side of
// the equator.
template <class M>
HWY_INLINE V IsometricOfTaup(V taup) {
  const Tag d;
  const V r = hn::Sqrt(hn::Add(Const(1.0), hn::Mul(taup, taup)));
  const Mask north = hn::Ge(taup, hn::Zero(d));
  const V logArg = hn::IfThenElse(north, hn::Add(taup, r), hn::Sub(r, taup));
  const V l = M::Log(d, logArg);
  return hn::IfThenElse(north, l, hn::Neg(l));
}

// ---------------------------------------------------------------- tmerc
namespace tm {

constexpr double kEtaMax = 2.623395162778;  // the series' bound on |eta|
constexpr double kSmallAngle = 0.002;       // radians, SmallSinCos
constexpr double kTaylor2 = 1.0 / 2.0;      // 1/2!
constexpr double kTaylor3 = 1.0 / 6.0;      // 1/3!
constexpr double kTaylor4 = 1.0 / 24.0;     // 1/4!
constexpr double kTaylor5 = 1.0 / 120.0;    // 1/5!

struct Complex {
  V re;
  V im;
};
HWY_INLINE Complex Mul(Complex u, Complex v) {
  return Complex{hn::Sub(hn::Mul(u.re, v.re), hn::Mul(u.im, v.im)),
                 hn::Add(hn::Mul(u.re, v.im), hn::Mul(u.im, v.re))};
}
HWY_INLINE Complex Linear(double q, double p, Complex w) {  // q + p w
  return Complex{hn::Add(Const(q), hn::Mul(Const(p), w.re)), hn::Mul(Const(p), w.im)};
}
HWY_INLINE Complex Add(Complex u, Complex v) {
  return Complex{hn::Add(u.re, v.re), hn::Add(u.im, v.im)};
}

// The scalar kernel's SinSeries: sum c_j sin(2j zeta) from sin 2xi, cos
// 2xi, sinh 2eta, cosh 2eta, Clenshaw's sum as a polynomial in w = 2 cos
// 2zeta (q[0..5]).
HWY_INLINE Complex SinSeries(const double* q, V s2, V c2, V sh2, V ch2) {
  const V two = Const(2.0);
  const Complex w{hn::Mul(hn::Mul(two, c2), ch2), hn::Mul(hn::Mul(Const(-2.0), s2), sh2)};
  const Complex w2 = Mul(w, w);
  const Complex b1 =
      Add(Linear(q[0], q[1], w), Mul(w2, Add(Linear(q[2], q[3], w), Mul(w2, Linear(q[4], q[5], w)))));
  return Mul(b1, Complex{hn::Mul(s2, ch2), hn::Mul(c2, sh2)});
}

template <class M>
HWY_INLINE void Forward(const tmerc_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  const V phi = hn::Mul(lat, Const(angles::kDegToRad));
  const V lam = hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))), Const(angles::kDegToRad));
  V sinPhi, cosPhi;
  SinCosLatitude<M>(phi, &sinPhi, &cosPhi);
  const V taup = TaupOfSinCos(sinPhi, cosPhi, k.conformal);
  V sinLam, cosLam;
  M::SinCos(d, lam, &sinLam, &cosLam);
  // (xi, eta) of Karney eqs. (10), (11) and (35), as XiEta of the scalar kernel
  const V one = Const(1.0);
  const V two = Const(2.0);
  const V taup2 = hn::Mul(taup, taup);
  const V D = hn::Add(taup2, hn::Mul(cosLam, cosLam));
  const V xip = Atan2<M>(taup, cosLam);
  const V root = hn::Sqrt(hn::Add(one, taup2));
  const V etap = Atanh<M>(hn::Div(sinLam, root));
  const V s2 = hn::Div(hn::Mul(hn::Mul(two, taup), cosLam), D);
  const V c2 = hn::Div(hn::Mul(hn::Sub(cosLam, taup), hn::Add(cosLam, taup)), D);
  const V sh2 = hn::Div(hn::Mul(hn::Mul(two, sinLam), root), D);
  const V ch2 = hn::Div(hn::Add(hn::Add(one, taup2), hn::Mul(sinLam, sinLam)), D);
  const Complex sum = SinSeries(k.alphaW, s2, c2, sh2, ch2);
  const V eta = hn::Add(etap, sum.im);
  const Mask inside = hn::Le(AbsV(eta), Const(kEtaMax));  // false for not-a-number
  // y = y0 + k0 A (xi' + sum - xi0), the roundings carried as the scalar
  // kernel's
  const SumV xi = TwoSum(xip, sum.re);
  const SumV dxi = TwoSum(xi.s, Const(-k.xi0));
  const SumV p = TwoProduct(k.kA, dxi.s);
  const SumV ys = TwoSum(Const(k.y0), p.s);
  const V rest = hn::Add(p.e, hn::Mul(Const(k.kA), hn::Add(xi.e, dxi.e)));
  const V nan = Const(kNaN);
  *x = hn::IfThenElse(inside, hn::Add(Const(k.x0), hn::Mul(Const(k.kA), eta)), nan);
  *y = hn::IfThenElse(inside, hn::Add(ys.s, hn::Add(ys.e, rest)), nan);
}

// sin d, cos d of a small correction: the Taylor sums up to kSmallAngle,
// the vector functions beyond.
template <class M>
HWY_INLINE void SmallSinCos(V dd, V* s, V* c) {
  const Tag d;
  const V d2 = hn::Mul(dd, dd);
  *s = hn::Mul(dd, hn::Sub(Const(1.0), hn::Mul(d2, hn::Sub(Const(kTaylor3), hn::Mul(d2, Const(kTaylor5))))));
  *c = hn::Sub(Const(1.0), hn::Mul(d2, hn::Sub(Const(kTaylor2), hn::Mul(d2, Const(kTaylor4)))));
  const Mask small = hn::Le(AbsV(dd), Const(kSmallAngle));
  if (HWY_LIKELY(hn::AllTrue(d, small))) return;
  V sinD, cosD;
  M::SinCos(d, dd, &sinD, &cosD);
  *s = hn::IfThenElse(small, *s, sinD);
  *c = hn::IfThenElse(small, *c, cosD);
}

template <class M>
HWY_INLINE void SmallSinhCosh(V dd, V* s, V* c) {
  const Tag d;
  const V d2 = hn::Mul(dd, dd);
  *s = hn::Mul(dd, hn::Add(Const(1.0), hn::Mul(d2, hn::Add(Const(kTaylor3), hn::Mul(d2, Const(kTaylor5))))));
  *c = hn::Add(Const(1.0), hn::Mul(d2, hn::Add(Const(kTaylor2), hn::Mul(d2, Const(kTaylor4)))));
  const Mask small = hn::Le(AbsV(dd), Const(kSmallAngle));
  if (HWY_LIKELY(hn::AllTrue(d, small))) return;
  V sh, ch;
  SinhCosh<M>(dd, &sh, &ch);
  *s = hn::IfThenElse(small, *s, sh);
  *c = hn::IfThenElse(small, *c, ch);
}

template <class M>
HWY_INLINE void Inverse(const tmerc_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const Tag d;
  const V xi = hn::Add(hn::Div(hn::Sub(y, Const(k.y0)), Const(k.kA)), Const(k.xi0));
  const V eta = hn::Div(hn::Sub(x, Const(k.x0)), Const(k.kA));
  const Mask inside = hn::Le(AbsV(eta), Const(kEtaMax));  // false for not-a-number
  V sinXi, cosXi;
  M::SinCos(d, xi, &sinXi, &cosXi);
  V sinhEta, coshEta;
  SinhCosh<M>(eta, &sinhEta, &coshEta);
  const V one = Const(1.0);
  const V two = Const(2.0);
  const V s2 = hn::Mul(hn::Mul(two, sinXi), cosXi);
  const V c2 = hn::Mul(hn::Sub(cosXi, sinXi), hn::Add(cosXi, sinXi));
  const V sh2 = hn::Mul(hn::Mul(two, sinhEta), coshEta);
  const V ch2 = hn::Add(one, hn::Mul(hn::Mul(two, sinhEta), sinhEta));
  const Complex delta = SinSeries(k.betaW, s2, c2, sh2, ch2);
  V sXi, cXi, shEta, chEta;
  SmallSinCos<M>(delta.re, &sXi, &cXi);
  SmallSinhCosh<M>(delta.im, &shEta, &chEta);
  const V sinXip = hn::Sub(hn::Mul(sinXi, cXi), hn::Mul(cosXi, sXi));
  const V cosXip = hn::Add(hn::Mul(cosXi, cXi), hn::Mul(sinXi, sXi));
  const V sinhEtap = hn::Sub(hn::Mul(sinhEta, chEta), hn::Mul(coshEta, shEta));
  const V r = hn::Sqrt(hn::Add(hn::Mul(sinhEtap, sinhEtap), hn::Mul(cosXip, cosXip)));
  const Mask pole = hn::Eq(r, hn::Zero(d));
  const V taup = hn::Div(sinXip, hn::IfThenElse(pole, one, r));
  V phiDeg = hn::Mul(LatitudeOfTaup<M>(taup, k.conformal), Const(angles::kRadToDeg));
  V lam = Atan2<M>(sinhEtap, cosXip);
  phiDeg = hn::IfThenElse(pole, hn::CopySign(Const(conformal::kPoleDeg), sinXip), phiDeg);
  lam = hn::IfThenZeroElse(pole, lam);
  const V lonDeg = ReduceDegrees(hn::Add(Const(k.lon0Deg), hn::Mul(lam, Const(angles::kRadToDeg))));
  const V nan = Const(kNaN);
  *lat = hn::IfThenElse(inside, phiDeg, nan);
  *lon = hn::IfThenElse(inside, lonDeg, nan);
}

}  // namespace tm

// The vector kernel of the family (padding: the origin, both ways).
template <>
struct VectorKernel<tmerc_exact::Constants> {
  using C = tmerc_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, tm)
  // An ellipsoid whose conformal series is not summed (eccentricity beyond
  // 0.1: no reference ellipsoid) takes the scalar kernel point by point.
  static bool Holds(const C& k) { return k.conformal.summed; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{0.0, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};

// ---------------------------------------------------------------- merc
namespace mc {

// |psi| beyond which sinh psi overflows the vector exponential: there tau'
// is taken as infinite (the scalar library sinh overflows to infinity
// beyond 710).
constexpr double kPsiMax = 700.0;

template <class M>
HWY_INLINE void Forward(const merc_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  const V lam = hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))), Const(angles::kDegToRad));
  const V phi = hn::Mul(lat, Const(angles::kDegToRad));
  V sinPhi, cosPhi;
  SinCosLatitude<M>(phi, &sinPhi, &cosPhi);
  // the scalar kernel's psi = ln(1 + |sin phi|) - ln cos phi - e atanh(e
  // |sin phi|) with the sign of phi, the roundings carried into eq. 7-7
  const V absSin = AbsV(sinPhi);
  const V correction =
      hn::Mul(Const(k.conformal.e), AtanhSeries(hn::Mul(Const(k.conformal.e), absSin)));
  V logSum, logCos;
  LogPair(hn::Add(Const(1.0), absSin), cosPhi, &logSum, &logCos);
  const SumV atanhSin = TwoSum(logSum, hn::Neg(logCos));
  const SumV absPsi = TwoSum(atanhSin.s, hn::Neg(correction));
  const V sign = hn::IfThenElse(hn::Lt(sinPhi, hn::Zero(d)), Const(-1.0), Const(1.0));
  const SumV p = TwoProduct(k.ak0, hn::Mul(sign, absPsi.s));
  const SumV ys = TwoSum(Const(k.y0), p.s);
  const V rest = hn::Add(
      p.e, hn::Mul(Const(k.ak0), hn::Mul(sign, hn::Add(atanhSin.e, absPsi.e))));
  V yv = hn::Add(ys.s, hn::Add(ys.e, rest));
  // the poles at infinity; not-a-number stays so
  const Mask pole = hn::Eq(AbsV(lat), Const(conformal::kPoleDeg));
  const V yPole = hn::Add(Const(k.y0), hn::Mul(Const(k.ak0), hn::CopySign(Const(kInfinity), lat)));
  yv = hn::IfThenElse(pole, yPole, yv);
  // eqs. 7-6, 7-7
  *x = hn::Add(Const(k.x0), hn::Mul(Const(k.ak0), lam));
  *y = yv;
}

template <class M>
HWY_INLINE void Inverse(const merc_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const V psi = hn::Div(hn::Sub(y, Const(k.y0)), Const(k.ak0));
  // sinh psi from one expm1, as conformal::SinhCosh beyond its series
  V sinhPsi, coshPsi;
  SinhCosh<M>(psi, &sinhPsi, &coshPsi);
  // beyond the range of the exponential: tau' infinite, the pole
  const Mask huge = hn::Gt(AbsV(psi), Const(kPsiMax));
  sinhPsi = hn::IfThenElse(huge, hn::CopySign(Const(kInfinity), psi), sinhPsi);
  const V phi = LatitudeOfTaup<M>(sinhPsi, k.conformal);
  const V lam = hn::Div(hn::Sub(x, Const(k.x0)), Const(k.ak0));  // eq. 7-12
  *lat = hn::Mul(phi, Const(angles::kRadToDeg));
  *lon = ReduceDegrees(hn::Add(Const(k.lon0Deg), hn::Mul(lam, Const(angles::kRadToDeg))));
}

}  // namespace mc

// The vector kernel of the family (padding: the origin, both ways).
template <>
struct VectorKernel<merc_exact::Constants> {
  using C = merc_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, mc)
  // An ellipsoid whose conformal series is not summed (eccentricity beyond
  // 0.1: no reference ellipsoid) takes the scalar kernel point by point.
  static bool Holds(const C& k) { return k.conformal.summed; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{0.0, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};

// ---------------------------------------------------------------- lcc
namespace lc {

// |psi| beyond which exp(psi) overflows (or vanishes in) the vector
// exponential: there tau' is taken as infinite.
constexpr double kPsiMax = 700.0;
constexpr double kHalf = 0.5;  // sinh psi = (e^psi - e^-psi) / 2

// sin theta and 1 - cos theta: for |theta| <= pi/4 (every lane of a
// vector, as for any point within 45 degrees of longitude of a zone) the
// Taylor sums of SinCosAccurate without its reduction, 1 - cos theta as
// z/2 - z^2 C(z) (no cancellation); beyond, from the half angle,
// 2 sin(theta/2) cos(theta/2) and 2 sin^2(theta/2).
constexpr double kQuarterPi = 0.78539816339744831;  // radians
template <class M>
HWY_INLINE void SinVersine(V theta, V* sinTheta, V* versTheta) {
  const Tag d;
  const V z = hn::Mul(theta, theta);
  *sinTheta = hn::Add(theta, hn::Mul(hn::Mul(theta, z), Polynomial(kSinTaylor, z)));
  *versTheta = hn::Sub(hn::Mul(Const(kHalf), z), hn::Mul(hn::Mul(z, z), Polynomial(kCosTaylor, z)));
  const Mask small = hn::Le(AbsV(theta), Const(kQuarterPi));  // false for not-a-number
  if (HWY_LIKELY(hn::AllTrue(d, small))) return;
  V sinHalf, cosHalf;
  M::SinCos(d, hn::Mul(Const(kHalf), theta), &sinHalf, &cosHalf);
  const V two = Const(2.0);
  *sinTheta = hn::IfThenElse(small, *sinTheta, hn::Mul(hn::Mul(two, sinHalf), cosHalf));
  *versTheta = hn::IfThenElse(small, *versTheta, hn::Mul(hn::Mul(two, sinHalf), sinHalf));
}

// The scalar kernel's Forward: the northing as y0 + (2 rho sin^2(theta/2)
// - rho0 q), q = rho / rho0 - 1 = expm1(-n psi + n psi0), without the
// cancellation of rho0 - rho cos theta; the poles and a zone whose origin
// is the apex (psi0 infinite) by eqs. 15-7, 14-1 and 14-2 as they stand.
template <class M>
HWY_INLINE void Forward(const lcc_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const Tag d;
  // eq. 14-4
  const V theta = hn::Mul(Const(k.n), hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))),
                                              Const(angles::kDegToRad)));
  const V phi = hn::Mul(lat, Const(angles::kDegToRad));
  V sinPhi, cosPhi;
  SinCosLatitude<M>(phi, &sinPhi, &cosPhi);
  // psi = atanh(sin phi) - e atanh(e sin phi) (Snyder eq. 3-7 in psi), for
  // |phi| with the sign of phi: atanh |sin phi| = ln((1 + |sin phi|) / cos
  // phi) by LogDifference (the sum 1 + |sin phi| and the cosine keep their
  // digits to the poles, where 1 - |sin phi| would not), e atanh(e |sin
  // phi|) by the series of conformal::Atanh (|e sin phi| <= 0.1)
  const V absSin = AbsV(sinPhi);
  const V eSin = hn::Mul(Const(k.conformal.e), absSin);
  const V absPsi = hn::Sub(LogDifference(hn::Add(Const(1.0), absSin), cosPhi),
                           hn::Mul(Const(k.conformal.e), AtanhSeries(eSin)));
  const V psi = hn::IfThenElse(hn::Lt(sinPhi, hn::Zero(d)), hn::Neg(absPsi), absPsi);
  V sinTheta, versTheta;
  SinVersine<M>(theta, &sinTheta, &versTheta);
  const V cosTheta = hn::Sub(Const(1.0), versTheta);
  // the poles: the apex (0) toward n, infinity away from it
  const Mask pole = hn::Eq(AbsV(lat), Const(conformal::kPoleDeg));
  const Mask apex = hn::Gt(hn::Mul(lat, Const(k.n)), hn::Zero(d));
  const V rhoPole = hn::Mul(Const(k.aF), hn::IfThenZeroElse(apex, Const(kInfinity)));
  const V yAboutPole = hn::Add(Const(k.y0), Const(k.rho0));
  if (!std::isfinite(k.psi0)) {  // the origin at the apex: rho0 = 0
    const V ratio = M::Exp(d, hn::Mul(Const(-k.n), psi));  // t^n, eq. 15-9 in psi
    const V rho = hn::IfThenElse(pole, rhoPole, hn::Mul(Const(k.aF), ratio));  // eq. 15-7
    *x = hn::Add(Const(k.x0), hn::Mul(rho, sinTheta));
    *y = hn::Sub(yAboutPole, hn::Mul(rho, cosTheta));
    return;
  }
  const V rho0 = Const(k.rho0);
  // q = rho / rho0 - 1 = expm1(s + e), s + e = -n psi + n psi0 (TwoSum)
  const V u = hn::Mul(Const(-k.n), psi);
  const V nPsi0 = Const(k.nPsi0);
  const V s = hn::Add(u, nPsi0);
  const V vv = hn::Sub(s, u);
  const V e = hn::Add(hn::Sub(u, hn::Sub(s, vv)), hn::Sub(nPsi0, vv));
  const V q0 = M::Expm1(d, s);
  const V q = hn::Add(q0, hn::Mul(hn::Add(Const(1.0), q0), hn::Add(e, Const(k.nPsi0Lo))));
  const V rho = hn::Add(rho0, hn::Mul(rho0, q));
  const V xs = hn::Add(Const(k.x0), hn::Mul(rho, sinTheta));
  const V ys = hn::Add(Const(k.y0), hn::Sub(hn::Mul(rho, versTheta), hn::Mul(rho0, q)));
  *x = hn::IfThenElse(pole, hn::Add(Const(k.x0), hn::Mul(rhoPole, sinTheta)), xs);
  *y = hn::IfThenElse(pole, hn::Sub(yAboutPole, hn::Mul(rhoPole, cosTheta)), ys);
}

template <class M>
HWY_INLINE void Inverse(const lcc_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const Tag d;
  // eqs. 14-10, 14-11: for n < 0 the signs of x, y and rho0 are reversed
  const double s = k.n < 0.0 ? -1.0 : 1.0;
  const V dx = hn::Mul(Const(s), hn::Sub(x, Const(k.x0)));
  const V u = hn::Mul(Const(-s), hn::Sub(y, Const(k.y0)));  // dy - |rho0|
  const V rho0 = Const(s * k.rho0);                          // |rho0|
  const V dy = hn::Add(rho0, u);
  const V rho = hn::Sqrt(hn::Add(hn::Mul(dx, dx), hn::Mul(dy, dy)));  // |rho|
  const V theta = Atan2<M>(dx, dy);
  // eq. 15-11 as the scalar kernel: psi = psi0 - log1p((rho - rho0) /
  // rho0) / n, rho - rho0 = (dx^2 + (dy - rho0)(dy + rho0)) / (rho + rho0)
  V psi;
  if (std::isfinite(k.psi0)) {
    const V dRho = hn::Div(hn::Add(hn::Mul(dx, dx), hn::Mul(u, hn::Add(dy, rho0))),
                           hn::Add(rho, rho0));
    const V r = hn::Div(dRho, rho0);
    // log1p r = ln(1 + r) + (r - ((1 + r) - 1)) / (1 + r), -infinity at r = -1
    const V onePlus = hn::Add(Const(1.0), r);
    const Mask apex = hn::Eq(onePlus, hn::Zero(d));
    const V rest = hn::Div(hn::Sub(r, hn::Sub(onePlus, Const(1.0))),
                           hn::IfThenElse(apex, Const(1.0), onePlus));
    const V log1p = hn::IfThenElse(apex, Const(-kInfinity), hn::Add(M::Log(d, onePlus), rest));
    psi = hn::Sub(Const(k.psi0), hn::Div(log1p, Const(k.n)));
  } else {  // the origin at the apex: rho0 = 0
    const V ratio = hn::Div(rho, Const(s * k.aF));
    const V logRatio =
        hn::IfThenElse(hn::Eq(ratio, hn::Zero(d)), Const(-kInfinity), M::Log(d, ratio));
    psi = hn::Div(hn::Neg(logRatio), Const(k.n));
  }
  const V expPsi = M::Exp(d, psi);
  V taup = hn::Mul(Const(kHalf), hn::Sub(expPsi, hn::Div(Const(1.0), expPsi)));
  taup = hn::IfThenElse(hn::Gt(AbsV(psi), Const(kPsiMax)), hn::CopySign(Const(kInfinity), psi), taup);
  *lat = hn::Mul(LatitudeOfTaup<M>(taup, k.conformal), Const(angles::kRadToDeg));
  *lon = ReduceDegrees(  // eq. 14-9
      hn::Add(Const(k.lon0Deg), hn::Mul(hn::Div(theta, Const(k.n)), Const(angles::kRadToDeg))));
}

}  // namespace lc

// The vector kernel of the family (padding: the equator on the central meridian and the false origin).
template <>
struct VectorKernel<lcc_exact::Constants> {
  using C = lcc_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, lc)
  // An ellipsoid whose conformal series is not summed (eccentricity beyond
  // 0.1: no reference ellipsoid) takes the scalar kernel point by point.
  static bool Holds(const C& k) { return k.conformal.summed; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{0.0, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};

// ---------------------------------------------------------------- cass
namespace cs {

constexpr double kNewtonStepRad = 1e-10;  // last Newton step, radians
constexpr int kNewtonMaxSteps = 8;
// The series' divisors as multipliers (a vector division costs many
// multiplies; 1/2 and 1/4 are exact, the others differ from the division
// by at most half a unit in the last place of a small term).
constexpr double kHalf = 1.0 / 2.0;
constexpr double kQuarter = 1.0 / 4.0;
constexpr double kThird = 1.0 / 3.0;
constexpr double kSixth = 1.0 / 6.0;
constexpr double k15th = 1.0 / 15.0;
constexpr double k24th = 1.0 / 24.0;
constexpr double k120th = 1.0 / 120.0;

// meridian_exact's SineSeries: sum c_j sin 2j x by Clenshaw, from sin 2x
// and cos 2x.
HWY_INLINE V SineSeries(const double (&c)[meridian_exact::kOrder], V sin2x, V cos2x) {
  const V X = hn::Mul(Const(2.0), cos2x);
  V b1 = hn::Zero(Tag());
  V b2 = hn::Zero(Tag());
  for (int j = meridian_exact::kOrder - 1; j >= 0; --j) {
    const V b = hn::Sub(hn::Add(Const(c[j]), hn::Mul(X, b1)), b2);
    b2 = b1;
    b1 = b;
  }
  return hn::Mul(b1, sin2x);
}

struct Evaluation {
  V x, y, xPhi, xLam, yPhi, yLam;
};

// The scalar kernel's Evaluate: Snyder eqs. 13-5, 13-6 and, with
// kPartials, their partial derivatives.
template <bool kPartials, class M>
HWY_INLINE Evaluation Evaluate(const cass_exact::Constants& k, V phi, V dlam) {
  const meridian_exact::Series& s = k.meridian;
  const V one = Const(1.0);
  V sinPhi, cosPhi;
  M::SinCos(Tag(), phi, &sinPhi, &cosPhi);
  const V t = hn::Div(sinPhi, cosPhi);
  const V T = hn::Mul(t, t);
  const V W = hn::Sub(one, hn::Mul(Const(s.e2), hn::Mul(sinPhi, sinPhi)));
  const V N = hn::Div(Const(s.a), hn::Sqrt(W));
  const V C = hn::Mul(Const(k.ep2), hn::Mul(cosPhi, cosPhi));
  const V A = hn::Mul(dlam, cosPhi);
  const V A2 = hn::Mul(A, A);
  const V A3 = hn::Mul(A2, A);
  const V A4 = hn::Mul(A2, A2);
  const V A5 = hn::Mul(A4, A);
  const V eight = Const(8.0);
  const V fifthX = hn::Add(hn::Sub(eight, T), hn::Mul(eight, C));
  const V fourthY = hn::Add(hn::Sub(Const(5.0), T), hn::Mul(Const(6.0), C));
  const V P = hn::Sub(hn::Sub(A, hn::Mul(hn::Mul(T, A3), Const(kSixth))),
                      hn::Mul(hn::Mul(hn::Mul(fifthX, T), A5), Const(k120th)));
  const V Q = hn::Add(hn::Mul(A2, Const(kHalf)), hn::Mul(hn::Mul(fourthY, A4), Const(k24th)));
  // meridian distance A (phi + sum toMu_j sin 2j phi)
  const V sin2 = hn::Mul(hn::Mul(Const(2.0), sinPhi), cosPhi);
  const V cos2 = hn::Mul(hn::Sub(cosPhi, sinPhi), hn::Add(cosPhi, sinPhi));
  // y = y0 + ((M(phi) - M0) + N t Q) with the roundings carried, as the
  // scalar kernel
  const SumV mu = TwoSum(phi, SineSeries(s.toMu, sin2, cos2));
  const SumV m = TwoProduct(s.A, mu.s);
  const SumV dm = TwoSum(m.s, Const(-k.M0));
  const SumV dy = TwoSum(dm.s, hn::Mul(hn::Mul(N, t), Q));
  const SumV ys = TwoSum(Const(k.y0), dy.s);
  Evaluation e{};
  e.x = hn::Add(Const(k.x0), hn::Mul(N, P));
  const V mRest = hn::Sub(hn::Add(m.e, hn::Mul(Const(s.A), mu.e)), Const(k.M0Lo));
  e.y = hn::Add(ys.s, hn::Add(ys.e, hn::Add(dy.e, hn::Add(dm.e, mRest))));
  if constexpr (kPartials) {
    const V PA = hn::Sub(hn::Sub(one, hn::Mul(hn::Mul(T, A2), Const(kHalf))),
                         hn::Mul(hn::Mul(hn::Mul(fifthX, T), A4), Const(k24th)));
    const V PT = hn::Sub(hn::Neg(hn::Mul(A3, Const(kSixth))),
                         hn::Mul(hn::Mul(hn::Add(hn::Sub(eight, hn::Mul(Const(2.0), T)),
                                                 hn::Mul(eight, C)),
                                         A5),
                                 Const(k120th)));
    const V PC = hn::Mul(hn::Mul(hn::Neg(T), A5), Const(k15th));
    const V QA = hn::Add(A, hn::Mul(hn::Mul(fourthY, A3), Const(kSixth)));
    const V QT = hn::Neg(hn::Mul(A4, Const(k24th)));
    const V QC = hn::Mul(A4, Const(kQuarter));
    const V APhi = hn::Mul(hn::Neg(dlam), sinPhi);
    const V TPhi = hn::Mul(hn::Mul(Const(2.0), t), hn::Add(one, T));
    const V CPhi = hn::Mul(hn::Mul(Const(-2.0), C), t);
    const V NOverW = hn::Div(N, W);
    const V NPhi = hn::Mul(hn::Mul(hn::Mul(NOverW, Const(s.e2)), sinPhi), cosPhi);
    const V Rm = hn::Mul(NOverW, Const(1.0 - s.e2));
    e.xLam = hn::Mul(hn::Mul(N, PA), cosPhi);
    e.yLam = hn::Mul(hn::Mul(hn::Mul(N, t), QA), cosPhi);
    e.xPhi = hn::Add(hn::Mul(NPhi, P),
                     hn::Mul(N, hn::Add(hn::Add(hn::Mul(PA, APhi), hn::Mul(PT, TPhi)),
                                        hn::Mul(PC, CPhi))));
    e.yPhi = hn::Add(
        hn::Add(hn::Add(Rm, hn::Mul(hn::Mul(NPhi, t), Q)), hn::Mul(hn::Mul(N, hn::Add(one, T)), Q)),
        hn::Mul(hn::Mul(N, t),
                hn::Add(hn::Add(hn::Mul(QA, APhi), hn::Mul(QT, TPhi)), hn::Mul(QC, CPhi))));
  }
  return e;
}

template <class M>
HWY_INLINE void Forward(const cass_exact::Constants& k, V lat, V lon, V* x, V* y) {
  const V dlam = hn::Mul(ReduceDegrees(hn::Sub(lon, Const(k.lon0Deg))), Const(angles::kDegToRad));
  const Evaluation e = Evaluate<false, M>(k, hn::Mul(lat, Const(angles::kDegToRad)), dlam);
  *x = e.x;
  *y = e.y;
}

// The footpoint latitude and Snyder's eqs. 13-7 to 13-12, then Newton's
// method on the forward series lane by lane: a lane stops after a step of
// at most kNewtonStepRad both ways, or before a step that is not finite.
template <class M>
HWY_INLINE void Inverse(const cass_exact::Constants& k, V x, V y, V* lat, V* lon) {
  const Tag d;
  const meridian_exact::Series& s = k.meridian;
  const V one = Const(1.0);
  const V mu = hn::Div(hn::Add(Const(k.M0), hn::Sub(y, Const(k.y0))), Const(s.A));
  V sin2Mu, cos2Mu;
  M::SinCos(d, hn::Mul(Const(2.0), mu), &sin2Mu, &cos2Mu);
  const V phi1 = hn::Add(mu, SineSeries(s.toPhi, sin2Mu, cos2Mu));
  V sinPhi1, cosPhi1;
  M::SinCos(d, phi1, &sinPhi1, &cosPhi1);
  const V t1 = hn::Div(sinPhi1, cosPhi1);
  const V T1 = hn::Mul(t1, t1);
  const V W1 = hn::Sub(one, hn::Mul(Const(s.e2), hn::Mul(sinPhi1, sinPhi1)));
  const V N1 = hn::Div(Const(s.a), hn::Sqrt(W1));
  const V R1 = hn::Div(hn::Mul(N1, Const(1.0 - s.e2)), W1);
  const V D = hn::Div(hn::Sub(x, Const(k.x0)), N1);
  const V D2 = hn::Mul(D, D);
  const V D3 = hn::Mul(D2, D);
  const V D4 = hn::Mul(D2, D2);
  const V D5 = hn::Mul(D4, D);
  const V threeT1 = hn::Add(one, hn::Mul(Const(3.0), T1));  // 1 + 3 T1
  V phi = hn::Sub(phi1, hn::Mul(hn::Div(hn::Mul(N1, t1), R1),
                                hn::Sub(hn::Mul(D2, Const(kHalf)),
                                        hn::Mul(hn::Mul(threeT1, D4), Const(k24th)))));
  V dlam = hn::Div(hn::Add(hn::Sub(D, hn::Mul(hn::Mul(T1, D3), Const(kThird))),
                           hn::Mul(hn::Mul(hn::Mul(threeT1, T1), D5), Const(k15th))),
                   cosPhi1);
  Mask active = hn::Not(hn::Or(hn::IsNaN(phi), hn::IsNaN(dlam)));
  for (int step = 0; step < kNewtonMaxSteps && !hn::AllFalse(d, active); ++step) {
    const Evaluation e = Evaluate<true, M>(k, phi, dlam);
    const V rx = hn::Sub(x, e.x);
    const V ry = hn::Sub(y, e.y);
    const V det = hn::Sub(hn::Mul(e.xPhi, e.yLam), hn::Mul(e.xLam, e.yPhi));
    const V inverseDet = hn::Div(Const(1.0), det);
    const V dPhi = hn::Mul(hn::Sub(hn::Mul(rx, e.yLam), hn::Mul(ry, e.xLam)), inverseDet);
    const V dLam = hn::Mul(hn::Sub(hn::Mul(e.xPhi, ry), hn::Mul(e.yPhi, rx)), inverseDet);
    const V inf = Const(kInfinity);
    active = hn::And(active, hn::And(hn::Lt(AbsV(dPhi), inf), hn::Lt(AbsV(dLam), inf)));
    phi = hn::IfThenElse(active, hn::Add(phi, dPhi), phi);
    dlam = hn::IfThenElse(active, hn::Add(dlam, dLam), dlam);
    const V tolerance = Const(kNewtonStepRad);
    active = hn::AndNot(hn::And(hn::Le(AbsV(dPhi), tolerance), hn::Le(AbsV(dLam), tolerance)),
                        active);
  }
  *lat = hn::Mul(phi, Const(angles::kRadToDeg));
  *lon = ReduceDegrees(hn::Add(Const(k.lon0Deg), hn::Mul(dlam, Const(angles::kRadToDeg))));
}

}  // namespace cs

// The vector kernel of the family (padding: the origin, both ways).
template <>
struct VectorKernel<cass_exact::Constants> {
  using C = cass_exact::Constants;
  ZONVERT_VECTOR_KERNEL_CALLS(C, cs)
  // No conformal series: every zone takes the vector kernel.
  static bool Holds(const C&) { return true; }
  static GeoPoint ForwardPad(const C& k) { return GeoPoint{k.lat0Deg, k.lon0Deg}; }
  static GridPoint InversePad(const C& k) { return GridPoint{k.x0, k.y0}; }
};

}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_KERNELS_INL_H_
