// Popular Visualisation Pseudo Mercator (EPSG method 1024), exact method:
// EPSG Guidance Note 7-2, section 3.5.1.1.  The latitude and longitude are
// those of the ellipsoid of the geographic system, but the projection is
// the spherical Mercator on a sphere of radius a (the semi-major axis):
//   E = FE + a (lam - lam0),   N = FN + a ln tan(pi/4 + phi/2).
// The result is therefore not conformal on the ellipsoid; the factors below
// are the true ones on the ellipsoid.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lon0Deg  Longitude of natural origin (EPSG 8802)
//   x0, y0   False easting, False northing (EPSG 8806, 8807)
// The Latitude of natural origin (EPSG 8801) is the equator.
// PROJ writes it +proj=webmerc +lon_0 +x_0 +y_0.
//
// The poles go to a northing of -/+ infinity and back; latitudes beyond
// +-90 and not-a-number give not-a-number.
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

namespace zonvert::webmerc_exact {

struct Definition {
  double a;        // semi-major axis, metres: the radius of the projection's sphere
  double f;        // flattening of the geographic system's ellipsoid
  double lon0Deg;  // longitude of natural origin, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

struct Constants {
  double a;        // radius of the sphere (the semi-major axis), metres
  double e2;       // e^2 of the ellipsoid (for the factors only)
  double lon0Deg;  // central meridian, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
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
inline constexpr std::string_view kDefinitionTokens[] = {"webmerc"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres); the poles go to -/+ infinity.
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

// Meridian convergence (0: the meridians are the grid's north lines) and
// the scales on the ellipsoid: along the parallel k = a / (nu cos phi) =
// W / cos phi, along the meridian h = a / (rho cos phi) = W^3 / ((1 - e^2)
// cos phi), W = sqrt(1 - e^2 sin^2 phi) (nu, rho the radii of curvature).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The domain (projections/domain.h): the poles are at infinity.
inline bool ProjectsAt(const Constants&, double latDeg, double) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

}  // namespace zonvert::webmerc_exact
