// Equal Earth (EPSG method 1078), exact method: Šavrič, Patterson and
// Jenny, "The Equal Earth map projection", International Journal of
// Geographical Information Science 33 (2019), on the authalic sphere of
// the ellipsoid as EPSG Guidance Note 7-2 gives it:
//   sin theta = (sqrt 3 / 2) sin beta,   beta the authalic latitude,
//   E = FE + R_A (2 / sqrt 3) (lam - lam0) cos theta / D(theta),
//   N = FN + R_A P(theta),
//   P = A1 theta + A2 theta^3 + A3 theta^7 + A4 theta^9,  D = dP/dtheta,
// with R_A the radius of the authalic sphere (projections/authalic_latitude.h).
//
// The Definition in EPSG's parameter names (angles in degrees, lengths in
// metres; units other than those are converted by the caller):
//   lon0Deg  Longitude of natural origin (EPSG 8802)
//   x0, y0   False easting, False northing (EPSG 8806, 8807)
// PROJ writes it +proj=eqearth +lon_0 +x_0 +y_0.
//
// Latitudes beyond +-90 and not-a-number give not-a-number on the forward;
// grid points outside the map's outline (beyond the poles' lines or the
// meridians 180 degrees from the central one) give not-a-number on the
// inverse.
#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "projections/authalic_latitude.h"
#include "projections/domain.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::eqearth_exact {

struct Definition {
  double a;        // semi-major axis, metres
  double f;        // flattening
  double lon0Deg;  // longitude of natural origin, degrees
  double x0;       // false easting, metres
  double y0;       // false northing, metres
};

// The published polynomial's coefficients.
inline constexpr double kA1 = 1.340264;
inline constexpr double kA2 = -0.081106;
inline constexpr double kA3 = 0.000893;
inline constexpr double kA4 = 0.003796;
// On the inverse a northing or longitude beyond the outline by up to this
// share (rounding) is taken as on it; beyond, no result.
inline constexpr double kOutlineTolerance = 1e-12;
// Newton's method for theta from P(theta): quadratic from theta = Y / A1;
// four or five steps reach the last bit, kMaxNewtonSteps caps the loop.
inline constexpr int kMaxNewtonSteps = 12;

struct Constants {
  authalic::Series authalic;  // of the ellipsoid
  double a;        // semi-major axis, metres (for the factors)
  double radius;   // R_A, the authalic sphere's radius, metres
  double yPole;    // P(pi/3): the northing of the north pole over R_A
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
inline constexpr std::string_view kDefinitionTokens[] = {"eqearth"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
// The same, and in *factors (when factors is not null) the convergence
// and the scales at the point (see Factors), from the values of the same
// pass; the grid point has the bits of the call without factors.
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
// The same, and in *factors (when factors is not null) the factors at the
// geographic point it returns; the point has the bits of the call without.
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.lon0Deg; }

// Meridian convergence (degrees, the angle from grid north to the
// meridian, positive east of the central meridian in the north) and the
// scales on the ellipsoid along the meridian (h) and the parallel (k),
// from the derivatives of E and N; equal area: h k cos(angle between
// meridian and parallel off 90 degrees) = 1.
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

// The domain (projections/domain.h): the parallel's scale is infinite at
// the poles (the poles are lines).
inline bool HasFactorsAt(const Constants&, double latDeg) {
  return std::fabs(latDeg) < kDomainPoleDeg;
}

}  // namespace zonvert::eqearth_exact
