// Equidistant Cylindrical (EPSG method 1028) and Equidistant Cylindrical
// (Spherical) (EPSG method 1029), exact method: EPSG Guidance Note 7-2.
//   ellipsoidal:  E = FE + nu1 cos phi1 (lam - lam0),  N = FN + M(phi)
//   spherical:    E = FE + R cos phi1 (lam - lam0),    N = FN + R phi
// with nu1 = a / sqrt(1 - e^2 sin^2 phi1) and M the meridian distance from
// the equator, exact to a double (projections/meridian_exact.h); the
// spherical form is the ellipsoidal one on the sphere of radius R = a (the
// semi-major axis of the geographic system's ellipsoid).
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat1Deg  Latitude of 1st standard parallel (EPSG 8823)
//   lon0Deg  Longitude of natural origin (EPSG 8802)
//   x0, y0   False easting, False northing (EPSG 8806, 8807)
//   spherical  method 1029 (the sphere of radius a)
// Its definition tokens: +proj=eqc +lat_ts +lon_0 +x_0 +y_0, and +spherical
// for method 1029.  (PROJ's eqc is the spherical form on a: on an ellipsoid
// PROJ's values for method 1028 are those of 1029 here.)
//
// Latitudes beyond +-90 and not-a-number give not-a-number on the forward,
// northings beyond a pole's (more than a quarter meridian from FN) on the
// inverse.  The scale along the parallel is infinite at the poles.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "projections/domain.h"
#include "projections/meridian_exact.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::eqc_exact {

struct Definition {
  double a;         // semi-major axis, metres
  double f;         // flattening of the geographic system's ellipsoid
  double lat1Deg;   // latitude of 1st standard parallel, degrees
  double lon0Deg;   // longitude of natural origin, degrees
  double x0;        // false easting, metres
  double y0;        // false northing, metres
  bool spherical;   // method 1029: the spherical formulas on R = a
};

struct Constants {
  meridian_exact::Series meridian;  // of the projection's surface (f = 0 for 1029)
  double xScale;   // easting per radian of longitude: nu1 cos phi1 (R cos phi1), metres
  double e2;       // e^2 of the geographic system's ellipsoid (for the factors)
  double lon0Deg;  // central meridian, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
  bool spherical;  // method 1029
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
inline constexpr std::string_view kDefinitionTokens[] = {"eqc"};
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

// Meridian convergence (0) and the scales on the geographic system's
// ellipsoid: along the meridian h = (dN/dphi) / rho (1 for method 1028),
// along the parallel k = xScale / (nu cos phi) (nu, rho its radii of
// curvature).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The domain (projections/domain.h): the parallel's scale is infinite at
// the poles.
inline bool HasFactorsAt(const Constants&, double latDeg) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

}  // namespace zonvert::eqc_exact
