// Colombia Urban (EPSG method 1052), exact method: EPSG Guidance Note
// 7-2's urban grid of a plane at height H0 above the ellipsoid at the
// natural origin; see the .cpp.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat0Deg  Latitude of natural origin (EPSG 8801)
//   lon0Deg  Longitude of natural origin (EPSG 8802)
//   x0, y0   False easting, False northing (EPSG 8806, 8807)
//   h0       Projection plane origin height (EPSG 1039)
// PROJ writes it +proj=col_urban +lat_0 +lon_0 +x_0 +y_0 +h_0.
//
// Points without a result give not-a-number: latitudes beyond +-90 and
// not-a-number on the forward; on the inverse grid points whose latitude
// lies beyond a pole or whose longitude lies more than half a turn from
// the origin's meridian.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "projections/domain.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::col_urban_exact {

struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of natural origin, degrees
  double lon0Deg;  // longitude of natural origin, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
  double h0;       // projection plane origin height, metres
};

// The inverse's latitude by a fixed point on G (the plane's scale along
// the meridian): the step contracts by L, at most |N - FN| / rho_O times
// slopeG (below 1e-6 for any height of a city's plane); a point still
// moving after kMaxLatitudeSteps, or whose L reaches 1, gets no result.
inline constexpr int kMaxLatitudeSteps = 12;
// The iteration stops once L times the last step, a bound on the distance
// to the fixed point, falls below this (radians).
inline constexpr double kStepTolerance = 1e-17;

struct Constants {
  double a;        // semi-major axis, metres
  double e2;       // eccentricity squared
  double phi0;     // latitude of natural origin, radians
  double sinPhi0;  // sin, cos of phi_O
  double cosPhi0;
  double lon0Deg;  // longitude of natural origin, degrees
  double h0;       // projection plane origin height, metres
  double A;        // 1 + H0 / nu_O
  double B;        // tan(phi_O) / (2 rho_O nu_O), 1 / metres^2
  double rho0;     // rho_O, the meridian radius at the origin, metres
  double G0;       // G at the origin, 1 + H0 / rho_O
  double hOverB;   // H0 / (a (1 - e^2)): G = 1 + hOverB w^(3/2)
  double slopeG;   // max |dG/dphi| / min G^2, per radian
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

Constants Prepare(const Definition& definition);

// The definition of an EPSG row of the catalogue from its text and the
// values common to every family (projections/epsg_values.h); false with a
// one-line reason in *why when the text's values define no urban grid.
bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

// The +proj tokens of the definitions this method writes as WKT and
// PROJJSON, and its EPSG method and parameters from such a definition
// (projections/crs_conversion.h); false with a one-line reason.
inline constexpr std::string_view kDefinitionTokens[] = {"col_urban"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the point (see Factors), from the values of the same
// pass; the grid point has the bits of the call without factors.
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
// The same, and in *factors (when factors is not null) the factors at the
// geographic point it returns; the point has the bits of the call without.
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Meridian convergence (degrees, the angle from grid north to the
// meridian, positive east of the origin's meridian in the north) and the
// scales on the ellipsoid along the meridian (h) and the parallel (k),
// from the derivatives of E and N (the method is neither conformal nor
// equal area: h and k differ away from the origin's meridian).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The domain (projections/domain.h): the parallel's scale has no value at
// the poles (a parallel of length zero).
inline bool HasFactorsAt(const Constants&, double latDeg) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

}  // namespace zonvert::col_urban_exact
