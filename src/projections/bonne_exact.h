// Bonne kernel of the exact method: the ellipsoidal formulas with pi/180,
// the exact meridian distance and its exact inverse.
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

namespace zonvert::bonne_exact {

// The defining values of a Bonne zone.
struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat1Deg;  // standard parallel, also the latitude of origin, degrees
  double lon0Deg;  // central meridian, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

struct Constants {
  meridian_exact::Series meridian;  // ellipsoid and meridian distance
  double lat1Deg;                   // standard parallel, degrees
  double lon0Deg;                   // central meridian, degrees
  double x0;                        // false easting, metres
  double y0;                        // false northing, metres
  double M1;                        // meridian distance of the standard parallel, metres
  double Q;                         // a m1 / sin phi1, apex to the standard parallel, metres
  double sign;                      // +1 for a northern standard parallel, -1 for a southern
  bool sinusoidal;                  // standard parallel 0: the limit, Sinusoidal
  // The meridian distance's series sum_j toMu_j sin 2j phi as sin 2phi
  // times a polynomial in X = 2 cos 2phi, coefficients of X^0 .. X^5 (for
  // the batch kernel's sum in Estrin's order).
  double toMuInX[meridian_exact::kOrder];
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
inline constexpr std::string_view kDefinitionTokens[] = {"bonne"};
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
// parallel (1: Bonne keeps every parallel true), analytic.
// Forward's factors alone (Forward with factors).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::bonne_exact
