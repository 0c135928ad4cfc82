// New Zealand Map Grid (EPSG method 9811), exact method: EPSG Guidance
// Note 7-2's complex polynomial of the isometric latitude's series; see the
// .cpp.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat0Deg  Latitude of natural origin (EPSG 8801)
//   lon0Deg  Longitude of natural origin (EPSG 8802), from Greenwich
//   x0, y0   False easting, false northing (EPSG 8806, 8807)
// written +proj=nzmg +lat_0 +lon_0 +x_0 +y_0.  The published coefficients
// belong to the International 1924 ellipsoid about 41 S 173 E; the
// definition's semi-major axis scales the grid as the method's formulas do.
//
// Points without a result give not-a-number: latitudes beyond +-90 on the
// forward; on the inverse grid points where the Newton iterations do not
// settle within kMaxNewtonSteps, or whose latitude lies beyond +-90.
#pragma once

#include <string>
#include <string_view>

#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::nzmg_exact {

struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening (the factors' radii of curvature)
  double lat0Deg;  // latitude of natural origin, degrees
  double lon0Deg;  // longitude of natural origin, degrees from Greenwich
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

// Both inverse iterations (the complex one and the latitude's) converge
// quadratically from the published inverse series' values: two or three
// steps; a point still moving after kMaxNewtonSteps has no result.
inline constexpr int kMaxNewtonSteps = 20;
// A step below this ends an iteration (of zeta, radians; of the latitude
// difference, units of 1e5 arc-seconds): the error left is of the order of
// its square.
inline constexpr double kStepTolerance = 1e-12;

struct Constants {
  double a;        // semi-major axis, metres
  double e2;       // eccentricity squared
  double lat0Deg;  // latitude of natural origin, degrees
  double lon0Deg;  // longitude of natural origin, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

Constants Prepare(const Definition& definition);

bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

inline constexpr std::string_view kDefinitionTokens[] = {"nzmg"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, easting then northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Convergence (degrees) and the scales along the meridian (h) and the
// parallel (k) from the derivatives of the forward's polynomials (the
// method is conformal only as far as its series are: h and k differ by
// parts in 1e9).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::nzmg_exact
