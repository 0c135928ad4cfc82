// American Polyconic (EPSG method 9818), exact method: the ellipsoidal
// formulas of EPSG Guidance Note 7-2 and Snyder (1987, ch. 18) with the
// exact meridian distance of projections/meridian_exact.h and the inverse by
// Snyder's Newton iteration, checked for convergence; see the .cpp.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat0Deg  Latitude of natural origin (EPSG 8801)
//   lon0Deg  Longitude of natural origin (EPSG 8802)
//   x0, y0   False easting, false northing (EPSG 8806, 8807)
// PROJ writes it +proj=poly +lat_0 +lon_0 +x_0 +y_0.
//
// Points without a result give not-a-number: latitudes beyond +-90 on the
// forward; on the inverse grid points whose longitude would lie beyond a
// quarter turn of the parallel's arc (|lam - lam0| sin phi > 90 degrees,
// where the parallels' arcs overlap) or where the iteration does not
// settle within kMaxNewtonSteps; not-a-number in either.
#pragma once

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

namespace zonvert::poly_exact {

struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of the natural origin, degrees
  double lon0Deg;  // longitude of the natural origin (central meridian), degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

// Snyder's iteration converges quadratically from phi = A (the latitude of
// the central meridian's point): a handful of steps inside any zone; a
// point still moving after kMaxNewtonSteps gets no result.
inline constexpr int kMaxNewtonSteps = 30;
// The iteration stops after a step below this (radians, some 50 units in
// the last place of a latitude near 1): stopping at steps of 1.5e-9 left
// errors of 2e-13 radian, so it runs until the steps are of rounding size.
inline constexpr double kStepTolerance = 1e-14;

struct Constants {
  meridian_exact::Series meridian;  // ellipsoid and meridian distance
  double lat0Deg;                   // origin, degrees
  double lon0Deg;                   // central meridian, degrees
  double x0;                        // false easting, metres
  double y0;                        // false northing, metres
  double M0;                        // meridian distance of the origin, metres
};

Constants Prepare(const Definition& definition);

// The definition of an EPSG row of the catalogue from its text and the
// values common to every family (projections/epsg_values.h).
bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

// The +proj tokens of the definitions this method writes as WKT and
// PROJJSON, and its EPSG method and parameters from such a definition
// (projections/crs_conversion.h).
inline constexpr std::string_view kDefinitionTokens[] = {"poly"};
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
// the parallel (k = 1: every parallel is true to scale), from the
// derivatives of the forward.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::poly_exact
