// Krovak (EPSG method 9819) and Krovak (North Orientated) (EPSG method
// 1041), exact method: EPSG Guidance Note 7-2's oblique conic conformal
// projection through the Gauss conformal sphere; see the .cpp.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   latCDeg   Latitude of projection centre (EPSG 8811)
//   lonODeg   Longitude of origin (EPSG 8833), from Greenwich
//   alphaCDeg Co-latitude of cone axis (EPSG 1036)
//   latPDeg   Latitude of pseudo standard parallel (EPSG 8818)
//   kP        Scale factor on pseudo standard parallel (EPSG 8819)
//   x0, y0    False easting, false northing (EPSG 8806, 8807)
// Both methods write +proj=krovak +lat_0 +lon_0 +alpha +lat_ts +k_0 +x_0
// +y_0.  The kernel's grid is the North Orientated one (easting = -Yp +
// x0, northing = -Xp + y0, Xp and Yp GN 7-2's southing and westing before
// the false origin); the classic method's southing and westing axes are
// those negated, written +axis=swu (the zone's axes, not the kernel's).
//
// Points without a result give not-a-number: latitudes beyond +-90 and
// the point opposite the cone's axis on the forward; on the inverse grid
// points whose latitude iteration does not settle within kMaxLatitudeSteps.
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

namespace zonvert::krovak_exact {

struct Definition {
  double a;          // semi-major axis, metres
  double f;          // flattening
  double latCDeg;    // latitude of the projection centre, degrees
  double lonODeg;    // longitude of origin, degrees from Greenwich
  double alphaCDeg;  // co-latitude of the cone axis, degrees
  double latPDeg;    // latitude of the pseudo standard parallel, degrees
  double kP;         // scale factor on the pseudo standard parallel
  double x0;         // false easting, metres
  double y0;         // false northing, metres
};

// The inverse's latitude by GN 7-2's fixed-point iteration contracts by
// about e^2 a step: some eight steps to a double; a point still moving
// after kMaxLatitudeSteps gets no result.
inline constexpr int kMaxLatitudeSteps = 30;
// The iteration stops after a step below this (radians, a few units in
// the last place of a latitude near 1).
inline constexpr double kStepTolerance = 1e-15;
// The pseudo standard parallel where a definition gives none (+lat_ts),
// degrees: that of every EPSG Krovak system.
inline constexpr double kDefaultPseudoParallelDeg = 78.5;

struct Constants {
  double a;         // semi-major axis, metres
  double e;         // eccentricity
  double e2;        // eccentricity squared
  double lonODeg;   // longitude of origin, degrees
  double sinAlpha;  // sin, cos of the co-latitude of the cone axis
  double cosAlpha;
  double A;         // radius of the conformal sphere, metres
  double B;         // ratio of the sphere's longitudes to the ellipsoid's
  double t0;        // GN 7-2's t0
  double n;         // cone constant, sin of the pseudo standard parallel
  double r0;        // radius of the pseudo standard parallel on the cone, metres
  double tanP;      // tan(pi/4 + phiP/2)
  double x0;        // false easting, metres
  double y0;        // false northing, metres
};

Constants Prepare(const Definition& definition);

// The definition of an EPSG row of the catalogue from its text and the
// values common to every family (projections/epsg_values.h).
bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

// The +proj tokens of the definitions this method writes as WKT and
// PROJJSON, and its EPSG method and parameters from such a definition
// (projections/crs_conversion.h).
inline constexpr std::string_view kDefinitionTokens[] = {"krovak"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, North Orientated easting then
// northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lonODeg; }

// Meridian convergence (degrees) and scale (h == k: conformal), from the
// derivatives of the forward along the meridian.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::krovak_exact
