// Cassini-Soldner kernel of the exact method: the published ellipsoidal
// series with pi/180 and an exact meridian distance; an inverse that
// undoes the forward to the precision of a double.
#pragma once

#include <string>
#include <string_view>

#include "projections/meridian_exact.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::cass_exact {

// The defining values of a Cassini-Soldner zone.
struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of origin, degrees
  double lon0Deg;  // central meridian (longitude of origin), degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

struct Constants {
  meridian_exact::Series meridian;  // ellipsoid and meridian distance
  double lat0Deg;                   // latitude of origin, degrees
  double lon0Deg;                   // central meridian, degrees
  double x0;                        // false easting, metres
  double y0;                        // false northing, metres
  double M0;                        // meridian distance of the latitude of origin, metres
  double M0Lo;                      // its rounding: A (phi0 + series) - M0 to the last bits, metres
  double ep2;                       // second eccentricity squared, e^2 / (1 - e^2)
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
inline constexpr std::string_view kDefinitionTokens[] = {"cass"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the point (see Factors), from the values of the same
// pass; the grid point has the bits of the call without factors.
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);
GeoPoint Inverse(const Constants& k, double x, double y);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the geographic point it returns, from the values of
// the same pass; the point has the bits of the call without factors.
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);
double CentralMeridianDeg(const Constants& k);
// Convergence (degrees) and the scales along the meridian and the
// parallel of the forward series, from its analytic partial derivatives.
// Forward's factors alone (Forward with factors).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The forward series at latitude phi and longitude difference dlam
// (radians) with its partial derivatives (metres per radian), for the
// methods built on it (the hyperbolic Cassini-Soldner): x, y the grid
// point (the false origin included, y rounded about once), N and Rm the
// radii of curvature in the prime vertical and the meridian (metres),
// cosPhi.
struct Evaluation {
  double x, y;
  double xPhi, xLam, yPhi, yLam;
  double N, Rm, cosPhi;
};
Evaluation EvaluateWithPartials(const Constants& k, double phi, double dlam);

}  // namespace zonvert::cass_exact
