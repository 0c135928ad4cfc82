// Lambert Conic Near-Conformal (EPSG method 9817), exact method: EPSG
// Guidance Note 7-2's truncated-series form of the Lambert cone on one
// parallel, the radius taken from the meridian arc by a cubic; see the .cpp.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres):
//   lat0Deg   Latitude of natural origin (EPSG 8801), not 0 (the cone's
//             parallel)
//   lon0Deg   Longitude of natural origin (EPSG 8802)
//   k0        Scale factor at natural origin (EPSG 8805)
//   x0, y0    False easting, false northing (EPSG 8806, 8807)
// Written +proj=lcnc +lat_0 +lon_0 +k_0 +x_0 +y_0.
//
// Points without a result give not-a-number: latitudes beyond +-90 on the
// forward; on the inverse grid points whose iterations do not settle within
// kMaxSteps, whose latitude lies beyond a pole, or which lie in the cone's
// gap (beyond a half turn of longitude from the central meridian).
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

namespace zonvert::lcnc_exact {

struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of natural origin, degrees
  double lon0Deg;  // longitude of natural origin, degrees
  double k0;       // scale factor at natural origin
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

// The inverse's Newton iterations (the cubic for m', then the latitude
// from the meridian arc) converge quadratically: a handful of steps; a
// point still moving after kMaxSteps gets no result.
inline constexpr int kMaxSteps = 30;
// The cubic's Newton steps stop below this, metres (rounding of arcs of
// some 1e6 m).
inline constexpr double kArcTolerance = 1e-9;
// The latitude's Newton steps stop below this, radians.
inline constexpr double kLatitudeTolerance = 1e-15;

struct Constants {
  double e2;       // eccentricity squared
  double lon0Deg;  // longitude of natural origin, degrees
  double sinLat0;  // sin phi0, the cone constant
  double k0;       // scale factor at natural origin
  double A;        // 1 / (6 rho0 nu0), per square metre
  double Ap, Bp, Cp, Dp, Ep;  // the meridian arc's series A' (per radian), B', C', D', E', metres
  double s0;       // the meridian arc s' at phi0, metres
  double r0;       // k0 nu0 / tan phi0, metres
  double a;        // semi-major axis, metres
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

Constants Prepare(const Definition& definition);

// The definition of an EPSG row of the catalogue from its text and the
// values common to every family (projections/epsg_values.h).
bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

inline constexpr std::string_view kDefinitionTokens[] = {"lcnc"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, easting then northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Meridian convergence (degrees, theta) and the scales along the meridian
// (h = k0 (1 + 3 A m^2) (ds'/dphi) / rho) and the parallel
// (k = |r| sin phi0 / (nu cos phi)): near-conformal, h and k differ.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::lcnc_exact
