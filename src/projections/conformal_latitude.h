// The conformal latitude on the ellipsoid, in the tangent form of Karney,
// "Transverse Mercator with an accuracy of a few nanometers", J. Geodesy 85
// (2011) 475-485, eqs. (7)-(9): with tau = tan phi and tau' = tan chi (chi
// the conformal latitude),
//   sigma = sinh(e atanh(e tau / sqrt(1 + tau^2))),                  eq. (9)
//   tau'  = tau sqrt(1 + sigma^2) - sigma sqrt(1 + tau^2),           eq. (7)
// and its inverse by Newton's method with the derivative of eq. (8),
//   d tau' / d tau = (1 - e^2) sqrt(1 + tau'^2) sqrt(1 + tau^2) / (1 + (1 - e^2) tau^2).
// The isometric latitude is psi = asinh(tau').  Shared by the exact
// Transverse Mercator, Mercator and Lambert Conformal Conic kernels; valid
// for 0 <= e < 1 (oblate ellipsoids and the sphere).
//
// The ratio tau' / tau as a power series.  With x = sin phi, z = e x and
// q = e atanh z, eq. (7) reads tau' / tau = cosh q - e sinh(q) / z, an even
// function of z: a power series G(w) in w = z^2 = e^2 sin^2 phi whose
// coefficients depend on e alone (ConformalSeries, formed once per zone).
// For e <= kSeriesEccentricityMax (every reference ellipsoid has e < 0.083)
// the terms fall by w <= 0.01 each; summed to w^7 the first omitted term is
// below 7e-20 of the sum, so tau' = tau G(w) is exact to the last bit and
// costs one polynomial.  Beyond that eccentricity the library functions
// atanh, sinh and cosh are called.
#pragma once

#include <algorithm>
#include <cmath>

#include "projections/angles.h"

namespace zonvert::conformal {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;
inline constexpr double kPoleDeg = 90.0;  // degrees, latitude of a pole

inline constexpr double kSeriesEccentricityMax = 0.1;
inline constexpr int kSeriesTerms = 8;  // w^0 .. w^7

// Newton's method for Tauf: stop once a step is below kNewtonTolerance
// (relative to max(1, |tau'|)); quadratic convergence then leaves an error
// near the square of that step, below the last bit.  Two passes suffice from
// the starting values of Tauf; kMaxNewtonPasses caps the loop whatever the
// input.
inline constexpr double kNewtonTolerance = 1.4901161193847656e-09;  // sqrt(2^-52) / 10
inline constexpr int kMaxNewtonPasses = 5;
// Beyond |tau'| = kTauPolar (about 89.2 degrees) the start is tau' over the
// polar limit of tau' / tau, exp(-e atanh e).
inline constexpr double kTauPolar = 70.0;
// Beyond |tau| = kTauMax (2 / sqrt(2^-52)) tau / tau' has reached its polar
// limit to the last bit: the starting value is returned as it is (and so
// are infinities and not-a-number).
inline constexpr double kTauMax = 134217728.0;

// e atanh(e x), for |x| <= 1 and 0 <= e < 1 (atanh keeps its digits near 0;
// 0 for the sphere).
inline double EAtanhE(double x, double e) { return e * std::atanh(e * x); }

// The series G(w) of tau' / tau for one eccentricity.
inline constexpr int kChiToPhiTerms = 6;  // sin 2 chi .. sin 12 chi

struct ConformalSeries {
  double e;                // first eccentricity
  double e2;               // e^2
  double e2m;              // 1 - e^2
  bool summed;             // e <= kSeriesEccentricityMax: G is summed from g
  double g[kSeriesTerms];  // coefficients of w^0 .. w^7
  double e2mInverse;       // 1 / (1 - e^2), the first-order tau / tau'
  double polarInverse;     // exp(e atanh e), tau / tau' at the poles
  // phi - chi = sum_j chiToPhi[j] sin(2 (j + 1) chi), the series of the
  // latitude in the conformal latitude to n^6 (n the third flattening;
  // Karney 2011, "Transverse Mercator with an accuracy of a few
  // nanometers", the series of phi in chi), for a summed series: the batch
  // kernels take it in place of Newton's method
  double chiToPhi[kChiToPhiTerms];
};

namespace detail {

// The product of two power series in w, cut after w^7.
inline void SeriesProduct(const double* u, const double* v, double* out) {
  for (int k = kSeriesTerms - 1; k >= 0; --k) {
    double sum = 0.0;
    for (int i = 0; i <= k; ++i) sum += u[i] * v[k - i];
    out[k] = sum;
  }
}

}  // namespace detail

// The coefficients of G: with A(w) = atanh(z) / z = sum w^k / (2k + 1),
// q^2 = e^2 w A^2, cosh q = sum (q^2)^m / (2m)!, sinh(q) / q =
// sum (q^2)^m / (2m + 1)! and e sinh(q) / z = e^2 A sinh(q) / q:
//   G = cosh q - e^2 A sinh(q) / q.
inline ConformalSeries ConformalSeriesOf(double e) {
  ConformalSeries s{};
  s.e = e;
  s.e2 = e * e;
  s.e2m = 1.0 - s.e2;
  s.summed = e <= kSeriesEccentricityMax;
  s.e2mInverse = 1.0 / s.e2m;
  s.polarInverse = std::exp(EAtanhE(1.0, e));
  if (!s.summed) return s;
  double A[kSeriesTerms], A2[kSeriesTerms], q2[kSeriesTerms];
  for (int k = 0; k < kSeriesTerms; ++k) A[k] = 1.0 / (2.0 * k + 1.0);
  detail::SeriesProduct(A, A, A2);
  q2[0] = 0.0;
  for (int k = 1; k < kSeriesTerms; ++k) q2[k] = s.e2 * A2[k - 1];
  // cosh q and sinh(q) / q: the powers of q^2 with 1 / (2m)! and 1 / (2m + 1)!
  double power[kSeriesTerms] = {1.0};  // (q^2)^m, m = 0
  double coshQ[kSeriesTerms] = {1.0};
  double sinhQ[kSeriesTerms] = {1.0};
  double factorial = 1.0;  // (2m)!
  for (int m = 1; m < kSeriesTerms; ++m) {
    double next[kSeriesTerms];
    detail::SeriesProduct(power, q2, next);
    std::copy(next, next + kSeriesTerms, power);
    factorial *= 2.0 * m - 1.0;
    const double evenFactorial = factorial * (2.0 * m);           // (2m)!
    const double oddFactorial = evenFactorial * (2.0 * m + 1.0);  // (2m + 1)!
    factorial = evenFactorial;
    for (int k = 0; k < kSeriesTerms; ++k) {
      coshQ[k] += power[k] / evenFactorial;
      sinhQ[k] += power[k] / oddFactorial;
    }
  }
  double ASinh[kSeriesTerms];
  detail::SeriesProduct(A, sinhQ, ASinh);
  for (int k = 0; k < kSeriesTerms; ++k) s.g[k] = coshQ[k] - s.e2 * ASinh[k];
  // the coefficients of sin 2j chi as polynomials in n, n^1 .. n^6
  constexpr double kChiToPhi[kChiToPhiTerms][kChiToPhiTerms] = {
      {2.0, -2.0 / 3.0, -2.0, 116.0 / 45.0, 26.0 / 45.0, -2854.0 / 675.0},
      {0.0, 7.0 / 3.0, -8.0 / 5.0, -227.0 / 45.0, 2704.0 / 315.0, 2323.0 / 945.0},
      {0.0, 0.0, 56.0 / 15.0, -136.0 / 35.0, -1262.0 / 105.0, 73814.0 / 2835.0},
      {0.0, 0.0, 0.0, 4279.0 / 630.0, -332.0 / 35.0, -399572.0 / 14175.0},
      {0.0, 0.0, 0.0, 0.0, 4174.0 / 315.0, -144838.0 / 6237.0},
      {0.0, 0.0, 0.0, 0.0, 0.0, 601676.0 / 22275.0}};
  const double root = 1.0 + std::sqrt(s.e2m);
  const double n = s.e2 / (root * root);  // (a - b) / (a + b)
  for (int j = 0; j < kChiToPhiTerms; ++j) {
    double sum = 0.0;
    for (int i = kChiToPhiTerms - 1; i >= 0; --i) sum = (sum + kChiToPhi[j][i]) * n;
    s.chiToPhi[j] = sum;
  }
  return s;
}

// G(w), summed in Estrin's order (pairs first), which shortens the chain of
// dependent operations.
inline double SeriesRatio(const ConformalSeries& s, double w) {
  const double* g = s.g;
  const double w2 = w * w;
  const double w4 = w2 * w2;
  return ((g[0] + g[1] * w) + w2 * (g[2] + g[3] * w)) +
         w4 * ((g[4] + g[5] * w) + w2 * (g[6] + g[7] * w));
}

// tau' of eq. (7) from the sine and cosine of the latitude (cosPhi >= 0):
// at a pole (cos phi rounded to a tiny positive number) large and finite.
inline double TaupOfSinCos(double sinPhi, double cosPhi, const ConformalSeries& s) {
  if (s.summed) return sinPhi * SeriesRatio(s, s.e2 * (sinPhi * sinPhi)) / cosPhi;
  // sigma = sinh q, sqrt(1 + sigma^2) = cosh q, sqrt(1 + tau^2) = 1 / cos phi
  const double q = EAtanhE(sinPhi, s.e);
  return (sinPhi * std::cosh(q) - std::sinh(q)) / cosPhi;
}

// tau' of eq. (7) from tau = tan phi.
inline double Taupf(double tau, const ConformalSeries& s) {
  const double tau1 = std::hypot(1.0, tau);
  if (s.summed) {
    const double x = tau / tau1;
    return tau * SeriesRatio(s, s.e2 * (x * x));
  }
  const double q = EAtanhE(tau / tau1, s.e);
  return std::cosh(q) * tau - std::sinh(q) * tau1;
}
inline double Taupf(double tau, double e) { return Taupf(tau, ConformalSeriesOf(e)); }

// tau = tan phi of tau' = tan chi, the inverse of Taupf: Newton's method on
// eq. (7) with the derivative of eq. (8), from tau' / (1 - e^2) (the first
// order in e^2) or, near the poles, from tau' exp(e atanh e).  The
// derivative takes the target tau' in place of the current one: the two
// differ by the current error, so the passes still converge quadratically,
// and its square root leaves the chain of dependent operations.
inline double Tauf(double taup, const ConformalSeries& s) {
  double tau = taup * (std::fabs(taup) > kTauPolar ? s.polarInverse : s.e2mInverse);
  if (!(std::fabs(tau) < kTauMax)) return tau;
  const double stepTolerance = kNewtonTolerance * std::max(1.0, std::fabs(taup));
  const double taupRoot = s.e2m * std::sqrt(1.0 + taup * taup);
  for (int pass = 0; pass < kMaxNewtonPasses; ++pass) {
    const double tau2 = tau * tau;
    const double tau1 = std::sqrt(1.0 + tau2);
    double taupi;
    if (s.summed) {
      taupi = tau * SeriesRatio(s, s.e2 * tau2 / (1.0 + tau2));  // w = e^2 sin^2 phi
    } else {
      const double q = EAtanhE(tau / tau1, s.e);
      taupi = std::cosh(q) * tau - std::sinh(q) * tau1;
    }
    const double step = (taup - taupi) * ((1.0 + s.e2m * tau2) / (taupRoot * tau1));
    tau += step;
    if (!(std::fabs(step) >= stepTolerance)) break;
  }
  return tau;
}
inline double Tauf(double taup, double e) { return Tauf(taup, ConformalSeriesOf(e)); }

// atan(d) / d = 1 - d^2/3 + d^4/5 - d^6/7 for the small angle of
// LatitudeOfTaup: |phi - chi| < e^2 (0.01 for e <= 0.1), so the first
// omitted term, d^8/9, is below 2e-17 of the sum.
inline constexpr double kAtan1 = 1.0 / 3.0;  // 1/3
inline constexpr double kAtan2 = 1.0 / 5.0;  // 1/5
inline constexpr double kAtan3 = 1.0 / 7.0;  // 1/7

// The latitude phi (radians) of tau' = tan chi.  For a summed series phi =
// chi + atan(tan(phi - chi)), tan(phi - chi) = (tau - tau') / (1 + tau tau'):
// chi = atan tau' is taken while Newton's method runs, and the small
// difference needs no library call.
inline double LatitudeOfTaup(double taup, const ConformalSeries& s) {
  const double tau = Tauf(taup, s);
  if (!s.summed) return std::atan(tau);
  const double chi = std::atan(taup);
  const double d = (tau - taup) / (1.0 + tau * taup);
  if (!(std::fabs(d) <= s.e2)) return std::atan(tau);  // overflow of tau tau' at a pole
  const double d2 = d * d;
  return chi + d * (1.0 - d2 * (kAtan1 - d2 * (kAtan2 - d2 * kAtan3)));
}

// Isometric latitude psi = asinh(tau'), as a logarithm that keeps its digits
// on both sides of the equator.
inline double IsometricOfTaup(double taup) {
  const double r = std::sqrt(1.0 + taup * taup);
  return taup >= 0.0 ? std::log(taup + r) : -std::log(r - taup);
}

// Small arguments (|x| <= kSmallArgumentMax) of atanh, sinh and cosh take
// power series, which cost less than the library calls; larger ones take
// the library functions.
inline constexpr double kSmallArgumentMax = 0.1;

// atanh(u) / u = sum over k of u^(2k) / (2k + 1), to u^14: with u^2 <= 0.01
// the first omitted term, u^16 / 17, is below 6e-18 of the sum.
inline constexpr double kAtanhSeries[] = {
    1.0,         // 1
    1.0 / 3.0,   // 1/3
    1.0 / 5.0,   // 1/5
    1.0 / 7.0,   // 1/7
    1.0 / 9.0,   // 1/9
    1.0 / 11.0,  // 1/11
    1.0 / 13.0,  // 1/13
    1.0 / 15.0,  // 1/15
};

// sinh(x) / x = sum x^(2k) / (2k + 1)! to x^8 and cosh x = sum x^(2k) / (2k)!
// to x^10: with x^2 <= 0.01 the first omitted terms, x^10 / 11! (relative)
// and x^12 / 12! (absolute), are below 3e-18 and 3e-21.
inline constexpr double kSinhSeries[] = {
    1.0,             // 1
    1.0 / 6.0,       // 1/3!
    1.0 / 120.0,     // 1/5!
    1.0 / 5040.0,    // 1/7!
    1.0 / 362880.0,  // 1/9!
};
inline constexpr double kCoshSeries[] = {
    1.0,              // 1
    1.0 / 2.0,        // 1/2!
    1.0 / 24.0,       // 1/4!
    1.0 / 720.0,      // 1/6!
    1.0 / 40320.0,    // 1/8!
    1.0 / 3628800.0,  // 1/10!
};

// atanh u.
inline double Atanh(double u) {
  if (!(std::fabs(u) <= kSmallArgumentMax)) return std::atanh(u);
  const double* c = kAtanhSeries;
  const double w = u * u;
  const double w2 = w * w;
  const double w4 = w2 * w2;
  return u * (((c[0] + c[1] * w) + w2 * (c[2] + c[3] * w)) +
              w4 * ((c[4] + c[5] * w) + w2 * (c[6] + c[7] * w)));
}

// sinh x and cosh x (beyond the series, from one expm1: no cancellation
// near 0).
struct Hyperbolic {
  double sinh;
  double cosh;
};
inline Hyperbolic SinhCosh(double x) {
  if (std::fabs(x) <= kSmallArgumentMax) {
    const double* s = kSinhSeries;
    const double* c = kCoshSeries;
    const double w = x * x;
    const double w2 = w * w;
    const double w4 = w2 * w2;
    return Hyperbolic{x * (((s[0] + s[1] * w) + w2 * (s[2] + s[3] * w)) + w4 * s[4]),
                      ((c[0] + c[1] * w) + w2 * (c[2] + c[3] * w)) + w4 * (c[4] + c[5] * w)};
  }
  const double u = std::expm1(x);
  const double ex = 1.0 + u;  // exp(x)
  const double exInverse = 1.0 / ex;
  return Hyperbolic{0.5 * (u + u * exInverse), 0.5 * (ex + exInverse)};
}

}  // namespace zonvert::conformal
