// Transverse Mercator, exact method: Krüger's series in n to n^6 in the
// form of Karney (2011) and EPSG Guidance Note 7-2, with pi/180.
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

namespace zonvert::tmerc_exact {

// The defining values of a zone: metres and degrees.
struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of origin, degrees
  double lon0Deg;  // central meridian, degrees
  double k0;       // scale factor on the central meridian
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

inline constexpr int kOrder = 6;  // terms of the series, n to n^6

struct Constants {
  conformal::ConformalSeries conformal;  // tau' / tau of the ellipsoid
  double a;                              // semi-major axis, metres
  double n;                              // third flattening f / (2 - f)
  double k0;                             // scale factor on the central meridian
  double lon0Deg;                        // central meridian, degrees
  double x0;                             // false easting, metres
  double y0;                             // false northing, metres
  double kA;                             // k0 A, A the rectifying radius (metres)
  double xi0;                            // xi of the origin (lat0 on the central meridian)
  double alpha[kOrder + 1];              // alpha_1..alpha_6 of Karney eq. (35); [0] unused
  double beta[kOrder + 1];               // beta_1..beta_6 of Karney eq. (36); [0] unused
  double alphaW[kOrder];                 // the alpha sum as a polynomial in 2 cos 2zeta'
  double betaW[kOrder];                  // the beta sum as a polynomial in 2 cos 2zeta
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
inline constexpr std::string_view kDefinitionTokens[] = {"tmerc", "utm"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres).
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

double CentralMeridianDeg(const Constants& k);

// Meridian convergence (degrees) and point scale (h == k) at a point.
// Forward's factors alone (Forward with factors).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::tmerc_exact
