// Mercator, normal aspect, exact method: the ellipsoidal Mercator with true
// scale on the parallel latTsDeg, with pi/180.  EPSG's variants A (scale on
// the equator), B (latitude of true scale) and C (B with a false origin on
// the parallel +lat_0: its northing FN there, the equator's FN - a k0
// psi(phiF), worked out once by DefineFromEpsg) share the kernel.
#pragma once

#include <string>
#include <string_view>

#include "projections/conformal_latitude.h"
#include <cmath>

#include "projections/domain.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::merc_exact {

// The defining values of a zone: metres and degrees.
struct Definition {
  double a;         // semi-major axis, metres
  double f;         // flattening
  double latTsDeg;  // latitude of true scale, degrees
  double lon0Deg;   // central meridian, degrees
  double x0;        // false easting, metres
  double y0;        // false northing, metres
};

struct Constants {
  conformal::ConformalSeries conformal;  // tau' / tau of the ellipsoid
  double k0;       // scale on the equator, cos phi1 / sqrt(1 - e^2 sin^2 phi1)
  double ak0;      // a k0, metres
  double lon0Deg;  // central meridian, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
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
inline constexpr std::string_view kDefinitionTokens[] = {"merc"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres); the poles go to -/+ infinity.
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

// Meridian convergence (0) and point scale (h == k) at a point.
// Forward's factors alone (Forward with factors).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The domain (projections/domain.h): the poles are at infinity.
inline bool ProjectsAt(const Constants&, double latDeg, double) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

}  // namespace zonvert::merc_exact
