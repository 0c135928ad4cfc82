// Oblique Mercator of the Hungarian national grid as a double projection
// through the Gauss conformal sphere (EPSG Guidance Note 7-2, oblique
// cylindrical conformal projection, method 9814; equal to Hotine Oblique
// Mercator variant B, method 9815, with azimuth and rectified grid angle
// 90 degrees):
//  1. ellipsoid to sphere (Gauss): the sphere's isometric latitude is
//     alpha times the ellipsoid's plus K, its longitude alpha times the
//     ellipsoid's, with alpha = sqrt(1 + e^2 cos^4 phi0 / (1 - e^2)),
//     sin b0 = sin phi0 / alpha and the sphere radius
//     R = a sqrt(1 - e^2) / (1 - e^2 sin^2 phi0), the Gaussian mean radius
//     at the centre, so the scale is 1 to second order there;
//  2. rotation of the graticule so that the pole of the new equator lies
//     on the central meridian at sphere latitude 90 - b0, 180 degrees away
//     (Snyder, USGS PP 1395, eqs. 5-7, 5-8 and ch. 9);
//  3. cylindrical conformal projection of the rotated sphere of radius
//     k0 R (Snyder eqs. 7-1, 7-2; inverse eqs. 7-4, 7-5).
// The isometric latitude is written with the inverse hyperbolic tangent:
// ln tan(pi/4 + phi/2) = atanh(sin phi) (Snyder eq. 3-7), so the Gauss
// sphere's sine and cosine of latitude are tanh S and 1 / cosh S.
//
// The inverse finds the geodetic latitude from the isometric one by the
// conformal-latitude series (Snyder eq. 3-5) followed by Newton's method
// on the isometric latitude (the quadratically converging counterpart of
// Snyder's fixed-point eq. 7-9); one step reaches full precision for the
// Earth's eccentricity, and kMaxNewtonSteps bounds the loop.
//
// Longitude differences from the central meridian are brought into
// [-180, 180] degrees before use; the inverse longitude likewise.
// Not-a-number inputs give not-a-number outputs; nothing else is tested.
//
// Legend: phi, lam geodetic latitude and longitude; psi isometric latitude
// of the ellipsoid, S of the sphere; b, l sphere latitude and longitude
// from the central meridian (radians); bp, lp latitude and longitude on the
// rotated sphere; chi conformal latitude; N radius of curvature in the
// prime vertical.
#include "projections/oblique_mercator_exact.h"
#include "projections/angles.h"

#include <cmath>
#include <numbers>

#include "projections/hotine_oblique_mercator_exact.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::eov_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;

constexpr double kQuarterTurnRad = std::numbers::pi / 2.0;

// Newton's method for the latitude: a step below this size (radians)
// leaves an error below the rounding of a double (the method converges
// quadratically), so it is the last; kMaxNewtonSteps steps at most.
constexpr double kNewtonTolerance = 1e-9;
constexpr int kMaxNewtonSteps = 5;


// Isometric latitude of the ellipsoid from sin phi (Snyder eq. 3-7).
double IsometricLatitude(double e, double sinPhi) {
  return std::atanh(sinPhi) - e * std::atanh(e * sinPhi);
}

// The sphere point of a geodetic point: sine and cosine of b (from the
// sphere's isometric latitude S = alpha psi + K) and of l.
struct SpherePoint {
  double sinB, cosB, sinL, cosL;
};

SpherePoint ToSphere(const Constants& k, double phi, double dLamDeg) {
  const double S = k.alpha * IsometricLatitude(k.e, std::sin(phi)) + k.K;
  const double expS = std::exp(S);
  const double expMinusS = 1.0 / expS;
  const double l = k.alpha * dLamDeg * kDegToRad;
  return SpherePoint{(expS - expMinusS) / (expS + expMinusS),  // tanh S
                     2.0 / (expS + expMinusS),                 // 1 / cosh S
                     std::sin(l), std::cos(l)};
}

// Geodetic latitude (radians) from the isometric latitude psi.  The first
// value is the series in the conformal latitude chi (Snyder eq. 3-5,
// terms to e^8, good to about 1e-11 radian), summed by Clenshaw's
// recurrence from sin chi = tanh psi and cos chi = 1 / cosh psi; Newton's
// method on psi(phi) - psi = 0 with d psi / d phi =
// (1 - e^2) / ((1 - e^2 sin^2 phi) cos phi) then brings it to full
// precision, normally in one step.
double LatitudeFromIsometric(const Constants& k, double psi) {
  if (!std::isfinite(psi)) return psi > 0.0 ? kQuarterTurnRad : psi < 0.0 ? -kQuarterTurnRad : psi;
  const double expPsi = std::exp(psi);
  const double expMinusPsi = 1.0 / expPsi;
  const double sinChi = (expPsi - expMinusPsi) / (expPsi + expMinusPsi);  // tanh psi
  const double cosChi = 2.0 / (expPsi + expMinusPsi);                     // 1 / cosh psi
  const double sin2Chi = 2.0 * sinChi * cosChi;
  const double twoCos2Chi = 2.0 * (cosChi - sinChi) * (cosChi + sinChi);
  // Clenshaw: sum of c[j] sin(2 j chi), j = 1..4.
  const double b4 = k.chi[3];
  const double b3 = k.chi[2] + twoCos2Chi * b4;
  const double b2 = k.chi[1] + twoCos2Chi * b3 - b4;
  const double b1 = k.chi[0] + twoCos2Chi * b2 - b3;
  double phi = std::atan2(sinChi, cosChi) + b1 * sin2Chi;

  const double e2m = 1.0 - k.e2;
  for (int step = 0; step < kMaxNewtonSteps; ++step) {
    const double sinPhi = std::sin(phi);
    const double cosPhi = std::cos(phi);
    const double dPhi = (psi - IsometricLatitude(k.e, sinPhi)) * (1.0 - k.e2 * sinPhi * sinPhi) *
                        cosPhi / e2m;
    phi += dPhi;
    if (!(std::fabs(dPhi) >= kNewtonTolerance)) break;  // converged, or NaN
  }
  return phi;
}

}  // namespace

Constants Prepare(const Definition& d) {
  const double e2 = d.f * (2.0 - d.f);
  const double e = std::sqrt(e2);
  const double phi0 = d.lat0Deg * kDegToRad;
  const double sinPhi0 = std::sin(phi0);
  const double cosPhi0 = std::cos(phi0);
  const double cos2Phi0 = cosPhi0 * cosPhi0;
  const double alpha = std::sqrt(1.0 + e2 * cos2Phi0 * cos2Phi0 / (1.0 - e2));
  const double R = d.a * std::sqrt(1.0 - e2) / (1.0 - e2 * sinPhi0 * sinPhi0);
  const double sinB0 = sinPhi0 / alpha;
  const double cosB0 = std::sqrt((1.0 - sinB0) * (1.0 + sinB0));
  // The centre's sphere latitude b0: atanh(sin b0) = alpha psi0 + K.
  const double K = std::atanh(sinB0) - alpha * IsometricLatitude(e, sinPhi0);

  Constants k{};
  k.a = d.a;
  k.e2 = e2;
  k.e = e;
  k.alpha = alpha;
  k.K = K;
  k.sinB0 = sinB0;
  k.cosB0 = cosB0;
  k.kR = d.k0 * R;
  k.x0 = d.x0;
  k.y0 = d.y0;
  k.lam0Deg = d.lon0Deg;
  k.conformal = conformal::ConformalSeriesOf(e);
  // Snyder eq. 3-5: latitude from conformal latitude, coefficients of
  // sin 2chi, sin 4chi, sin 6chi, sin 8chi.
  const double e4 = e2 * e2;
  const double e6 = e4 * e2;
  const double e8 = e4 * e4;
  k.chi[0] = e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0;
  k.chi[1] = 7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0;
  k.chi[2] = 7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0;
  k.chi[3] = 4279.0 * e8 / 161280.0;
  return k;
}

namespace {

// Convergence and scale at a point of latitude phi whose Gauss-sphere
// point has sin b, cos b and sin l, cos l, cos bp its rotated latitude's
// cosine.  Scale: Gauss sphere alpha R cos b / (N cos phi), times the
// rotated Mercator's k0 / cos bp (Snyder eq. 7-3).  Convergence: grid north
// points along the rotated meridian toward the rotated pole (sphere
// latitude 90 - b0 on the meridian opposite the central one); its azimuth
// from true north at the point is that of the great circle to that pole
// (Snyder eq. 5-4b).  The Gauss sphere keeps meridians and angles, so the
// azimuth is the ellipsoid's.
PointFactors FactorsOf(const Constants& k, double phi, const SpherePoint& s, double cosBp) {
  const double sinPhi = std::sin(phi);
  const double N = k.a / std::sqrt(1.0 - k.e2 * sinPhi * sinPhi);
  const double scale = k.kR * k.alpha * s.cosB / (N * std::cos(phi) * cosBp);
  const double gamma =
      std::atan2(k.sinB0 * s.sinL, k.cosB0 * s.cosB + k.sinB0 * s.sinB * s.cosL);
  return PointFactors{gamma * kRadToDeg, scale, scale};
}

// The forward, and with kFactors the factors from its sphere point.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const SpherePoint s =
      ToSphere(k, latDeg * kDegToRad, angles::ReduceDegrees(lonDeg - k.lam0Deg));
  // Rotation: sin bp, and cos bp split into its components along and
  // across the rotated equator (Snyder eqs. 5-7, 5-8).
  const double sinBp = k.cosB0 * s.sinB - k.sinB0 * s.cosB * s.cosL;
  const double cosBpSinLp = s.cosB * s.sinL;
  const double cosBpCosLp = k.sinB0 * s.sinB + k.cosB0 * s.cosB * s.cosL;
  if constexpr (kFactors) {
    *factors = FactorsOf(k, latDeg * kDegToRad, s, std::hypot(cosBpSinLp, cosBpCosLp));
  }
  // Mercator on the rotated sphere (Snyder eqs. 7-1, 7-2): the northing
  // is k0 R times the isometric latitude ln tan(pi/4 + bp/2) = atanh(sin bp).
  return GridPoint{k.x0 + k.kR * std::atan2(cosBpSinLp, cosBpCosLp),
                   k.y0 + k.kR * std::atanh(sinBp)};
}

// The inverse, and with kFactors the factors at the point it returns from
// its rotated and Gauss-sphere points.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  // Mercator on the rotated sphere, inverse (Snyder eqs. 7-4, 7-5):
  // sin bp = tanh t and cos bp = 1 / cosh t for t = (y - y0) / (k0 R).
  const double t = (y - k.y0) / k.kR;
  const double expT = std::exp(t);
  const double expMinusT = 1.0 / expT;
  const double sinBp = (expT - expMinusT) / (expT + expMinusT);
  const double cosBp = 2.0 / (expT + expMinusT);
  const double lp = (x - k.x0) / k.kR;
  const double sinLp = std::sin(lp);
  const double cosLp = std::cos(lp);

  // Rotation back to the Gauss sphere.
  const double sinB = k.cosB0 * sinBp + k.sinB0 * cosBp * cosLp;
  const double cosBSinL = cosBp * sinLp;
  const double cosBCosL = k.cosB0 * cosBp * cosLp - k.sinB0 * sinBp;
  const double l = std::atan2(cosBSinL, cosBCosL);

  // Gauss sphere to ellipsoid: psi = (S - K) / alpha, then phi from psi.
  const double psi = (std::atanh(sinB) - k.K) / k.alpha;
  const double lam = angles::ReduceDegrees(k.lam0Deg + l / k.alpha * kRadToDeg);
  const double phi = LatitudeFromIsometric(k, psi);
  if constexpr (kFactors) {
    const double cosB = std::hypot(cosBSinL, cosBCosL);
    *factors =
        FactorsOf(k, phi, SpherePoint{sinB, cosB, cosBSinL / cosB, cosBCosL / cosB}, cosBp);
  }
  return GeoPoint{phi * kRadToDeg, lam};
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()


// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
// The Hungarian projection has no EPSG rows of its own here: its zone is
// opened from the legacy record.
bool DefineFromEpsg(const DefinitionText&, const EpsgCommon&, Definition*, std::string* why) {
  *why = "no exact kernel for the family 'eov'";
  return false;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
namespace {
constexpr double kRightAngleDeg = 90.0;  // degrees
}  // namespace

bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string*) {
  // The oblique conformal projection of the Hungarian grid is Hotine's
  // with the azimuth and the rectified grid angle both a right angle.
  hom_exact::DescribeHotine(v, v.lon0Deg, kRightAngleDeg, kRightAngleDeg, crs);
  return true;
}

}  // namespace zonvert::eov_exact
