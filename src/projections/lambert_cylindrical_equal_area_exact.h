// Lambert Cylindrical Equal Area (EPSG method 9835) and its spherical form
// (EPSG method 9834), exact method: EPSG Guidance Note 7-2.
//   ellipsoidal:  E = FE + a k0 (lam - lam0),       N = FN + a q / (2 k0),
//                 k0 = cos phi1 / sqrt(1 - e^2 sin^2 phi1)
//   spherical:    E = FE + R cos phi1 (lam - lam0),  N = FN + R sin phi / cos phi1
// q the authalic function (projections/authalic_latitude.h); the inverse
// finds the latitude of q to full precision.  The spherical form is the
// ellipsoidal one on a sphere of radius R, with the latitude as given; R is
// the radius of the authalic sphere of the geographic system's ellipsoid
// (a itself for a sphere), so that the spherical form keeps areas on an
// ellipsoid's sphere of equal area.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat1Deg  Latitude of 1st standard parallel (EPSG 8823)
//   lon0Deg  Longitude of natural origin (EPSG 8802)
//   x0, y0   False easting, False northing (EPSG 8806, 8807)
//   spherical  method 9834
// Its definition tokens: +proj=cea +lat_ts +lon_0 +x_0 +y_0, and +spherical
// for method 9834.
//
// Latitudes beyond +-90 and not-a-number give not-a-number on the forward,
// northings beyond a pole's on the inverse.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "projections/authalic_latitude.h"
#include "projections/domain.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::cea_exact {

struct Definition {
  double a;         // semi-major axis, metres
  double f;         // flattening of the geographic system's ellipsoid
  double lat1Deg;   // latitude of 1st standard parallel, degrees
  double lon0Deg;   // longitude of natural origin, degrees
  double x0;        // false easting, metres
  double y0;        // false northing, metres
  bool spherical;   // method 9834: the spherical formulas on the authalic sphere
};

// On the inverse, |q| up to qp (1 + kPoleTolerance) is the pole (the
// rounding of a point at the pole's northing); beyond, no result.
inline constexpr double kPoleTolerance = 1e-12;

struct Constants {
  authalic::Series surface;  // of the projection's surface (a sphere for 9834)
  double xScale;   // easting per radian of longitude: a k0 (R cos phi1), metres
  double yScale;   // northing per unit of q: a / (2 k0) (R / (2 cos phi1)), metres
  double a;        // semi-major axis of the geographic system, metres (for the factors)
  double e2;       // its e^2 (for the factors)
  double lon0Deg;  // central meridian, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
  bool spherical;  // method 9834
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
inline constexpr std::string_view kDefinitionTokens[] = {"cea"};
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
// ellipsoid: along the meridian h = yScale (dq/dphi) / rho, along the
// parallel k = xScale / (nu cos phi) (nu, rho its radii of curvature);
// h k = 1 on the ellipsoidal form.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The domain (projections/domain.h): the scales are 0 and infinite at the
// poles.
inline bool HasFactorsAt(const Constants&, double latDeg) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

}  // namespace zonvert::cea_exact
