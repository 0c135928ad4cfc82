// Lambert Conformal Conic, exact method: Snyder's formulas with pi/180 and
// the inverse latitude to full double precision.  The cone (n, F, rho0) is
// derived from the defining latitudes, one standard parallel with a scale
// factor or two, not taken from the cone constants of a zone's record
// (P9-P11): those are rounded and move points by up to 1.3 mm on the
// shipped zones, beyond the 1 mm the exact method keeps to.  A zone's
// latitudes and scale factor come from its catalogue definition (lat_0,
// lat_1, lat_2, k_0), the rest from its record (zones/exact_conformal.h).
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

namespace zonvert::lcc_exact {

// The defining values of a zone: metres and degrees.  One standard parallel
// (EPSG's 1SP form) when lat1Deg == lat2Deg, scaled by k0; two standard
// parallels otherwise (k0 1 for the usual 2SP zones, a further scale when
// not).
struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lat0Deg;  // latitude of origin, degrees
  double lat1Deg;  // first standard parallel, degrees
  double lat2Deg;  // second standard parallel, degrees
  double lon0Deg;  // central meridian, degrees
  double k0;       // scale factor
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

struct Constants {
  conformal::ConformalSeries conformal;  // tau' / tau of the ellipsoid
  double a;                              // semi-major axis, metres
  double n;                              // cone constant, eq. 15-8 (sin phi1 with one parallel)
  double aF;                             // a F k0, F of eq. 15-10 (sign of n), metres
  double rho0;     // radius of the latitude of origin, eq. 15-7a (sign of n), metres
  double psi0;     // isometric latitude of origin (infinite at a pole), radians
  double nPsi0;    // n psi0 as the sum of two doubles, nPsi0 + nPsi0Lo (rounded
  double nPsi0Lo;  // nPsi0 and the rest), radians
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
inline constexpr std::string_view kDefinitionTokens[] = {"lcc"};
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

// Meridian convergence (degrees, n times the longitude difference) and point
// scale (h == k) at a point.
// Forward's factors alone (Forward with factors).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The domain (projections/domain.h): the pole opposite the cone's apex is
// at infinity, and at the apex the scale grows without bound.
inline bool ProjectsAt(const Constants& k, double latDeg, double) {
  return !(std::fabs(latDeg) >= kDomainPoleDeg && latDeg * k.n < 0.0);
}
inline bool HasFactorsAt(const Constants&, double latDeg) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

}  // namespace zonvert::lcc_exact
