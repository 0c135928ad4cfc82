// The sine and cosine of an angle near 0 for the batch kernels of Albers
// equal area and Bonne (a cone's polar angle, or its half, over a zone's
// extent), included after batch_kernels-inl.h once per target; the guard
// toggles with HWY_TARGET_TOGGLE.
#if defined(ZONVERT_BATCH_NEAR_ZERO_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef ZONVERT_BATCH_NEAR_ZERO_INL_H_
#undef ZONVERT_BATCH_NEAR_ZERO_INL_H_
#else
#define ZONVERT_BATCH_NEAR_ZERO_INL_H_
#endif

#include "hwy/highway.h"
#include "projections/batch_kernels-inl.h"

HWY_BEFORE_NAMESPACE();
namespace zonvert {
namespace HWY_NAMESPACE {
namespace batch {

// sin x and cos x with |x| within kNearZeroMax on every lane: the Taylor
// sums of SinCosAccurate without its reduction, which there is x = 0 pi/2
// + x exactly, and without its quadrant's swaps, so the same bits as
// SinCosAccurate at a fraction of its cost; M::SinCos for a vector with a
// lane beyond (or not a number).
inline constexpr double kNearZeroMax = 0.75;  // radians, below pi/4: the quotient rounds to 0
template <class M>
HWY_INLINE void SinCosNearZero(V x, V* sinX, V* cosX) {
  const Tag d;
  if (HWY_UNLIKELY(!hn::AllTrue(d, hn::Le(AbsV(x), Const(kNearZeroMax))))) {
    M::SinCos(d, x, sinX, cosX);
    return;
  }
  const V z = hn::Mul(x, x);
  *sinX = hn::Add(x, hn::Mul(hn::Mul(x, z), Polynomial(kSinTaylor, z)));
  const V hz = hn::Mul(Const(0.5), z);
  const V w = hn::Sub(Const(1.0), hz);
  *cosX = hn::Add(w, hn::Add(hn::Sub(hn::Sub(Const(1.0), w), hz),
                             hn::Mul(hn::Mul(z, z), Polynomial(kCosTaylor, z))));
}

}  // namespace batch
}  // namespace HWY_NAMESPACE
}  // namespace zonvert
HWY_AFTER_NAMESPACE();

#endif  // ZONVERT_BATCH_NEAR_ZERO_INL_H_
