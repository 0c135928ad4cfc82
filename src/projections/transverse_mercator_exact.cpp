// Transverse Mercator on the ellipsoid, exact method: Krüger's series in the
// third flattening n, to n^6, in the form of Karney, "Transverse Mercator
// with an accuracy of a few nanometers", J. Geodesy 85 (2011) 475-485
// (eqs. (7)-(9) conformal latitude, (10)-(11) the spherical mapping, (35)
// alpha, (36) beta, (14) A); EPSG Guidance Note 7-2 gives the same series
// to n^4 ("Transverse Mercator, JHS formulas").  Within 4000 km of the
// central meridian the series is good to a few nanometres; the kernel adds
// the rounding of double arithmetic, about a nanometre.
//
// Forward: the conformal latitude (tau', conformal::TaupOfSinCos), the
// spherical transverse Mercator zeta' = xi' + i eta' (xi' = atan2(tau',
// cos lam), eta' = asinh(sin lam / sqrt(tau'^2 + cos^2 lam)) = atanh(sin lam
// / sqrt(1 + tau'^2))), then zeta = zeta' + sum alpha_j sin(2j zeta') by
// Clenshaw's recurrence in complex arithmetic (SinSeries).  sin 2xi',
// cos 2xi', sinh 2eta', cosh 2eta' come from tau' and sin lam, cos lam by
// algebra:
//   sin 2xi' = 2 tau' cos lam / D,   cos 2xi' = (cos^2 lam - tau'^2) / D,
//   sinh 2eta' = 2 sin lam sqrt(1 + tau'^2) / D,
//   cosh 2eta' = (1 + tau'^2 + sin^2 lam) / D,   D = tau'^2 + cos^2 lam,
// so a point costs one sine and cosine of phi, one of lam, one arctangent
// and one inverse hyperbolic tangent (a short series within about 6 degrees
// of the central meridian, conformal::Atanh).
//
// Inverse: zeta' = zeta - sum beta_j sin(2j zeta) from sin xi, cos xi (one
// sincos) and sinh eta, cosh eta (conformal::SinhCosh); sin xi', cos xi' and
// sinh eta' follow by the addition theorems with the small corrections (a
// short Taylor sum for corrections up to kSmallAngle, the library functions
// beyond), then tau' = sin xi' / sqrt(sinh^2 eta' + cos^2 xi'),
// lam = atan2(sinh eta', cos xi') and phi by Newton's method on tau
// (conformal::LatitudeOfTaup).
//
// Departures from the published form: none in the mathematics.  The
// longitude difference is reduced into [-180, 180] degrees; the inverse
// longitude is reduced into the same range.  Points whose eta exceeds
// kEtaMax (near the equator about 90 degrees from the central meridian,
// where the series diverge) have no result: NaN both ways.
//
// Legend: phi latitude, lam longitude from the central meridian (radians);
// tau = tan phi, tau' = tan chi (chi the conformal latitude); xi northing
// and eta easting divided by k0 A; primes mark the spherical (Gauss-Schreiber)
// values.
#include "projections/transverse_mercator_exact.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "projections/conformal_latitude.h"
#include "projections/exact_sum.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::tmerc_exact {
namespace {

using exact_sum::Sum;
using exact_sum::TwoProduct;
using exact_sum::TwoSum;
using conformal::kDegToRad;
using conformal::kRadToDeg;

// A = a / (1 + n) (1 + n^2/4 + n^4/64 + n^6/256), Karney eq. (14).
constexpr double kRectifyingN2 = 1.0 / 4.0;    // 1/4
constexpr double kRectifyingN4 = 1.0 / 64.0;   // 1/64
constexpr double kRectifyingN6 = 1.0 / 256.0;  // 1/256

// Coefficients of n^1..n^6 in alpha_j, Karney eq. (35) (alpha_1 to alpha_4
// to n^4 also in EPSG Guidance Note 7-2, h1..h4).
constexpr double kAlpha[kOrder][kOrder] = {
    {1.0 / 2.0, -2.0 / 3.0, 5.0 / 16.0, 41.0 / 180.0, -127.0 / 288.0, 7891.0 / 37800.0},
    {0.0, 13.0 / 48.0, -3.0 / 5.0, 557.0 / 1440.0, 281.0 / 630.0, -1983433.0 / 1935360.0},
    {0.0, 0.0, 61.0 / 240.0, -103.0 / 140.0, 15061.0 / 26880.0, 167603.0 / 181440.0},
    {0.0, 0.0, 0.0, 49561.0 / 161280.0, -179.0 / 168.0, 6601661.0 / 7257600.0},
    {0.0, 0.0, 0.0, 0.0, 34729.0 / 80640.0, -3418889.0 / 1995840.0},
    {0.0, 0.0, 0.0, 0.0, 0.0, 212378941.0 / 319334400.0},
};

// Coefficients of n^1..n^6 in beta_j, Karney eq. (36) (beta_1 to beta_4 to
// n^4 also in EPSG Guidance Note 7-2, h1'..h4').
constexpr double kBeta[kOrder][kOrder] = {
    {1.0 / 2.0, -2.0 / 3.0, 37.0 / 96.0, -1.0 / 360.0, -81.0 / 512.0, 96199.0 / 604800.0},
    {0.0, 1.0 / 48.0, 1.0 / 15.0, -437.0 / 1440.0, 46.0 / 105.0, -1118711.0 / 3870720.0},
    {0.0, 0.0, 17.0 / 480.0, -37.0 / 840.0, -209.0 / 4480.0, 5569.0 / 90720.0},
    {0.0, 0.0, 0.0, 4397.0 / 161280.0, -11.0 / 504.0, -830251.0 / 7257600.0},
    {0.0, 0.0, 0.0, 0.0, 4583.0 / 161280.0, -108847.0 / 3991680.0},
    {0.0, 0.0, 0.0, 0.0, 0.0, 20648693.0 / 638668800.0},
};

// Corrections xi - xi' and eta - eta' up to kSmallAngle radians (inside
// about 30 degrees of the central meridian they stay below 0.0014) take the
// Taylor sums of SmallSinCos / SmallSinhCosh; the first omitted terms,
// d^6/6! and d^7/7!, are then below 1e-19.  Larger ones take the library
// functions.
constexpr double kSmallAngle = 0.002;
constexpr double kTaylor2 = 1.0 / 2.0;    // 1/2!
constexpr double kTaylor3 = 1.0 / 6.0;    // 1/3!
constexpr double kTaylor4 = 1.0 / 24.0;   // 1/4!
constexpr double kTaylor5 = 1.0 / 120.0;  // 1/5!

struct SinCos {
  double s;
  double c;
};

// sin d and cos d of a small correction d.
inline SinCos SmallSinCos(double d) {
  if (std::fabs(d) <= kSmallAngle) {
    const double d2 = d * d;
    return SinCos{d * (1.0 - d2 * (kTaylor3 - d2 * kTaylor5)),
                  1.0 - d2 * (kTaylor2 - d2 * kTaylor4)};
  }
  return SinCos{std::sin(d), std::cos(d)};
}

// sinh d and cosh d of a small correction d.
inline SinCos SmallSinhCosh(double d) {
  if (std::fabs(d) <= kSmallAngle) {
    const double d2 = d * d;
    return SinCos{d * (1.0 + d2 * (kTaylor3 + d2 * kTaylor5)),
                  1.0 + d2 * (kTaylor2 + d2 * kTaylor4)};
  }
  const conformal::Hyperbolic h = conformal::SinhCosh(d);
  return SinCos{h.sinh, h.cosh};
}

// sum over j = 1..6 of c_j sin(2j zeta), zeta = xi + i eta, from sin 2xi,
// cos 2xi, sinh 2eta, cosh 2eta.  Clenshaw's recurrence b_j = c_j +
// w b_(j+1) - b_(j+2), w = 2 cos 2zeta, ends in sum = b_1 sin 2zeta with
// b_1 = sum c_j U_(j-1)(cos 2zeta) (U the Chebyshev polynomials of the
// second kind), a polynomial in w of degree 5 whose coefficients
// (SeriesInW) are formed once per zone: b_1 is summed in Estrin's order
// (pairs first), which halves the chain of dependent complex products of
// the recurrence taken term by term.  Returns (real, imaginary).
struct Complex {
  double re;
  double im;
};
inline Complex Mul(Complex u, Complex v) {
  return Complex{u.re * v.re - u.im * v.im, u.re * v.im + u.im * v.re};
}
inline Complex Linear(double q, double p, Complex w) {  // q + p w
  return Complex{q + p * w.re, p * w.im};
}
inline Complex Add(Complex u, Complex v) { return Complex{u.re + v.re, u.im + v.im}; }

inline SinCos SinSeries(const double* q, double s2, double c2, double sh2, double ch2) {
  const Complex w{2.0 * c2 * ch2, -2.0 * s2 * sh2};  // 2 cos 2zeta
  const Complex w2 = Mul(w, w);
  const Complex b1 = Add(Linear(q[0], q[1], w),
                         Mul(w2, Add(Linear(q[2], q[3], w), Mul(w2, Linear(q[4], q[5], w)))));
  // b_1 sin 2zeta, sin 2zeta = sin 2xi cosh 2eta + i cos 2xi sinh 2eta
  const Complex sum = Mul(b1, Complex{s2 * ch2, c2 * sh2});
  return SinCos{sum.re, sum.im};
}

// The coefficients of w^0..w^5 in b_1 = sum c_j U_(j-1)(w / 2), from
// U_0 = 1, U_1 = w, U_2 = w^2 - 1, U_3 = w^3 - 2w, U_4 = w^4 - 3w^2 + 1,
// U_5 = w^5 - 4w^3 + 3w (in w = 2x); c[1..6].
void SeriesInW(const double* c, double* q) {
  q[0] = c[1] - c[3] + c[5];
  q[1] = c[2] - 2.0 * c[4] + 3.0 * c[6];
  q[2] = c[3] - 3.0 * c[5];
  q[3] = c[4] - 4.0 * c[6];
  q[4] = c[5];
  q[5] = c[6];
}

// sum over j = 1..6 of 2j c_j cos(2j zeta), zeta = xi + i eta, from sin
// 2xi, cos 2xi, sinh 2eta, cosh 2eta (c[1..6]): the derivative of the sum
// of SinSeries by zeta.  Clenshaw's recurrence b_j = 2j c_j + w b_(j+1) -
// b_(j+2), w = 2 cos 2zeta, ends in b_1 cos 2zeta - b_2.
inline Complex CosSeries(const double* c, double s2, double c2, double sh2, double ch2) {
  const Complex cos2{c2 * ch2, -s2 * sh2};  // cos 2zeta
  const Complex w{2.0 * cos2.re, 2.0 * cos2.im};
  Complex b1{0.0, 0.0};
  Complex b2{0.0, 0.0};
  for (int j = kOrder; j >= 1; --j) {
    const Complex wb = Mul(w, b1);
    const Complex b{2.0 * j * c[j] + wb.re - b2.re, wb.im - b2.im};
    b2 = b1;
    b1 = b;
  }
  const Complex cb = Mul(cos2, b1);
  return Complex{cb.re - b2.re, cb.im - b2.im};
}

// sqrt(1 - e^2 sin^2 phi) / cos phi = sqrt((1 - e^2) + e^2 cos^2 phi) / cos phi.
inline double SecantOverW(const Constants& k, double cosPhi) {
  return std::sqrt(k.conformal.e2m + k.conformal.e2 * (cosPhi * cosPhi)) / cosPhi;
}

// The domain of the series: |eta| at most 2.623395162778 (the bound PROJ's
// Transverse Mercator also applies).  Beyond it, toward the singular points
// 90 degrees from the central meridian on the equator, the series diverge:
// such points have no result rather than a wrong one.
constexpr double kEtaMax = 2.623395162778;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Conformal {
  double taup;  // tau'
  double sinLam;
  double cosLam;
  double cosPhi;
};

inline Conformal ConformalOf(const Constants& k, double latDeg, double lonDeg) {
  const double phi = latDeg * kDegToRad;
  const double lam = conformal::ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const double cosPhi = std::cos(phi);
  return Conformal{conformal::TaupOfSinCos(std::sin(phi), cosPhi, k.conformal), std::sin(lam),
                   std::cos(lam), cosPhi};
}

// (xi, eta) of a point, Karney eqs. (10), (11) and (35): xi' and eta' and
// the sums of the series, apart.
struct XiEtaParts {
  double xip, etap;          // xi', eta'
  SinCos sum;                // the series: (xi - xi', eta - eta')
  double s2, c2, sh2, ch2;   // sin 2xi', cos 2xi', sinh 2eta', cosh 2eta'
  double D;                  // tau'^2 + cos^2 lam
};
inline XiEtaParts XiEtaOf(const Constants& k, const Conformal& p) {
  const double taup2 = p.taup * p.taup;
  const double D = taup2 + p.cosLam * p.cosLam;
  const double xip = std::atan2(p.taup, p.cosLam);
  // asinh(sin lam / sqrt(D)) = atanh(sin lam / sqrt(1 + tau'^2))
  const double etap = conformal::Atanh(p.sinLam / std::sqrt(1.0 + taup2));
  const double s2 = 2.0 * p.taup * p.cosLam / D;
  const double c2 = (p.cosLam - p.taup) * (p.cosLam + p.taup) / D;
  const double sh2 = 2.0 * p.sinLam * std::sqrt(1.0 + taup2) / D;
  const double ch2 = (1.0 + taup2 + p.sinLam * p.sinLam) / D;
  return XiEtaParts{xip, etap, SinSeries(k.alphaW, s2, c2, sh2, ch2), s2, c2, sh2, ch2, D};
}
inline SinCos XiEta(const Constants& k, const Conformal& p) {
  const XiEtaParts z = XiEtaOf(k, p);
  return SinCos{z.xip + z.sum.s, z.etap + z.sum.c};
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  const double f = d.f;
  k.conformal = conformal::ConformalSeriesOf(std::sqrt(f * (2.0 - f)));
  k.a = d.a;
  k.n = f / (2.0 - f);
  k.k0 = d.k0;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  const double n = k.n;
  const double n2 = n * n;
  const double A =
      d.a / (1.0 + n) * (1.0 + n2 * (kRectifyingN2 + n2 * (kRectifyingN4 + n2 * kRectifyingN6)));
  k.kA = d.k0 * A;
  for (int j = 1; j <= kOrder; ++j) {
    double alpha = 0.0, beta = 0.0;  // Horner in n over the powers n^6..n^1
    for (int m = kOrder - 1; m >= 0; --m) {
      alpha = (alpha + kAlpha[j - 1][m]) * n;
      beta = (beta + kBeta[j - 1][m]) * n;
    }
    k.alpha[j] = alpha;
    k.beta[j] = beta;
  }
  SeriesInW(k.alpha, k.alphaW);
  SeriesInW(k.beta, k.betaW);
  k.xi0 = XiEta(k, ConformalOf(k, d.lat0Deg, d.lon0Deg)).s;
  return k;
}

namespace {

// The forward, and with kFactors the convergence and scale at the point
// (Karney 2011, section 3): the spherical mapping's, tan gamma' = tau' tan
// lam / sqrt(1 + tau'^2) and k' = sqrt(1 - e^2 sin^2 phi) sqrt(1 + tau^2) /
// sqrt(tau'^2 + cos^2 lam), then the series' derivative w = d zeta / d zeta'
// = 1 + sum 2j alpha_j cos(2j zeta'), which turns directions by -arg w and
// scales by |w|; all from the values of the same pass.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const Conformal c = ConformalOf(k, latDeg, lonDeg);
  const XiEtaParts z = XiEtaOf(k, c);
  const double eta = z.etap + z.sum.c;
  if (!(std::fabs(eta) <= kEtaMax)) {  // outside the series' domain
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  if constexpr (kFactors) {
    const double gammap =
        std::atan2(c.sinLam * c.taup, c.cosLam * std::sqrt(1.0 + c.taup * c.taup));
    const double kSphere = SecantOverW(k, c.cosPhi) / std::sqrt(z.D);
    const Complex sum = CosSeries(k.alpha, z.s2, z.c2, z.sh2, z.ch2);
    const double wRe = 1.0 + sum.re;
    const double wIm = sum.im;
    const double scale = k.kA / k.a * std::hypot(wRe, wIm) * kSphere;
    *factors = PointFactors{(gammap - std::atan2(wIm, wRe)) * kRadToDeg, scale, scale};
  }
  // y = y0 + k0 A (xi' + sum - xi0): the roundings of the two sums, of the
  // product (k0 A xi reaches 1e7 m) and of the false northing carried and
  // added last, so that y is rounded about once
  const Sum xi = TwoSum(z.xip, z.sum.s);
  const Sum dxi = TwoSum(xi.s, -k.xi0);
  const Sum p = TwoProduct(k.kA, dxi.s);
  const Sum y = TwoSum(k.y0, p.s);
  return GridPoint{k.x0 + k.kA * eta, y.s + (y.e + (p.e + k.kA * (xi.e + dxi.e)))};
}

// The inverse, and with kFactors the convergence and scale at the point it
// returns (Karney 2011, section 3): the series' derivative d zeta' / d zeta
// = 1 - sum 2j beta_j cos(2j zeta) at zeta turns directions by its argument
// and scales by 1 / its modulus; the spherical mapping's tan gamma' = tan
// xi' tanh eta' and k' = sqrt(1 - e^2 sin^2 phi) sqrt(1 + tau^2) sqrt(sinh^2
// eta' + cos^2 xi').
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double xi = (y - k.y0) / k.kA + k.xi0;
  const double eta = (x - k.x0) / k.kA;
  if (!(std::fabs(eta) <= kEtaMax)) {  // outside the series' domain
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GeoPoint{kNaN, kNaN};
  }
  const double sinXi = std::sin(xi);
  const double cosXi = std::cos(xi);
  const conformal::Hyperbolic h = conformal::SinhCosh(eta);
  const double s2 = 2.0 * sinXi * cosXi;
  const double c2 = (cosXi - sinXi) * (cosXi + sinXi);
  const double sh2 = 2.0 * h.sinh * h.cosh;
  const double ch2 = 1.0 + 2.0 * h.sinh * h.sinh;
  // zeta' = zeta - sum beta_j sin(2j zeta)
  const SinCos delta = SinSeries(k.betaW, s2, c2, sh2, ch2);
  const SinCos dXi = SmallSinCos(delta.s);
  const SinCos dEta = SmallSinhCosh(delta.c);
  const double sinXip = sinXi * dXi.c - cosXi * dXi.s;
  const double cosXip = cosXi * dXi.c + sinXi * dXi.s;  // negative beyond 90 degrees
  const double sinhEtap = h.sinh * dEta.c - h.cosh * dEta.s;
  const double r = std::sqrt(sinhEtap * sinhEtap + cosXip * cosXip);
  double latDeg;
  double lam;
  if (r != 0.0) {
    latDeg = conformal::LatitudeOfTaup(sinXip / r, k.conformal) * kRadToDeg;
    lam = std::atan2(sinhEtap, cosXip);
  } else {  // a pole: sinh eta' = cos xi' = 0
    latDeg = std::copysign(conformal::kPoleDeg, sinXip);
    lam = 0.0;
  }
  const GeoPoint result{latDeg, conformal::ReduceDegrees(k.lon0Deg + lam * kRadToDeg)};
  if constexpr (kFactors) {
    if (r != 0.0) {
      const Complex sum = CosSeries(k.beta, s2, c2, sh2, ch2);
      const double wRe = 1.0 - sum.re;
      const double wIm = -sum.im;
      const double gammap =
          std::atan2(sinXip * sinhEtap, cosXip * std::sqrt(1.0 + sinhEtap * sinhEtap));
      const double kSphere = SecantOverW(k, std::cos(latDeg * kDegToRad)) * r;
      const double scale = k.kA / k.a * kSphere / std::hypot(wRe, wIm);
      *factors = PointFactors{(gammap + std::atan2(wIm, wRe)) * kRadToDeg, scale, scale};
    } else {  // at a pole the meridian is the forward's to choose
      ForwardOf<true>(k, result.lat, result.lon, factors);
    }
  }
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }


// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string*) {
  *out = Definition{c.a, c.f, c.lat0Deg, c.lon0Deg, EpsgScaleOr(d, 1.0), c.x0, c.y0};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
namespace {
constexpr double kUtmZoneWidthDeg = 6.0;
constexpr double kUtmZoneOneWestDeg = -183.0;  // central meridian of zone 0
}  // namespace

bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double lon0 = v.lon0Deg;
  double x0 = v.x0;
  double y0 = v.y0;
  if (v.proj == "utm") {
    double zone;
    if (!v.text.Number("zone", &zone) || zone < 1 || zone > 60 || zone != std::floor(zone)) {
      *why = "a UTM definition without a zone of 1-60";
      return false;
    }
    if (!v.settings.hasCentralMeridian) lon0 = zone * kUtmZoneWidthDeg + kUtmZoneOneWestDeg;
    const bool south = v.settings.south || v.Has("south");
    crs->conversionName =
        "UTM zone " + std::to_string(static_cast<int>(zone)) + (south ? "S" : "N");
    SetMethod<9807>(crs);
    AddParameter(crs, kLatNaturalOrigin, 0.0, K::kAngle);
    AddParameter(crs, kLonNaturalOrigin, lon0, K::kAngle);
    AddParameter(crs, kScaleNaturalOrigin, kUtmScale, K::kScale);
    AddParameter(crs, kFalseEasting, kUtmFalseEasting, K::kLength);
    AddParameter(crs, kFalseNorthing, south ? kUtmFalseNorthingSouth : 0.0, K::kLength);
    return true;
  }
  if (v.settings.south) y0 = kUtmFalseNorthingSouth;
  if (v.southOrientated) {
    // The tokens reverse the axes after the false origin (westing
    // -(x + x_0)); the method's westing is FE - x.
    SetMethod<9808>(crs);
    x0 = -x0;
    y0 = -y0;
  } else if (v.Has("tm3d")) {
    // Transverse Mercator 3D: the same projection of a system with an
    // ellipsoidal height, which passes through.
    SetMethod<1111>(crs);
  } else {
    SetMethod<9807>(crs);
  }
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, lon0, K::kAngle);
  AddParameter(crs, kScaleNaturalOrigin, v.k0, K::kScale);
  AddParameter(crs, kFalseEasting, x0, K::kLength);
  AddParameter(crs, kFalseNorthing, y0, K::kLength);
  return true;
}

}  // namespace zonvert::tmerc_exact
