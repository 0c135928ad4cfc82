// Modified Azimuthal Equidistant (EPSG method 9832) and the Guam
// Projection (EPSG method 9831), exact method: the formulas of EPSG
// Guidance Note 7-2 for the two small-area azimuthal equidistant methods of
// the western Pacific islands, the Guam Projection with the exact meridian
// distance of projections/meridian_exact.h; see the .cpp.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat0Deg  Latitude of natural origin (EPSG 8801)
//   lon0Deg  Longitude of natural origin (EPSG 8802)
//   x0, y0   False easting, false northing (EPSG 8806, 8807)
//   variant  kModified (9832) or kGuam (9831)
// PROJ writes them +proj=aeqd +lat_0 +lon_0 +x_0 +y_0, the Guam Projection
// with +guam.
//
// Both methods are series or approximations for distances of tens of
// kilometres from the origin (EPSG: islands); they are evaluated as
// published wherever they have a value.  Points without a result give
// not-a-number: latitudes beyond +-90, and points beyond a quarter turn
// from the origin on the modified method, on the forward; on the inverse of
// the Guam Projection a grid point where the footpoint iteration does not
// settle within kMaxFootpointSteps, and of the modified method one beyond
// kMaxDistance or the arc sines' range; not-a-number in either.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "projections/meridian_exact.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::aeqd_exact {

enum class Variant { kModified, kGuam };

struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of the natural origin, degrees
  double lon0Deg;  // longitude of the natural origin (central meridian), degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
  Variant variant;
};

// The Guam Projection's inverse iterates the footpoint latitude; each step
// shrinks the error by about x^2 / (2 a R) (below 1e-4 within 100 km), so
// a few steps reach the last bit; a point still moving after
// kMaxFootpointSteps gets no result.
inline constexpr int kMaxFootpointSteps = 30;
// The modified method has values within a quarter turn of the origin (s
// up to pi/2 on the forward, c' / nu0 up to kMaxDistance on the inverse):
// beyond, its arc sines fold points back.
inline constexpr double kMaxDistance = 1.5707963267948966;  // radians, pi/2
inline constexpr double kFootpointTolerance = 1e-14;  // radians, a step of rounding size

struct Constants {
  meridian_exact::Series meridian;  // ellipsoid and meridian distance
  Variant variant;
  double e;         // first eccentricity
  double lat0Deg;   // origin, degrees
  double lon0Deg;   // central meridian, degrees
  double x0;        // false easting, metres
  double y0;        // false northing, metres
  double sinPhi0;   // sine and cosine of the origin's latitude
  double cosPhi0;
  double nu0;       // prime vertical radius at the origin, metres
  double G;         // e sin phi0 / sqrt(1 - e^2)
  double M0;        // meridian distance of the origin, metres
};

Constants Prepare(const Definition& definition);

// The definition of an EPSG row of the catalogue from its text and the
// values common to every family (projections/epsg_values.h).
bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

// The +proj tokens of the definitions this method writes as WKT and
// PROJJSON, and its EPSG method and parameters from such a definition
// (projections/crs_conversion.h).
inline constexpr std::string_view kDefinitionTokens[] = {"aeqd"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, easting then northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the point (see Factors); the grid point has the bits of
// the call without factors.
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the geographic point it returns.
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Meridian convergence (degrees), scale along the meridian (h) and along
// the parallel (k), from the exact derivatives of the forward formulas.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// No factors at the poles (the meridian's direction is undefined there).
inline bool HasFactorsAt(const Constants&, double latDeg) { return std::fabs(latDeg) < 90.0; }

}  // namespace zonvert::aeqd_exact
