// Polar Stereographic (EPSG methods 9810, 9829, 9830: variants A, B and C),
// exact method: EPSG Guidance Note 7-2, section 3.2.1, with the latitude of
// the inverse found by Newton's method to full precision; see the .cpp for
// the formulas.
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   poleDeg   the pole of the projection, +90 or -90: Latitude of natural
//             origin (EPSG 8801) of variant A, the hemisphere of the
//             standard parallel of variants B and C
//   latTsDeg  Latitude of standard parallel (EPSG 8832), variants B and C
//   k0        Scale factor at natural origin (EPSG 8805), variant A
//   lon0Deg   Longitude of natural origin (EPSG 8802, variant A), Longitude
//             of origin (EPSG 8833, variants B and C)
//   x0, y0    False easting and northing (EPSG 8806, 8807: variants A and
//             B, at the pole), Easting and Northing at false origin (EPSG
//             8826, 8827: variant C, where the standard parallel meets the
//             origin's meridian)
// PROJ writes variants A and B +proj=stere +lat_0 (+-90) +lat_ts (B) +lon_0
// +k (A) +x_0 +y_0; variant C is written here with +variant_c.
//
// Points without a result give not-a-number: latitudes beyond +-90 and
// not-a-number on the forward, not-a-number on the inverse.  The pole
// opposite the projection's is at infinity (ProjectsAt: none there).  A
// pole other than +-90 gives a Definition without a result.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "projections/conformal_latitude.h"
#include "projections/domain.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::stere_exact {

enum class Variant { kA, kB, kC };

struct Definition {
  double a;         // semi-major axis, metres
  double f;         // flattening
  double poleDeg;   // +90 (north pole) or -90 (south pole)
  double latTsDeg;  // standard parallel, degrees (variants B and C)
  double k0;        // scale factor at the pole (variant A)
  double lon0Deg;   // longitude of the origin, degrees
  double x0;        // false easting, metres
  double y0;        // false northing, metres
  Variant variant;
};

struct Constants {
  conformal::ConformalSeries conformal;  // e and its series (tau' of tau)
  double a;         // semi-major axis, metres
  double pole;      // +1 north, -1 south
  double rhoPerT;   // rho = rhoPerT t, metres (2 a k0 / C; a mF / tF)
  double kPole;     // the scale at the pole (k0)
  double lon0Deg;   // longitude of the origin, degrees
  double x0;        // easting of the pole, metres
  double y0;        // northing of the pole, metres (variant C: moved by rhoF)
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
inline constexpr std::string_view kDefinitionTokens[] = {"stere"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, easting then northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the point (see Factors), from the values of the same
// pass; the grid point has the bits of the call without factors.
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180], the
// origin's longitude at the pole.
GeoPoint Inverse(const Constants& k, double x, double y);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the geographic point it returns, from the values of
// the same pass; the point has the bits of the call without factors.
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Meridian convergence (degrees: the longitude from the origin's, its sign
// reversed about the south pole) and the point scale (h = k: the
// projection is conformal).  Forward's factors alone.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The domain (projections/domain.h): the opposite pole is at infinity.
inline bool ProjectsAt(const Constants& k, double latDeg, double) {
  return !(std::fabs(latDeg) >= kDomainPoleDeg && latDeg * k.pole < 0.0);
}

}  // namespace zonvert::stere_exact
