// Hotine Oblique Mercator, exact method: EPSG methods 9812 (variant A,
// false origin at the natural origin) and 9815 (variant B, false origin at
// the projection centre), with any azimuth of the initial line and any
// rectified grid angle.  EPSG Guidance Note 7-2 ("Hotine Oblique
// Mercator"), written as the double projection through Hotine's aposphere
// (the Gauss conformal sphere); see the .cpp for the formulas and the
// departures from the published form.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   latCDeg     Latitude of projection centre (EPSG 8811)
//   lonCDeg     Longitude of projection centre (EPSG 8812)
//   alphaCDeg   Azimuth at projection centre (EPSG 8813), of the initial
//               line, clockwise from north
//   gammaCDeg   Angle from Rectified to Skew Grid (EPSG 8814); where a
//               definition omits it, EPSG (and PROJ) take the azimuth
//   kC          Scale factor at projection centre (EPSG 8815)
//   x0, y0      variant A: False easting, False northing (EPSG 8806, 8807);
//               variant B: Easting at projection centre, Northing at
//               projection centre (EPSG 8816, 8817)
//   variant     kA (9812; PROJ +proj=omerc +no_uoff) or kB (9815; PROJ
//               +proj=omerc)
// In PROJ's terms: latCDeg +lat_0, lonCDeg +lonc, alphaCDeg +alpha,
// gammaCDeg +gamma (PROJ takes +alpha when +gamma is absent), kC +k or
// +k_0, x0 +x_0, y0 +y_0.  PROJ writes the azimuth-90 variant B definitions
// (Switzerland, EPSG:2056, 21781) as +proj=somerc, the same mapping.
// EPSG's azimuths of 323 or 337 degrees are the same as -37 or -23: the
// angles are used through their sines and cosines.
//
// Axes: Forward returns x = easting, y = northing; Inverse reads them in
// that order.  Points without a result (the two poles of the initial
// line's great circle, latitudes beyond +-90, not-a-number) give
// not-a-number; a Definition with a centre at a pole gives not-a-number
// everywhere.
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

namespace zonvert::hom_exact {

enum class Variant {
  kA,  // EPSG 9812: x0, y0 at the natural origin (the initial line on the aposphere's equator)
  kB,  // EPSG 9815: x0, y0 at the projection centre
};

struct Definition {
  double a;          // semi-major axis, metres
  double f;          // flattening
  double latCDeg;    // latitude of the projection centre, degrees
  double lonCDeg;    // longitude of the projection centre, degrees
  double alphaCDeg;  // azimuth of the initial line at the centre, degrees
  double gammaCDeg;  // angle from the rectified to the skew grid, degrees
  double kC;         // scale factor on the initial line
  double x0;         // false easting, metres (see Variant)
  double y0;         // false northing, metres (see Variant)
  Variant variant;
};

// Unit vectors on the aposphere, in the frame x toward (b 0, l 0), y toward
// (b 0, l 90 east), z toward the aposphere's north pole; l is measured from
// the centre's meridian.
struct Vector3 {
  double x, y, z;
};

struct Constants {
  conformal::ConformalSeries conformal;  // tau' / tau of the ellipsoid
  double a;                              // semi-major axis, metres
  double e2;                             // first eccentricity squared
  double B;            // aposphere longitude per ellipsoid longitude (GN 7-2 "B")
  double K;            // aposphere isometric latitude minus B times the ellipsoid's
  double kR;           // A / B of GN 7-2: kC times the aposphere's radius, metres
  Vector3 c;           // the projection centre
  Vector3 d;           // the initial line's direction at the centre
  Vector3 p;           // the pole of the initial line's great circle (left of d)
  double uOffset;      // u of the centre from the false origin's, metres (0 in variant B)
  double sinGammaC;    // sine of the rectified grid angle
  double cosGammaC;    // cosine of the rectified grid angle
  double gammaCDeg;    // rectified grid angle, degrees
  double lonCDeg;      // longitude of the projection centre, degrees
  double x0;           // false easting, metres
  double y0;           // false northing, metres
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
inline constexpr std::string_view kDefinitionTokens[] = {"omerc"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);
// The Hotine method's parameters, of this family and of the oblique
// conformal projection (the Hungarian grid's, eov_exact).
void DescribeHotine(const ConversionValues& values, double loncDeg, double alphaDeg,
                    double gammaDeg, CrsDescription* crs);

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

inline double CentralMeridianDeg(const Constants& k) { return k.lonCDeg; }

// Meridian convergence (degrees, the azimuth of grid north from true
// north) and point scale (h == k) at a point.
// Forward's factors alone (Forward with factors).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::hom_exact
