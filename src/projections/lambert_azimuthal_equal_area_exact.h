// Lambert Azimuthal Equal Area (EPSG methods 9820 and 1027), exact method:
// the ellipsoidal formulas of EPSG Guidance Note 7-2 and Snyder (1987), the
// oblique and equatorial aspects and the two polar aspects, with the
// latitude of the inverse found from q (the authalic relation) to full
// precision; see the .cpp for the formulas.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lat0Deg  Latitude of natural origin (EPSG 8801)
//   lon0Deg  Longitude of natural origin (EPSG 8802)
//   x0, y0   False easting, false northing (EPSG 8806, 8807)
//   spherical  the spherical method (1027): the formulas on the sphere of
//            the ellipsoid's area (radius R_A), geodetic latitudes taken as
//            spherical ones
// PROJ writes it +proj=laea +lat_0 +lon_0 +x_0 +y_0 (+R_A for the sphere).
//
// Points without a result give not-a-number: latitudes beyond +-90 on the
// forward, the antipode of the origin (oblique aspects), grid points
// beyond the circle of the antipode (radius 2 Rq) on the inverse,
// not-a-number in either.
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

namespace zonvert::laea_exact {

struct Definition {
  double a;         // semi-major axis, metres
  double f;         // flattening
  double lat0Deg;   // latitude of the natural origin, degrees
  double lon0Deg;   // longitude of the natural origin (central meridian), degrees
  double x0;        // false easting, metres
  double y0;        // false northing, metres
  bool spherical;   // method 1027: the sphere of radius R_A
};

// The aspect: the origin at a pole (the polar formulas) or elsewhere.
enum class Aspect { kOblique, kNorthPole, kSouthPole };

inline constexpr int kAuthalicTerms = 3;  // series of the inverse's start, to e^6
// On the inverse, a radius up to the antipode's (2 Rq, or the opposite
// pole's) times (1 + kEdgeTolerance) is the edge (rounding); beyond, no
// result.
inline constexpr double kEdgeTolerance = 1e-12;
// The forward has no value where 1 + sin b0 sin b + cos b0 cos b cos dlam
// (twice the squared cosine of half the angular distance from the origin)
// is below this: the antipode of the origin, a circle on the grid.
inline constexpr double kAntipodeTolerance = 1e-15;
// Newton's method on q converges quadratically from the series' start
// (about 1e-9 radian off): one or two steps reach the last bit,
// kMaxNewtonSteps caps the loop whatever the input.
inline constexpr int kMaxNewtonSteps = 8;

struct Constants {
  double a;         // semi-major axis (or R_A for the sphere), metres
  double e;         // first eccentricity (0 for the sphere)
  double e2;        // e^2
  double qPole;     // q at the north pole (GN 7-2 qP)
  double Rq;        // radius of the authalic sphere, a sqrt(qP / 2), metres
  double D;         // a m0 / (Rq cos b0); 1 for the polar aspects
  double sinBeta0;  // sine of the origin's authalic latitude
  double cosBeta0;  // cosine of the origin's authalic latitude
  Aspect aspect;
  double lat0Deg;   // origin, degrees
  double lon0Deg;   // central meridian, degrees
  double x0;        // false easting, metres
  double y0;        // false northing, metres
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
inline constexpr std::string_view kDefinitionTokens[] = {"laea"};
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
// and the scales at the geographic point it returns; the point has the
// bits of the call without factors.
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Meridian convergence (degrees, the azimuth of the meridian's image from
// grid north, negated), scale along the meridian (h) and along the
// parallel (k), from the derivatives of the forward; h k sin(angle of the
// meridian and parallel images) = 1.  Not-a-number at a pole other than
// the origin (the scales depend on the direction there).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The factors are finite away from the poles, and at the pole of a polar
// aspect's origin.
bool HasFactorsAt(const Constants& k, double latDeg);

}  // namespace zonvert::laea_exact
