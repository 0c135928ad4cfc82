// Laborde Oblique Mercator (EPSG method 9813), exact method: EPSG Guidance
// Note 7-2's conformal sphere, transverse Mercator of the sphere turned
// about the projection centre, and the complex cubic that sets the initial
// line's azimuth; see the .cpp.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   latCDeg  Latitude of projection centre (EPSG 8811)
//   lonCDeg  Longitude of projection centre (EPSG 8812), from Greenwich
//   alphaCDeg Azimuth of initial line (EPSG 8813)
//   kC       Scale factor on initial line (EPSG 8815)
//   x0, y0   False easting, false northing (EPSG 8806, 8807): the grid
//            point of the projection centre
// written +proj=labrd +lat_0 +lon_0 +azi +k_0 +x_0 +y_0.
//
// Points without a result give not-a-number: latitudes beyond +-90 and the
// two points a quarter turn from the centre on the turned sphere's equator
// on the forward; on the inverse grid points whose cubic does not settle
// (kMaxSteps).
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

namespace zonvert::labrd_exact {

struct Definition {
  double a;          // semi-major axis, metres
  double f;          // flattening
  double latCDeg;    // latitude of the projection centre, degrees
  double lonCDeg;    // longitude of the projection centre, degrees from Greenwich
  double alphaCDeg;  // azimuth of the initial line, degrees
  double kC;         // scale factor on the initial line
  double x0;         // false easting (the projection centre's), metres
  double y0;         // false northing (the projection centre's), metres
};

// The inverse's Newton steps on the cubic converge quadratically (two or
// three steps); a point still moving after kMaxSteps gets no result.
inline constexpr int kMaxSteps = 30;
// The Newton steps on the cubic stop after a step below kCubicStepTolerance
// (of H, radians of the sphere: the error left is of the order of its
// square).
inline constexpr double kCubicStepTolerance = 1e-12;

struct Constants {
  double a;         // semi-major axis, metres
  double e;         // eccentricity
  double e2;        // eccentricity squared
  double lonCDeg;   // longitude of the projection centre, degrees
  double B;         // ratio of the sphere's longitudes to the ellipsoid's
  double sinPhiS;   // sin, cos of the centre's latitude on the sphere
  double cosPhiS;
  double R;         // radius of the sphere times the scale on the initial line, metres
  double C;         // the isometric latitudes' offset
  conformal::ConformalSeries conformal;  // the ellipsoid's conformal latitude
  double gRe, gIm;  // G = (1 - cos 2 alphaC + i sin 2 alphaC) / 12
  double x0;        // easting at the projection centre, metres
  double y0;        // northing at the projection centre, metres
};

Constants Prepare(const Definition& definition);

bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

inline constexpr std::string_view kDefinitionTokens[] = {"labrd"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, easting then northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lonCDeg; }

// Meridian convergence (degrees) and scale (h == k: conformal), from the
// derivatives of the forward along the meridian.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::labrd_exact
