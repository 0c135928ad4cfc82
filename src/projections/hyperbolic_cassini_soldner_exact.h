// Hyperbolic Cassini-Soldner (EPSG method 9833), exact method: the
// Cassini-Soldner series of cassini_soldner_exact with EPSG Guidance Note
// 7-2's cubic correction of the northing; see the .cpp.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat0Deg  Latitude of natural origin (EPSG 8801)
//   lon0Deg  Longitude of natural origin (EPSG 8802), from Greenwich
//   x0, y0   False easting, false northing (EPSG 8806, 8807)
// written +proj=cass +hyperbolic +lat_0 +lon_0 +x_0 +y_0.
//
// Points without a result give not-a-number: latitudes beyond +-90 on the
// forward; on the inverse grid points whose Newton iteration does not
// settle within kMaxNewtonSteps.
#pragma once

#include <string>
#include <string_view>

#include "projections/cassini_soldner_exact.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::hcass_exact {

using Definition = cass_exact::Definition;

// The inverse's Newton steps on the forward (from the Cassini-Soldner
// inverse of the northing less its correction) converge quadratically: one
// or two steps; a point still moving after kMaxNewtonSteps has no result.
inline constexpr int kMaxNewtonSteps = 8;
// The last Newton step, radians (0.6 mm): the error it leaves is of the
// order of its square.
inline constexpr double kNewtonStepRad = 1e-10;

struct Constants {
  cass_exact::Constants cass;  // the Cassini-Soldner series about the origin, false origin zero
  double a;                    // semi-major axis, metres
  double e2;                   // eccentricity squared
  double lon0Deg;              // central meridian, degrees
  double x0;                   // false easting, metres
  double y0;                   // false northing, metres
};

Constants Prepare(const Definition& definition);

bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

// +proj=cass with +hyperbolic (the Cassini-Soldner unit passes such a
// definition's conversion on to DescribeConversion here).
inline constexpr std::string_view kDefinitionTokens[] = {"cass"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, easting then northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Convergence (degrees) and the scales along the meridian and the parallel
// from the analytic partial derivatives of the series and its correction.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::hcass_exact
