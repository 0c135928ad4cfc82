// Polar Stereographic on the ellipsoid: EPSG Guidance Note 7-2 (IOGP
// 373-7-2), section 3.2.1, methods 9810 (variant A), 9829 (B), 9830 (C):
//   t = tan(pi/4 - phi/2) / ((1 - e sin phi) / (1 + e sin phi))^(e/2)
//       about the north pole, tan(pi/4 + phi/2) / ((1 + e sin phi) / (1 -
//       e sin phi))^(e/2) about the south pole;
//   C = sqrt((1 + e)^(1 + e) (1 - e)^(1 - e));
//   variant A: rho = 2 a k0 t / C;
//   variants B and C: tF, mF = cos phiF / sqrt(1 - e^2 sin^2 phiF) of the
//       standard parallel phiF, k0 = mF C / (2 tF) (B), rho = a mF t / tF
//       (C; the same);
//   E = FE + rho sin(lam - lam0), N = FN - rho cos(lam - lam0) (north
//       pole), FN + rho cos(lam - lam0) (south pole); variant C: E = EF +
//       rho sin(lam - lam0), N = NF + rhoF - rho cos(lam - lam0) (north),
//       NF - rhoF + rho cos(lam - lam0) (south), rhoF = a mF;
//   the inverse: rho' = sqrt(dE^2 + dN^2), t' = rho' / (2 a k0 / C) (or
//       rho' tF / (a mF)), chi = pi/2 - 2 atan t' (north), 2 atan t' -
//       pi/2 (south), lam = lam0 + atan2(dE, -dN) (north), atan2(dE, dN)
//       (south);
//   the scale k = rho / (a m), the convergence gamma = lam - lam0 about
//       the north pole, lam0 - lam about the south pole.
// t is tan(pi/4 - chi/2) of the conformal latitude chi (+chi about the
// south pole): with tau' = tan chi (conformal_latitude.h, Karney 2011, eq.
// (7)), t = 1 / (tau' + sqrt(1 + tau'^2)) for tau' >= 0 and sqrt(1 +
// tau'^2) - tau' below (each without cancellation), tau' of the pole's
// sign; the inverse takes tau' = (1 - t)(1 + t) / (2t) and the latitude of
// tau' by Newton's method (conformal::Tauf) in place of GN 7-2's series in
// chi, to full precision.
// Departures from the published form: none in the mathematics; pi/180
// throughout; the longitude difference is reduced into [-180, 180]
// degrees, and so is the inverse longitude; the pole itself at rho = 0
// exactly, its longitude the origin's.
//
// Legend: phi latitude, lam longitude (radians); chi conformal latitude;
// tau' = tan chi; s the pole's sign (+1 north, -1 south); rho the distance
// from the pole on the grid.
#include "projections/polar_stereographic_exact.h"

#include <cmath>
#include <limits>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/epsg_values.h"

namespace zonvert::stere_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;
using angles::ReduceDegrees;
using conformal::kPoleDeg;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// t of tau' taken with the pole's sign (u = s tau'): tan(pi/4 - chi/2).
double TOfTaup(double u) {
  const double r = std::hypot(1.0, u);
  return u >= 0.0 ? 1.0 / (r + u) : r - u;
}

// m = cos phi / sqrt(1 - e^2 sin^2 phi).
double M(const Constants& k, double sinPhi, double cosPhi) {
  return cosPhi / std::sqrt(1.0 - k.conformal.e2 * sinPhi * sinPhi);
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  const double e2 = d.f * (2.0 - d.f);
  const double e = std::sqrt(e2);
  k.conformal = conformal::ConformalSeriesOf(e);
  k.pole = d.poleDeg == kPoleDeg ? 1.0 : d.poleDeg == -kPoleDeg ? -1.0 : kNaN;
  // C = sqrt((1 + e)^(1 + e) (1 - e)^(1 - e))
  const double c = std::exp(0.5 * ((1.0 + e) * std::log1p(e) + (1.0 - e) * std::log1p(-e)));
  k.a = d.a;
  k.lon0Deg = d.lon0Deg;
  k.x0 = d.x0;
  k.y0 = d.y0;
  if (d.variant == Variant::kA) {
    k.kPole = d.k0;
    k.rhoPerT = 2.0 * d.a * d.k0 / c;
    return k;
  }
  if (!(std::fabs(d.latTsDeg) <= kPoleDeg)) k.pole = kNaN;
  if (std::fabs(d.latTsDeg) == kPoleDeg) {  // the pole itself: k0 = 1, rhoF = 0
    k.kPole = 1.0;
    k.rhoPerT = 2.0 * d.a / c;
    return k;
  }
  const double phiF = d.latTsDeg * kDegToRad;
  const double sinPhiF = std::sin(phiF);
  const double cosPhiF = std::cos(phiF);
  const double tF = TOfTaup(k.pole * conformal::TaupOfSinCos(sinPhiF, cosPhiF, k.conformal));
  const double mF = M(k, sinPhiF, cosPhiF);
  k.rhoPerT = d.a * mF / tF;
  k.kPole = mF * c / (2.0 * tF);
  if (d.variant == Variant::kC) k.y0 = d.y0 + k.pole * d.a * mF;  // NF +- rhoF
  return k;
}

namespace {

// Convergence and scale at a point: gamma = s (lam - lam0), k = rho / (a
// m) = rhoPerT t / (a m), k0 at the pole.
PointFactors PolarFactors(const Constants& k, double sinPhi, double cosPhi, double t, double dLam) {
  const double scale = t == 0.0 ? k.kPole : k.rhoPerT * t / (k.a * M(k, sinPhi, cosPhi));
  return PointFactors{k.pole * dLam * kRadToDeg, scale, scale};
}

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  if (!(std::fabs(latDeg) <= kPoleDeg)) {
    if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
    return GridPoint{kNaN, kNaN};
  }
  const double phi = latDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double t = latDeg * k.pole == kPoleDeg
                       ? 0.0
                       : TOfTaup(k.pole * conformal::TaupOfSinCos(sinPhi, cosPhi, k.conformal));
  const double rho = k.rhoPerT * t;
  const double dLam = ReduceDegrees(lonDeg - k.lon0Deg) * kDegToRad;
  if constexpr (kFactors) *factors = PolarFactors(k, sinPhi, cosPhi, t, dLam);
  return GridPoint{k.x0 + rho * std::sin(dLam), k.y0 - k.pole * rho * std::cos(dLam)};
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  const double dx = x - k.x0;
  const double dy = y - k.y0;
  const double t = std::hypot(dx, dy) / k.rhoPerT;
  double phi;
  double dLam;
  if (t == 0.0) {  // the pole, its longitude the origin's
    phi = k.pole * (kPoleDeg * kDegToRad);
    dLam = 0.0;
  } else {
    // tau' of the pole's sign from t = sqrt(1 + u^2) - u: u = (1 - t^2) / (2t)
    const double taup = k.pole * ((1.0 - t) * (1.0 + t) / (2.0 * t));
    phi = conformal::LatitudeOfTaup(taup, k.conformal);
    dLam = std::atan2(dx, -k.pole * dy);
  }
  const GeoPoint result{phi * kRadToDeg, ReduceDegrees(k.lon0Deg + dLam * kRadToDeg)};
  if constexpr (kFactors) {
    *factors = PolarFactors(k, std::sin(phi), std::cos(phi), t, dLam);
  }
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue (zones/epsg_kernel.cpp):
// variant C with +variant_c, B with +lat_ts, A otherwise; the pole from
// +lat_0, else from the standard parallel's hemisphere.
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out,
                    std::string* why) {
  Definition s{c.a, c.f, c.lat0Deg, 0.0, EpsgScaleOr(d, 1.0), c.lon0Deg, c.x0, c.y0, Variant::kA};
  if (d.AngleDeg("lat_ts", &s.latTsDeg)) {
    s.variant = d.Has("variant_c") ? Variant::kC : Variant::kB;
    if (!(std::fabs(s.latTsDeg) <= kEpsgPoleDeg)) {
      *why = "the standard parallel lies beyond a pole";
      return false;
    }
    if (!d.Has("lat_0")) s.poleDeg = s.latTsDeg < 0.0 ? -kEpsgPoleDeg : kEpsgPoleDeg;
  } else if (d.Has("variant_c")) {
    *why = "polar stereographic variant C needs its standard parallel (+lat_ts)";
    return false;
  }
  if (std::fabs(s.poleDeg) != kEpsgPoleDeg) {
    *why = "+proj=stere takes the polar aspect only (+lat_0=90 or -90); the oblique one is "
           "+proj=sterea";
    return false;
  }
  *out = s;
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h).
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double latTs = 0.0;
  const bool standardParallel = v.Has("lat_ts");
  if (standardParallel && !v.text.AngleDeg("lat_ts", &latTs)) {
    *why = "a malformed lat_ts";
    return false;
  }
  if (!standardParallel) {
    SetMethod<9810>(crs);
    AddParameter(crs, kLatNaturalOrigin, v.lat0Deg, K::kAngle);
    AddParameter(crs, kLonNaturalOrigin, v.lon0Deg, K::kAngle);
    AddParameter(crs, kScaleNaturalOrigin, v.k0, K::kScale);
    AddParameter(crs, kFalseEasting, v.x0, K::kLength);
    AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  } else if (!v.Has("variant_c")) {
    SetMethod<9829>(crs);
    AddParameter(crs, kLatStandardParallel, latTs, K::kAngle);
    AddParameter(crs, kLonOrigin, v.lon0Deg, K::kAngle);
    AddParameter(crs, kFalseEasting, v.x0, K::kLength);
    AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  } else {
    SetMethod<9830>(crs);
    AddParameter(crs, kLatStandardParallel, latTs, K::kAngle);
    AddParameter(crs, kLonOrigin, v.lon0Deg, K::kAngle);
    AddParameter(crs, kEastingFalseOrigin, v.x0, K::kLength);
    AddParameter(crs, kNorthingFalseOrigin, v.y0, K::kLength);
  }
  return true;
}

}  // namespace zonvert::stere_exact
