// Lambert Azimuthal Equal Area on the ellipsoid: EPSG Guidance Note 7-2
// ("Lambert Azimuthal Equal Area", methods 9820 and 1027) and Snyder, "Map
// Projections -- A Working Manual", USGS Professional Paper 1395 (1987),
// ch. 24, with pi/180:
//   eq. 3-12  q = (1 - e^2) [sin phi / (1 - e^2 sin^2 phi)
//                            + atanh(e sin phi) / e]
//             (GN 7-2's q; 2 sin phi for the sphere), qP at the pole;
//   eq. 3-11  beta = asin(q / qP), the authalic latitude (sin beta = q / qP,
//             cos beta = sqrt((1 - q/qP)(1 + q/qP)));
//   GN 7-2    Rq = a sqrt(qP / 2); D = a m0 / (Rq cos beta0),
//             m0 = cos phi0 / sqrt(1 - e^2 sin^2 phi0);
//   oblique and equatorial aspects (GN 7-2, Snyder eqs. 24-17 to 24-19):
//             B = Rq sqrt(2 / (1 + sin b0 sin b + cos b0 cos b cos dlam)),
//             E = FE + B D cos b sin dlam,
//             N = FN + (B / D) (cos b0 sin b - sin b0 cos b cos dlam);
//   polar aspects (GN 7-2, Snyder eqs. 24-23 to 24-25): rho = a sqrt(qP -+ q),
//             E = FE + rho sin dlam, N = FN -+ rho cos dlam (upper sign the
//             north pole);
//   the inverse (GN 7-2, Snyder eqs. 24-27 to 24-31): rho = sqrt((dE / D)^2
//             + (D dN)^2), C = 2 asin(rho / (2 Rq)),
//             b' = asin(cos C sin b0 + D dN sin C cos b0 / rho),
//             lam = lam0 + atan2(dE sin C, D rho cos b0 cos C
//                                 - D^2 dN sin b0 sin C);
//             polar: q = +-(qP - (rho / a)^2), lam = lam0 + atan2(dE, -+dN);
//   eq. 3-18  the latitude from the authalic latitude b' (series to e^6),
//             the start of
//   eq. 3-16  Newton's method on q(phi) - qP sin b' = 0 with
//             dq / dphi = 2 (1 - e^2) cos phi / (1 - e^2 sin^2 phi)^2,
//             until a step falls below kNewtonTolerance (the error is then
//             below the last bit), at most kMaxNewtonSteps steps (EPSG's
//             series alone leaves up to 1e-10 radian).
//   The spherical method (1027): the same formulas on the sphere of the
//   ellipsoid's area, radius R_A = a sqrt(qP / 2) (e = 0: q = 2 sin phi,
//   beta = phi, Rq = R_A, D = 1).
// Departures from the published form, none in the mathematics: sin C / rho
// of the inverse is written cos(C / 2) / Rq (no division at the origin),
// cos C = 1 - 2 (rho / 2 Rq)^2; the polar formulas are GN 7-2's with
// rho = a sqrt(qP -+ q), chosen where the origin is a pole exactly.
// The factors: h = |dP / dphi| / M, k = |dP / dlam| / (N cos phi) of the
// forward's grid point P, and the convergence -atan2(dE/dphi, dN/dphi), by
// the derivatives of the formulas above (dbeta / dphi = q'(phi) / (qP cos b));
// the polar aspects k = rho / (a m), h = 1 / k, the convergence +-dlam.
//
// Legend: phi latitude, lam longitude (radians); dlam = lam - lam0; q
// authalic function; b, beta authalic latitude (b0 at the origin); Rq
// radius of the authalic sphere; D its correction of the origin's scale;
// B radial factor; rho radius on the grid; C angular distance.
#include "projections/lambert_azimuthal_equal_area_exact.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "projections/angles.h"
#include "projections/conformal_latitude.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::laea_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using conformal::kNewtonTolerance;  // radians: a smaller step leaves an error below the last bit
using conformal::kPoleDeg;

// atanh(e s) / e, s for the sphere.
double AtanhOverE(double e, double s) { return e > 0.0 ? std::atanh(e * s) / e : s; }

// q of eq. 3-12 from sin phi.
double Q(const Constants& k, double sinPhi) {
  return (1.0 - k.e2) * (sinPhi / (1.0 - k.e2 * sinPhi * sinPhi) + AtanhOverE(k.e, sinPhi));
}

// The latitude (radians) whose q is qP sinBeta, |sinBeta| <= 1.
double LatitudeOfAuthalic(const Constants& k, double sinBeta) {
  if (!(std::fabs(sinBeta) < 1.0)) return std::copysign(kPoleDeg * kDegToRad, sinBeta);
  const double q = k.qPole * sinBeta;
  const double beta = std::asin(sinBeta);
  // eq. 3-18 by Clenshaw's recurrence: sum of c[j] sin(2 j beta), j = 1..3.
  const double sin2Beta = std::sin(2.0 * beta);
  const double twoCos2Beta = 2.0 * std::cos(2.0 * beta);
  const double b3 = k.authalic[2];
  const double b2 = k.authalic[1] + twoCos2Beta * b3;
  const double b1 = k.authalic[0] + twoCos2Beta * b2 - b3;
  double phi = beta + b1 * sin2Beta;
  const double e2m = 1.0 - k.e2;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double w = 1.0 - k.e2 * sinPhi * sinPhi;
    const double dPhi = (q - Q(k, sinPhi)) * w * w / (2.0 * e2m * cosPhi);
    phi += dPhi;
    if (!(std::fabs(dPhi) >= kNewtonTolerance)) break;  // converged, or NaN
  }
  return phi;
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.a = d.a;
  k.e2 = d.f * (2.0 - d.f);
  k.e = std::sqrt(k.e2);
  k.qPole = Q(k, 1.0);
  if (d.spherical) {  // the sphere of the ellipsoid's area
    k.a = d.a * std::sqrt(0.5 * k.qPole);
    k.e2 = 0.0;
    k.e = 0.0;
    k.qPole = 2.0;
  }
  k.Rq = k.a * std::sqrt(0.5 * k.qPole);
  k.lat0Deg = d.lat0Deg;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  k.aspect = d.lat0Deg == kPoleDeg    ? Aspect::kNorthPole
             : d.lat0Deg == -kPoleDeg ? Aspect::kSouthPole
                                      : Aspect::kOblique;
  const double phi0 = d.lat0Deg * kDegToRad;
  const double sinPhi0 = std::sin(phi0);
  k.sinBeta0 = std::clamp(Q(k, sinPhi0) / k.qPole, -1.0, 1.0);
  k.cosBeta0 = std::sqrt((1.0 - k.sinBeta0) * (1.0 + k.sinBeta0));
  if (k.aspect == Aspect::kOblique) {
    const double m0 = std::cos(phi0) / std::sqrt(1.0 - k.e2 * sinPhi0 * sinPhi0);
    k.D = k.a * m0 / (k.Rq * k.cosBeta0);
  } else {
    k.D = 1.0;
  }
  if (!(std::fabs(d.lat0Deg) <= kPoleDeg)) k.D = kNaN;  // no origin: no result anywhere

  // eq. 3-18: latitude from authalic latitude, coefficients of sin 2beta,
  // sin 4beta, sin 6beta.
  const double e4 = k.e2 * k.e2;
  const double e6 = e4 * k.e2;
  k.authalic[0] = k.e2 / 3.0 + 31.0 * e4 / 180.0 + 517.0 * e6 / 5040.0;
  k.authalic[1] = 23.0 * e4 / 360.0 + 251.0 * e6 / 3780.0;
  k.authalic[2] = 761.0 * e6 / 45360.0;
  return k;
}

bool HasFactorsAt(const Constants& k, double latDeg) {
  if (std::fabs(latDeg) < kPoleDeg) return true;
  return (k.aspect == Aspect::kNorthPole && latDeg == kPoleDeg) ||
         (k.aspect == Aspect::kSouthPole && latDeg == -kPoleDeg);
}

namespace {

// The factors of the polar aspects at a point: rho (metres), dlam
// (radians), sin phi and cos phi; sign +1 north, -1 south.
PointFactors PolarFactors(const Constants& k, double rho, double dLam, double sinPhi,
                          double cosPhi, double sign) {
  const double m = cosPhi / std::sqrt(1.0 - k.e2 * sinPhi * sinPhi);
  // at the origin's pole rho / (a m) tends to 1; at the other pole it has no limit
  const double kParallel = rho == 0.0 ? 1.0 : rho / (k.a * m);
  return PointFactors{sign * dLam * kRadToDeg, 1.0 / kParallel, kParallel};
}

// The factors of the oblique aspects from the forward's values: the
// derivatives of E and N with respect to beta and lam, then phi.
PointFactors ObliqueFactors(const Constants& k, double t, double B, double sinBeta,
                            double cosBeta, double sinDLam, double cosDLam, double sinPhi,
                            double cosPhi) {
  if (!(std::fabs(cosPhi) > 0.0)) return PointFactors{kNaN, kNaN, kNaN};
  const double dtdBeta = k.sinBeta0 * cosBeta - k.cosBeta0 * sinBeta * cosDLam;
  const double dtdLam = -k.cosBeta0 * cosBeta * sinDLam;
  const double dBdBeta = -0.5 * B / t * dtdBeta;
  const double dBdLam = -0.5 * B / t * dtdLam;
  const double v = k.cosBeta0 * sinBeta - k.sinBeta0 * cosBeta * cosDLam;  // N = FN + B v / D
  const double dxdBeta = k.D * sinDLam * (dBdBeta * cosBeta - B * sinBeta);
  const double dydBeta =
      (dBdBeta * v + B * (k.cosBeta0 * cosBeta + k.sinBeta0 * sinBeta * cosDLam)) / k.D;
  const double dxdLam = k.D * cosBeta * (dBdLam * sinDLam + B * cosDLam);
  const double dydLam = (dBdLam * v + B * k.sinBeta0 * cosBeta * sinDLam) / k.D;
  // dbeta / dphi / M = 2 cos phi / (a qP cos beta sqrt(w)); 1 / (N cos phi) = sqrt(w) / (a cos phi)
  const double sqrtW = std::sqrt(1.0 - k.e2 * sinPhi * sinPhi);
  const double meridian = 2.0 * cosPhi / (k.a * k.qPole * cosBeta * sqrtW);
  const double parallel = sqrtW / (k.a * cosPhi);
  return PointFactors{-std::atan2(dxdBeta, dydBeta) * kRadToDeg,
                      std::hypot(dxdBeta, dydBeta) * meridian,
                      std::hypot(dxdLam, dydLam) * parallel};
}

// The forward, and with kFactors the factors from its values.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if (!(std::fabs(latDeg) <= kPoleDeg)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  const double dLam = ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double q = Q(k, sinPhi);
  const double sinDLam = std::sin(dLam);
  const double cosDLam = std::cos(dLam);
  if (k.aspect != Aspect::kOblique) {
    const double sign = k.aspect == Aspect::kNorthPole ? 1.0 : -1.0;
    const double rho = k.a * std::sqrt(std::max(0.0, k.qPole - sign * q));
    if constexpr (kFactors) *factors = PolarFactors(k, rho, dLam, sinPhi, std::cos(phi), sign);
    return GridPoint{k.x0 + rho * sinDLam, k.y0 - sign * rho * cosDLam};
  }
  const double sinBeta = std::clamp(q / k.qPole, -1.0, 1.0);
  const double cosBeta = std::sqrt((1.0 - sinBeta) * (1.0 + sinBeta));
  const double t = 1.0 + k.sinBeta0 * sinBeta + k.cosBeta0 * cosBeta * cosDLam;
  if (!(t >= kAntipodeTolerance)) {  // the antipode, or a NaN
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  const double B = k.Rq * std::sqrt(2.0 / t);
  if constexpr (kFactors) {
    *factors = ObliqueFactors(k, t, B, sinBeta, cosBeta, sinDLam, cosDLam, sinPhi, std::cos(phi));
  }
  return GridPoint{k.x0 + B * k.D * cosBeta * sinDLam,
                   k.y0 + B / k.D * (k.cosBeta0 * sinBeta - k.sinBeta0 * cosBeta * cosDLam)};
}

// The inverse, and with kFactors the forward's factors at the point it
// returns.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double dE = x - k.x0;
  const double dN = y - k.y0;
  double sinBeta, dLam;
  if (k.aspect != Aspect::kOblique) {
    const double sign = k.aspect == Aspect::kNorthPole ? 1.0 : -1.0;
    const double rhoOverA = std::hypot(dE, dN) / k.a;
    sinBeta = sign * (1.0 - rhoOverA * rhoOverA / k.qPole);
    dLam = std::atan2(dE, -sign * dN);
  } else {
    const double rho = std::hypot(dE / k.D, k.D * dN);
    const double s = rho / (2.0 * k.Rq);                    // sin(C / 2)
    const double cosHalfC = std::sqrt((1.0 - s) * (1.0 + s));  // NaN beyond the antipode's circle
    const double sinCOverRho = cosHalfC / k.Rq;
    const double cosC = 1.0 - 2.0 * s * s;
    sinBeta = cosC * k.sinBeta0 + k.D * dN * sinCOverRho * k.cosBeta0;
    dLam = std::atan2(dE * sinCOverRho,
                      k.D * k.cosBeta0 * cosC - k.D * k.D * dN * k.sinBeta0 * sinCOverRho);
    if (s > 1.0 && s <= 1.0 + kEdgeTolerance) {  // the antipode's circle, rounded outward
      sinBeta = -k.sinBeta0;
      dLam = std::atan2(0.0, -1.0);  // pi: the antipode's meridian
    }
  }
  if (!(std::fabs(sinBeta) <= 1.0 + kEdgeTolerance)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GeoPoint{kNaN, kNaN};
  }
  const double phi = LatitudeOfAuthalic(k, std::clamp(sinBeta, -1.0, 1.0));
  const GeoPoint result{phi * kRadToDeg, ReduceDegrees(k.lon0Deg + dLam * kRadToDeg)};
  if constexpr (kFactors) ForwardOf<true>(k, result.lat, result.lon, factors);
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string*) {
  Definition q{};
  q.a = c.a;
  q.f = c.f;
  q.lat0Deg = c.lat0Deg;
  q.lon0Deg = c.lon0Deg;
  q.x0 = c.x0;
  q.y0 = c.y0;
  q.spherical = d.Has("R_A");
  *out = q;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string*) {
  using K = CrsParameter::Kind;
  if (v.Has("R_A")) {
    SetMethod<1027>(crs);
  } else {
    SetMethod<9820>(crs);
  }
  AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::laea_exact
