// Albers Equal Area (EPSG method 9822), exact method: the ellipsoidal
// formulas of EPSG Guidance Note 7-2 and Snyder (1987), with the latitude
// of the inverse found from q (the authalic relation) to full precision;
// see the .cpp for the formulas.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat0Deg  Latitude of false origin (EPSG 8821)
//   lon0Deg  Longitude of false origin (EPSG 8822)
//   lat1Deg  Latitude of 1st standard parallel (EPSG 8823)
//   lat2Deg  Latitude of 2nd standard parallel (EPSG 8824); equal to lat1Deg
//            for a cone with one standard parallel (n = sin phi1)
//   x0, y0   Easting at false origin, Northing at false origin (EPSG 8826,
//            8827)
// PROJ writes it +proj=aea +lat_0 +lon_0 +lat_1 +lat_2 +x_0 +y_0.
//
// Points without a result give not-a-number: latitudes beyond +-90 on the
// forward, grid points outside the image of the ellipsoid (beyond the
// circle of a pole) on the inverse, not-a-number in either.  Standard
// parallels symmetric about the equator (n = 0, the cylindrical case) give
// a Definition without a result: not-a-number everywhere.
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

namespace zonvert::aea_exact {

struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of the false origin, degrees
  double lon0Deg;  // longitude of the false origin (central meridian), degrees
  double lat1Deg;  // first standard parallel, degrees
  double lat2Deg;  // second standard parallel, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

inline constexpr int kAuthalicTerms = 3;  // series of the inverse's start, to e^6
// On the inverse, |q| up to qp (1 + kPoleTolerance) is the pole (the
// rounding of a point at the pole's radius); beyond, no result.
inline constexpr double kPoleTolerance = 1e-12;
// Newton's method on q converges quadratically from the series' start
// (about 1e-9 radian off): one or two steps reach the last bit,
// kMaxNewtonSteps caps the loop whatever the input.
inline constexpr int kMaxNewtonSteps = 8;

struct Constants {
  double a;        // semi-major axis, metres
  double e;        // first eccentricity
  double e2;       // e^2
  double qPole;    // q at the north pole (GN 7-2 alpha at 90 degrees)
  double n;        // cone constant
  double C;        // m1^2 + n q1
  double rho0;     // radius of the false origin's parallel (sign of n), metres
  double lon0Deg;  // central meridian, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
  double authalic[kAuthalicTerms];  // latitude from authalic latitude: sin 2beta .. sin 6beta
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
inline constexpr std::string_view kDefinitionTokens[] = {"aea"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, easting then northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the point (see Factors), from the values of the same
// pass; the grid point has the bits of the call without factors.
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the geographic point it returns, from the values of
// the same pass; the point has the bits of the call without factors.
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Meridian convergence (degrees, n times the longitude difference), scale
// along the meridian (h) and along the parallel (k); h k = 1.
// Forward's factors alone (Forward with factors).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::aea_exact
