// Oblique Stereographic (EPSG method 9809), exact method: the double
// projection of EPSG Guidance Note 7-2, section 3.2.2 -- the ellipsoid onto
// the conformal sphere of Schreiber and Thomas, then the sphere
// stereographically from the tangent point (chi0, Lambda0) -- with the
// latitude of the inverse found by Newton's method to full precision; see
// the .cpp for the formulas.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat0Deg  Latitude of natural origin (EPSG 8801)
//   lon0Deg  Longitude of natural origin (EPSG 8802)
//   k0       Scale factor at natural origin (EPSG 8805)
//   x0, y0   False easting, False northing (EPSG 8806, 8807)
// PROJ writes it +proj=sterea +lat_0 +lon_0 +k +x_0 +y_0.
//
// Points without a result give not-a-number: latitudes beyond +-90 on the
// forward, the antipode of the origin on the conformal sphere (the point at
// infinity), not-a-number in either direction.  A natural origin at a pole
// gives a Definition without a result (that is the polar aspect, method
// 9810: polar_stereographic_exact.h).
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "projections/conformal_latitude.h"
#include "projections/domain.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::sterea_exact {

struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of the natural origin, degrees
  double lon0Deg;  // longitude of the natural origin, degrees
  double k0;       // scale factor at the natural origin
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

struct Constants {
  conformal::ConformalSeries conformal;  // e and its series (tau' of tau)
  double n;         // GN 7-2 n: Lambda - Lambda0 = n (lam - lam0)
  double halfLogC;  // (1/2) ln c: nu of the sphere, tanh(n psi + halfLogC) = sin chi
  double sinChi0;   // sine and cosine of chi0, the conformal latitude of the origin
  double cosChi0;
  double twoRk0;    // 2 R k0, R = sqrt(rho0 nu0), metres
  double scaleNumerator;  // 2 k0 R n / a: the point scale is this cos chi sqrt(1 - e^2 sin^2 phi) / (B cos phi)
  double lon0Deg;   // longitude of the natural origin, degrees
  double x0;        // false easting, metres
  double y0;        // false northing, metres
};

Constants Prepare(const Definition& definition);

// The definition of an EPSG row of the catalogue from its text and the
// values common to every family (projections/epsg_values.h); false with a
// one-line reason in *why when the text lacks a value of the family.
bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

// The +proj tokens of the definitions this method writes as WKT and
// PROJJSON, and its EPSG method and parameters from such a definition
// (projections/crs_conversion.h); false with a one-line reason.
inline constexpr std::string_view kDefinitionTokens[] = {"sterea"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, easting then northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the point (see Factors), from the values of the same
// pass; the grid point has the bits of the call without factors.
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the geographic point it returns, from the values of
// the same pass; the point has the bits of the call without factors.
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Meridian convergence (degrees, grid north clockwise from true north
// taken positive east of the origin's meridian in the north) and the point
// scale (h = k: the projection is conformal).  Forward's factors alone.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The domain (projections/domain.h): a pole's scale is a limit the
// formulas reach by rounding only.
inline bool HasFactorsAt(const Constants&, double latDeg) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

}  // namespace zonvert::sterea_exact
