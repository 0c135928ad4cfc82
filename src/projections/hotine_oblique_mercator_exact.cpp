// Hotine Oblique Mercator on the ellipsoid (EPSG Guidance Note 7-2, methods
// 9812 and 9815; Snyder, "Map Projections -- A Working Manual", USGS
// Professional Paper 1395 (1987), ch. 9), as a double projection:
//  1. ellipsoid to Hotine's aposphere, conformally (GN 7-2's B, H, t):
//       B = sqrt(1 + e^2 cos^4 phiC / (1 - e^2)),
//       the aposphere's isometric latitude w = B psi + K (psi the
//       ellipsoid's), so that sin b = tanh w, cos b = 1 / cosh w
//       (GN 7-2's S / T and 1 / T with Q = H / t^B = exp(w), ln H = K);
//       its longitude l = B (lam - lamC);
//       sin b0 = sin phiC / B for the centre (cos b0 = 1 / D, D of GN 7-2),
//       K = atanh(sin b0) - B psiC;
//       radius A / B = kC a sqrt(1 - e^2) / (1 - e^2 sin^2 phiC) (kR);
//  2. the great circle through the centre at the azimuth alphaC (the
//     aposphere keeps azimuths) made the equator of an oblique graticule:
//     with c the centre, d the line's direction and p = c x d its pole,
//       sin bp = P.p, cos bp cos lp = P.c, cos bp sin lp = P.d
//     for a point P (Snyder eqs. 5-7, 5-8 in vector form);
//  3. Mercator on the oblique graticule, u along the line from the centre,
//     v across it (GN 7-2's u and v):
//       u = kR lp (+ uC in variant A),  v = -kR atanh(sin bp)
//     (GN 7-2: v = A ln((1 - U) / (1 + U)) / (2B), U = sin bp);
//  4. the rectified grid (GN 7-2):
//       E = v cos gammaC + u sin gammaC + x0,  N = u cos gammaC - v sin gammaC + y0.
// The inverse runs the steps backwards: u, v from E, N; sin bp = tanh(-v/kR),
// cos bp = 1 / cosh(-v/kR), lp = u / kR; P from the oblique frame; w =
// asinh(tan b); psi = (w - K) / B; the latitude from psi by Newton's method
// on tan phi (conformal::LatitudeOfTaup) to full precision.
//
// Departures from the published form, none of which moves a point of an
// EPSG definition by more than rounding:
//  - u is measured from the centre and uC, the centre's u from the natural
//    origin (variant A), is kR atan2(sin b0, cos b0 cos alphaC), which is
//    GN 7-2's (A / B) atan(sqrt(D^2 - 1) / cos alphaC) for |alphaC| < 90 and
//    its special case A (lamC - lam0) for alphaC = 90, without the division
//    by cos alphaC; the natural origin's longitude lam0 is never formed (at
//    alphaC = 90 GN 7-2's asin(G tan gamma0) is asin of 1, which loses half
//    the digits).
//  - for 90 < alphaC < 270 the line is the great circle of that azimuth
//    (GN 7-2's gamma0 = asin(sin alphaC / D) does not tell alphaC from
//    180 - alphaC); no EPSG definition has such an azimuth.
//  - alphaC = 0 (the line along the meridian, which PROJ refuses) is the
//    transverse aspect and is allowed.
//  - angles in degrees take their sines and cosines after an exact
//    reduction to [-45, 45] degrees, so that 90 gives 1 and 0 exactly.
//  - the poles of the ellipsoid map to finite points (the aposphere's
//    poles); the two poles of the oblique graticule (sin bp = +-1) have no
//    result.
//
// Legend: phi, lam latitude and longitude; psi isometric latitude of the
// ellipsoid, w of the aposphere; b, l aposphere latitude and longitude
// from the centre's meridian (radians); bp, lp latitude and longitude on
// the oblique graticule; tau' tangent of the conformal latitude.
#include "projections/hotine_oblique_mercator_exact.h"

#include <cmath>
#include <limits>

#include "projections/angles.h"
#include "projections/conformal_latitude.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::hom_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;
using conformal::kPoleDeg;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kQuarterTurnDeg = 90.0;  // degrees

struct SinCos {
  double s, c;
};

// sin and cos of an angle in degrees: the angle reduced exactly to
// [-45, 45] degrees plus a whole number of quarter turns.
SinCos SinCosDeg(double deg) {
  double r = std::remainder(deg, angles::kFullTurnDeg);  // exact
  const int q = static_cast<int>(std::nearbyint(r / kQuarterTurnDeg));
  r -= kQuarterTurnDeg * q;  // exact
  const double s = std::sin(r * kDegToRad);
  const double c = std::cos(r * kDegToRad);
  switch (static_cast<unsigned>(q) & 3u) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
  }
}

double Dot(const Vector3& u, const Vector3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

// Isometric latitude of the ellipsoid (infinite at the poles).
double IsometricOfDeg(double latDeg, const conformal::ConformalSeries& e) {
  if (std::fabs(latDeg) == kPoleDeg) return std::copysign(kInfinity, latDeg);
  const double phi = latDeg * kDegToRad;
  return conformal::IsometricOfTaup(conformal::TaupOfSinCos(std::sin(phi), std::cos(phi), e));
}

// The aposphere point of a geodetic point, NaN beyond the poles.
struct AposPoint {
  double sinB, cosB, sinL, cosL;
  Vector3 P;
};

AposPoint ToAposphere(const Constants& k, double latDeg, double lonDeg) {
  if (!(std::fabs(latDeg) <= kPoleDeg)) return {kNaN, kNaN, kNaN, kNaN, {kNaN, kNaN, kNaN}};
  const double w = k.B * IsometricOfDeg(latDeg, k.conformal) + k.K;
  const double sinB = std::tanh(w);
  const double cosB = 1.0 / std::cosh(w);
  const double l = k.B * ReduceDegrees(lonDeg - k.lonCDeg) * kDegToRad;
  const double sinL = std::sin(l);
  const double cosL = std::cos(l);
  return {sinB, cosB, sinL, cosL, {cosB * cosL, cosB * sinL, sinB}};
}

}  // namespace

Constants Prepare(const Definition& def) {
  Constants k{};
  const double e2 = def.f * (2.0 - def.f);
  k.conformal = conformal::ConformalSeriesOf(std::sqrt(e2));
  k.a = def.a;
  k.e2 = e2;
  k.lonCDeg = def.lonCDeg;
  k.x0 = def.x0;
  k.y0 = def.y0;
  k.gammaCDeg = def.gammaCDeg;
  const SinCos gammaC = SinCosDeg(def.gammaCDeg);
  k.sinGammaC = gammaC.s;
  k.cosGammaC = gammaC.c;
  if (!(std::fabs(def.latCDeg) < kPoleDeg)) {  // no initial line through a pole; NaN too
    k.B = k.K = k.kR = k.uOffset = kNaN;
    k.c = k.d = k.p = Vector3{kNaN, kNaN, kNaN};
    return k;
  }

  const SinCos phiC = SinCosDeg(def.latCDeg);
  const double cos2PhiC = phiC.c * phiC.c;
  k.B = std::sqrt(1.0 + e2 * cos2PhiC * cos2PhiC / (1.0 - e2));
  k.kR = def.kC * def.a * std::sqrt(1.0 - e2) / (1.0 - e2 * phiC.s * phiC.s);
  const double sinB0 = phiC.s / k.B;
  const double cosB0 = std::sqrt((1.0 - sinB0) * (1.0 + sinB0));
  k.K = std::atanh(sinB0) - k.B * IsometricOfDeg(def.latCDeg, k.conformal);

  const SinCos alphaC = SinCosDeg(def.alphaCDeg);
  k.c = Vector3{cosB0, 0.0, sinB0};
  // d = cos alphaC (north at c) + sin alphaC (east at c)
  k.d = Vector3{-alphaC.c * sinB0, alphaC.s, alphaC.c * cosB0};
  // p = c x d
  k.p = Vector3{-sinB0 * alphaC.s, -alphaC.c, cosB0 * alphaC.s};
  k.uOffset = def.variant == Variant::kA ? k.kR * std::atan2(sinB0, cosB0 * alphaC.c) : 0.0;
  return k;
}

namespace {

// Convergence and scale at a point of latitude phi (radians) whose
// aposphere point is s, cos bp its oblique latitude's cosine.  Scale: the
// aposphere's B (A / B) cos b / (N cos phi) = kC at the centre's latitude to
// first order, times the oblique Mercator's 1 / cos bp (Snyder eq. 7-3).
// Convergence: the azimuth theta of the great circle from the point to the
// oblique pole p (Snyder eq. 5-4b; the aposphere keeps azimuths) is that of
// the oblique north, -v; grid north is 90 - gammaC degrees clockwise from
// it.
PointFactors FactorsOf(const Constants& k, double phi, const AposPoint& s, double cosBp) {
  const double sinPhi = std::sin(phi);
  const double N = k.a / std::sqrt(1.0 - k.e2 * sinPhi * sinPhi);
  const double scale = k.kR * k.B * s.cosB / (N * std::cos(phi) * cosBp);
  const double pCosDl = k.p.x * s.cosL + k.p.y * s.sinL;  // cos bP cos(lP - l)
  const double theta =
      std::atan2(k.p.y * s.cosL - k.p.x * s.sinL, s.cosB * k.p.z - s.sinB * pCosDl);
  const double gammaDeg = ReduceDegrees(theta * kRadToDeg + (kQuarterTurnDeg - k.gammaCDeg));
  return PointFactors{gammaDeg, scale, scale};
}

// The forward, and with kFactors the factors from its aposphere point.
template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  const AposPoint s = ToAposphere(k, latDeg, lonDeg);
  const double sinBp = Dot(s.P, k.p);
  if (!(std::fabs(sinBp) < 1.0)) {  // a pole of the oblique graticule
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  const double pc = Dot(s.P, k.c);
  const double pd = Dot(s.P, k.d);
  if constexpr (kFactors) *factors = FactorsOf(k, latDeg * kDegToRad, s, std::hypot(pc, pd));
  const double u = k.kR * std::atan2(pd, pc) + k.uOffset;
  const double v = -k.kR * std::atanh(sinBp);
  return GridPoint{k.x0 + (v * k.cosGammaC + u * k.sinGammaC),
                   k.y0 + (u * k.cosGammaC - v * k.sinGammaC)};
}

// The inverse, and with kFactors the factors at the point it returns from
// its oblique and aposphere points.
template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double dx = x - k.x0;
  const double dy = y - k.y0;
  const double v = dx * k.cosGammaC - dy * k.sinGammaC;
  const double u = dy * k.cosGammaC + dx * k.sinGammaC - k.uOffset;
  const double t = -v / k.kR;
  const double sinBp = std::tanh(t);
  const double cosBp = 1.0 / std::cosh(t);
  const double lp = u / k.kR;
  const double cosBpCosLp = cosBp * std::cos(lp);
  const double cosBpSinLp = cosBp * std::sin(lp);
  // P = sin bp p + cos bp cos lp c + cos bp sin lp d
  const Vector3 P{sinBp * k.p.x + cosBpCosLp * k.c.x + cosBpSinLp * k.d.x,
                  sinBp * k.p.y + cosBpCosLp * k.c.y + cosBpSinLp * k.d.y,
                  sinBp * k.p.z + cosBpCosLp * k.c.z + cosBpSinLp * k.d.z};
  const double cosB = std::hypot(P.x, P.y);
  const double w = std::asinh(P.z / cosB);  // +-infinity at the aposphere's poles
  const double psi = (w - k.K) / k.B;
  const double taup = std::sinh(psi);
  const double lam = cosB == 0.0 ? 0.0 : std::atan2(P.y, P.x) / k.B * kRadToDeg;  // 0 at a pole
  const double phi = conformal::LatitudeOfTaup(taup, k.conformal);
  if constexpr (kFactors) {
    const double sinB = P.z / std::hypot(cosB, P.z);
    const double cosBUnit = cosB / std::hypot(cosB, P.z);
    const AposPoint s{sinB, cosBUnit, P.y / cosB, P.x / cosB, P};
    *factors = FactorsOf(k, phi, s, cosBp);
  }
  return GeoPoint{phi * kRadToDeg, ReduceDegrees(k.lonCDeg + lam)};
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()


// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp).
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  Definition h{};
  h.a = c.a;
  h.f = c.f;
  h.latCDeg = c.lat0Deg;
  h.lonCDeg = c.lon0Deg;
  h.x0 = c.x0;
  h.y0 = c.y0;
  h.kC = EpsgScaleOr(d, 1.0);
  if (!d.AngleDeg("alpha", &h.alphaCDeg)) {
    *why = "Hotine Oblique Mercator needs the azimuth of its initial line (+alpha)";
    return false;
  }
  if (!d.AngleDeg("gamma", &h.gammaCDeg)) h.gammaCDeg = h.alphaCDeg;
  h.variant = d.Has("no_uoff") ? Variant::kA : Variant::kB;
  *out = h;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).

// The Hotine Oblique Mercator method and its parameters (variant A with
// +no_uoff, else B) of a centre at longitude loncDeg with the azimuth
// alphaDeg of its initial line and the rectified grid angle gammaDeg.
void DescribeHotine(const ConversionValues& v, double loncDeg, double alphaDeg, double gammaDeg,
                    CrsDescription* crs) {
  using K = CrsParameter::Kind;
  const bool variantA = v.Has("no_uoff");
  if (variantA) SetMethod<9812>(crs);
  else SetMethod<9815>(crs);
  AddParameter(crs, kLatCentre, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonCentre, loncDeg, K::kAngle);
  AddParameter(crs, kAzimuth, alphaDeg, K::kAngle);
  AddParameter(crs, kRectifiedAngle, gammaDeg, K::kAngle);
  AddParameter(crs, kScaleInitialLine, v.k0, K::kScale);
  AddParameter(crs, variantA ? kFalseEasting : kEastingCentre, v.x0, K::kLength);
  AddParameter(crs, variantA ? kFalseNorthing : kNorthingCentre, v.y0, K::kLength);
}

bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  double lonc, alpha, gamma;
  if (!v.text.AngleDeg("alpha", &alpha) || !v.Angle("lonc", v.lon0Deg, &lonc) ||
      !v.Angle("gamma", alpha, &gamma)) {
    *why = "an oblique Mercator definition without alpha, or a malformed lonc or gamma";
    return false;
  }
  DescribeHotine(v, lonc, alpha, gamma, crs);
  return true;
}

}  // namespace zonvert::hom_exact
