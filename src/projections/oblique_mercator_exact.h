// Exact kernel of the Hungarian national grid (EOV, EPSG:23700): the
// ellipsoid mapped conformally onto the Gauss sphere, the sphere turned so
// that its equator is the great circle through the centre at right angles
// to the central meridian, and that oblique sphere mapped by the
// cylindrical conformal projection.  This is Hotine Oblique Mercator
// (variant B, EPSG method 9815) with azimuth and rectified grid angle both
// 90 degrees, written as the double projection through the Gauss conformal
// sphere that EPSG Guidance Note 7-2 gives for the oblique cylindrical
// conformal projection (EPSG method 9814); the two are the same mapping.
// See also Snyder, "Map Projections -- A Working Manual", USGS Professional
// Paper 1395 (1987), ch. 9.  Everything is in double precision with pi/180, and the inverse
// recovers the latitude by Newton's method to full precision.
//
// Axes: Forward returns x = easting (about 650000 m at the centre) and
// y = northing (about 200000 m), the order of EPSG:23700's coordinates;
// Inverse reads them in that order only.  The legacy kernel (namespace ocd)
// returns the same order but its inverse also accepts the pair swapped
// (a first value of at most 400000 m is taken as the northing); this
// kernel does not guess.
#pragma once

#include <string>
#include <string_view>

#include "projections/conformal_latitude.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::eov_exact {

// The defining parameters: ellipsoid, centre, scale and false origin.
struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of the centre on the ellipsoid, degrees
  double lon0Deg;  // longitude of the centre (central meridian), degrees
  double k0;       // scale factor on the initial line
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

// Everything that depends on the definition alone.
struct Constants {
  double a;        // semi-major axis, metres
  double e2;       // first eccentricity squared
  double e;        // first eccentricity
  double alpha;    // sphere longitude per ellipsoid longitude (GN 7-2 "B")
  double K;        // constant of the isometric latitudes, sphere minus alpha ellipsoid
  double sinB0;    // sine of the sphere latitude of the centre
  double cosB0;    // cosine of the sphere latitude of the centre
  double kR;       // k0 times the radius of the Gauss sphere, metres
  double x0;       // false easting, metres
  double y0;       // false northing, metres
  double lam0Deg;  // central meridian, degrees
  double chi[4];   // latitude from conformal latitude: sin 2chi .. sin 8chi terms
  conformal::ConformalSeries conformal;  // the ellipsoid's series (the batch kernels' inverse)
};

Constants Prepare(const Definition& d);

// The definition of an EPSG row of the catalogue from its text and the
// values common to every family (projections/epsg_values.h); false with a
// one-line reason in *why when the text lacks a value of the family.
bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

// The +proj tokens of the definitions this method writes as WKT and
// PROJJSON, and its EPSG method and parameters from such a definition
// (projections/crs_conversion.h); false with a one-line reason.
inline constexpr std::string_view kDefinitionTokens[] = {"somerc"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);
// Geographic (degrees) to grid (metres).  Not-a-number in, not-a-number out.
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the point (see Factors), from the values of the same
// pass; the grid point has the bits of the call without factors.
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);
// Grid (metres, easting then northing) to geographic (degrees).
GeoPoint Inverse(const Constants& k, double x, double y);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the geographic point it returns, from the values of
// the same pass; the point has the bits of the call without factors.
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);
inline double CentralMeridianDeg(const Constants& k) { return k.lam0Deg; }
// Meridian convergence (degrees) and point scale (h == k) at a point.
// Forward's factors alone (Forward with factors).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::eov_exact
