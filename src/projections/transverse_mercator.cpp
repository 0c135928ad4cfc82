// Transverse Mercator on the ellipsoid: the truncated power series of
// Snyder, "Map Projections -- A Working Manual", USGS Professional Paper 1395
// (1987), eqs. 8-9 to 8-10 (forward, to A^6) and 8-17 to 8-18 (inverse, to
// D^6), footpoint latitude to sin 6mu (eq. 3-26).
//
// Departures from the published form:
//  - degrees to radians is 0.017453292520882225 (1/57.29577951) and radians
//    to degrees 57.29577951, not pi/180 and 180/pi;
//  - e^4 and e^6 are powers of P2 (e), e^2 is P1;
//  - the longitude difference is not reduced into +-180 degrees.
//
// Legend: phi latitude, lam longitude (radians); N radius of curvature in the
// prime vertical; t = tan phi, T = t^2; C = e'^2 cos^2 phi; A the longitude
// term; M meridian distance; e1, mu footpoint terms; D the easting term.
//
// Record slots (read by Prepare only): P0 a (m), P1 e^2, P2 e, P3 k0, P5 central meridian (rad),
// P6 false easting (m), P7 false northing (m), P8 M0 of the origin (m).
#include "projections/transverse_mercator.h"

#include <cmath>

#include "projections/angles.h"
#include "projections/meridian_series.h"

namespace zonvert::tmerc {
namespace {

constexpr double kDegToRad = 0.017453292520882225;  // 1/57.29577951, not pi/180
constexpr double kRadToDeg = 57.29577951;           // not 180/pi

constexpr double kOneSixth = 0.16666666666666666;          // 1/6
constexpr double kOne120th = 0.008333333333333333;         // 1/120
constexpr double kOneHalf = 0.5;                           // 1/2
constexpr double kOne24th = 0.041666666666666664;          // 1/24
constexpr double kOne720th = 0.001388888888888889;         // 1/720

}  // namespace

Constants Prepare(const ZoneParams& record) {
  const double* P = record.p;
  Constants k{};
  k.terms = MeridianTermsOf(record);
  k.a = P[0];
  k.e2 = P[1];
  k.k0 = P[3];
  k.lam0 = P[5];
  k.x0 = P[6];
  k.y0 = P[7];
  k.M0 = P[8];
  k.ep2 = P[1] / (1.0 - P[1]);
  k.ep2Times58 = 58.0 * k.ep2;
  k.ep2Times330 = 330.0 * k.ep2;
  k.ep2Times9 = 9.0 * k.ep2;
  k.ep2Times252 = 252.0 * k.ep2;
  k.ep2Times8 = 8.0 * k.ep2;
  k.radiusNumerator = (1.0 - P[1]) * P[0];
  return k;
}

GridPoint Forward(const Constants& k, double latDeg, double lonDeg) {
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double N = k.a / std::sqrt(1.0 - k.e2 * (sinPhi * sinPhi));
  const double t = std::tan(phi);
  const double T = t * t;
  const double C = k.ep2 * (cosPhi * cosPhi);
  const double A = (lonDeg * kDegToRad - k.lam0) * cosPhi;  // eq. 8-15, unreduced
  const double A2 = A * A;
  const double A3 = A2 * A;
  const double A4 = A3 * A;
  const double A5 = A4 * A;
  const double A6 = A5 * A;

  // eq. 8-9
  const double x = k.k0 * N *
                       (A + kOneSixth * (1.0 - T + C) * A3 +
                        kOne120th * (5.0 - 18.0 * T + T * T + 72.0 * C - k.ep2Times58) * A5) +
                   k.x0;
  // eq. 8-10
  const double y = k.k0 * (series::MeridianDistance(k.terms, phi) - k.M0 +
                           N * t *
                               (kOneHalf * A2 + kOne24th * (5.0 - T + 9.0 * C + 4.0 * C * C) * A4 +
                                kOne720th * (61.0 - 58.0 * T + T * T + 600.0 * C - k.ep2Times330) * A6)) +
                   k.y0;
  return GridPoint{x, y};
}

GeoPoint Inverse(const Constants& k, double x, double y) {
  // eqs. 8-20, 7-19, 3-26: footpoint latitude
  const double M = (y - k.y0) / k.k0 + k.M0;
  const double mu = series::RectifyingLatitude(k.terms, M);
  const double phi1 = series::FootpointLatitude(k.terms, mu, FootpointSeries::kToSin6Mu);

  // eqs. 8-21 to 8-25, at phi1
  const double sinPhi1 = std::sin(phi1);
  const double cosPhi1 = std::cos(phi1);
  const double C1 = k.ep2 * (cosPhi1 * cosPhi1);
  const double t1 = std::tan(phi1);
  const double T1 = t1 * t1;
  const double W = 1.0 - k.e2 * (sinPhi1 * sinPhi1);
  const double N1 = k.a / std::sqrt(W);
  const double R1 = k.radiusNumerator / std::sqrt(W * W * W);
  const double D = (x - k.x0) / (N1 * k.k0);
  const double D2 = D * D;
  const double D3 = D2 * D;
  const double D4 = D3 * D;
  const double D5 = D4 * D;
  const double D6 = D5 * D;

  // eq. 8-17
  const double phi =
      phi1 - (N1 * t1 / R1) *
                 (kOneHalf * D2 -
                  kOne24th * (5.0 + 3.0 * T1 + 10.0 * C1 - 4.0 * C1 * C1 - k.ep2Times9) * D4 +
                  kOne720th *
                      (61.0 + 90.0 * T1 + 298.0 * C1 + 45.0 * T1 * T1 - k.ep2Times252 - 3.0 * C1 * C1) *
                      D6);
  // eq. 8-18
  const double lam =
      k.lam0 + (D - kOneSixth * (1.0 + 2.0 * T1 + C1) * D3 +
                kOne120th * (5.0 - 2.0 * C1 + 28.0 * T1 - 3.0 * C1 * C1 + k.ep2Times8 + 24.0 * T1 * T1) * D5) /
                   cosPhi1;

  return GeoPoint{phi * kRadToDeg, lam * kRadToDeg};
}

double CentralMeridianDeg(const Constants& k) { return k.lam0 * kRadToDeg; }

}  // namespace zonvert::tmerc

// The domain of the series (transverse_mercator.h), with pi/180: these
// decide where the series hold, they are no part of the series' results.
namespace zonvert::tmerc {
namespace {

constexpr double kEtaMax = 2.623395162778;
constexpr double kLegacyErrorM = 10.0;
constexpr double kSureRad = 0.18;  // 10.3 degrees
constexpr double kRedfearnX7 = 1.0 / 5040.0;   // 1/7!
constexpr double kRedfearnY8 = 1.0 / 40320.0;  // 1/8!

}  // namespace

bool ProjectsAt(const Constants& k, double latDeg, double lonDeg) {
  const double dlam = lonDeg * angles::kDegToRad - k.lam0;
  if (!(std::cos(dlam) > 0.0)) return false;
  const double phiRad = latDeg * angles::kDegToRad;
  const double cosPhi = std::cos(phiRad);
  if (!(std::fabs(std::atanh(cosPhi * std::sin(dlam))) <= kEtaMax)) return false;
  // Each term below is at most N dlam^7 (61 + 479 + 179 + 1) / 7! or
  // N dlam^8 (1385 + 3111 + 543 + 1) / 8! (A^7 T^j and t A^8 T^j are at
  // most dlam^7 and dlam^8 for j <= 3): under 6 m within kSureRad of the
  // meridian, where the estimate is not needed.
  if (std::fabs(dlam) < kSureRad) return true;
  const double sinPhi = std::sin(phiRad);
  const double t = std::tan(phiRad);
  const double T = t * t;
  const double N = k.a / std::sqrt(1.0 - k.e2 * sinPhi * sinPhi);
  const double A = dlam * cosPhi;
  const double A7 = A * A * A * A * A * A * A;
  const double dx = k.k0 * N * A7 * (61.0 - 479.0 * T + 179.0 * T * T - T * T * T) * kRedfearnX7;
  const double dy =
      k.k0 * N * t * A7 * A * (1385.0 - 3111.0 * T + 543.0 * T * T - T * T * T) * kRedfearnY8;
  return std::hypot(dx, dy) <= kLegacyErrorM;
}

bool InverseHolds(const Constants& k, double xm, double latDeg, double lonDeg) {
  if (!ProjectsAt(k, latDeg, lonDeg)) return false;
  const double phiRad = latDeg * angles::kDegToRad;
  const double sinPhi = std::sin(phiRad);
  const double t = std::tan(phiRad);
  const double T = t * t;
  const double N = k.a / std::sqrt(1.0 - k.e2 * sinPhi * sinPhi);
  const double D = (xm - k.x0) / (k.k0 * N);
  const double D7 = D * D * D * D * D * D * D;
  const double east = N * D7 * (61.0 + 662.0 * T + 1320.0 * T * T + 720.0 * T * T * T) * kRedfearnX7;
  const double north =
      N * t * D7 * D * (1385.0 + 3633.0 * T + 4095.0 * T * T + 1575.0 * T * T * T) * kRedfearnY8;
  return std::hypot(east, north) <= kLegacyErrorM;
}

}  // namespace zonvert::tmerc
