// Krovak Modified (EPSG method 1042) and Krovak Modified (North
// Orientated) (EPSG method 1043), exact method: the Krovak projection
// (projections/krovak_exact.h) followed by EPSG Guidance Note 7-2's
// polynomial correction of its grid; see the .cpp.
//
// The Definition: the Krovak cone in EPSG's parameter names (angles in
// degrees, lengths in metres) and the correction's evaluation point and
// coefficients:
//   latCDeg, lonODeg, alphaCDeg, latPDeg, kP   as krovak_exact's
//   x0, y0       False easting, false northing (EPSG 8806, 8807), in GN
//                7-2's sense: added to the westing and southing
//                (Y = Yp - dY + FE, X = Xp - dX + FN)
//   correction   Ordinate 1 and 2 of evaluation point (EPSG 8617, 8618),
//                metres, and the coefficients C1..C10
// Both methods write +proj=mod_krovak +lat_0 +lon_0 +alpha +lat_ts +k_0
// +x_0 +y_0; the correction is that of every EPSG system of the methods
// (S-JTSK/05, kSJtsk05Correction), which the EPSG extract does not carry.
// The kernel's grid is the North Orientated one (easting = -Y, northing =
// -X); the classic method's southing and westing axes are those negated,
// written +axis=swu (the zone's axes, not the kernel's).
//
// Points without a result give not-a-number: those of the Krovak kernel,
// and on the inverse grid points whose correction does not settle within
// kMaxCorrectionSteps.
#pragma once

#include <string>
#include <string_view>

#include "projections/krovak_exact.h"
#include "projections/projection.h"

namespace zonvert {
class DefinitionText;
struct EpsgCommon;
struct ConversionValues;
struct CrsDescription;
}  // namespace zonvert

namespace zonvert::mod_krovak_exact {

// The correction's evaluation point (metres, southing and westing of the
// Krovak grid before the false origin) and its coefficients C1..C10 (C1,
// C2 metres; C3, C4 unity; C5, C6 per metre; C7, C8 per square metre; C9,
// C10 per cubic metre).
struct Correction {
  double X0;
  double Y0;
  double C[10];
};

// The published values of EPSG's Modified Krovak conversions (codes 5219,
// 5220, 5511, 5512; GN 7-2's example).
inline constexpr Correction kSJtsk05Correction{
    1089000.0,
    654000.0,
    {2.946529277e-02, 2.515965696e-02, 1.193845912e-07, -4.668270147e-07, 9.233980362e-12,
     1.523735715e-12, 1.696780024e-18, 4.408314235e-18, -8.331083518e-24, -3.689471323e-24}};

struct Definition {
  double a;          // semi-major axis, metres
  double f;          // flattening
  double latCDeg;    // latitude of the projection centre, degrees
  double lonODeg;    // longitude of origin, degrees from Greenwich
  double alphaCDeg;  // co-latitude of the cone axis, degrees
  double latPDeg;    // latitude of the pseudo standard parallel, degrees
  double kP;         // scale factor on the pseudo standard parallel
  double x0;         // false easting (added to the westing), metres
  double y0;         // false northing (added to the southing), metres
  Correction correction = kSJtsk05Correction;
};

// The inverse removes the correction by fixed-point steps (Xp = X + dX(Xp),
// contracting by the correction's gradient, some 1e-6): two or three steps
// to a double; a point still moving after kMaxCorrectionSteps gets no
// result.
inline constexpr int kMaxCorrectionSteps = 10;
// The steps stop below this (metres: a few units in the last place of a
// coordinate of a million metres).
inline constexpr double kCorrectionTolerance = 1e-9;

struct Constants {
  krovak_exact::Constants cone;  // the Krovak kernel without false origin
  Correction correction;
  double falseEasting;   // GN 7-2's FE and FN, metres
  double falseNorthing;
  double x0;             // a grid point of the kernel (the evaluation point),
  double y0;             // metres: the point that pads a batch of the inverse
};

Constants Prepare(const Definition& definition);

// The definition of an EPSG row of the catalogue from its text and the
// values common to every family (projections/epsg_values.h).
bool DefineFromEpsg(const DefinitionText& text, const EpsgCommon& common, Definition* out,
                    std::string* why);

inline constexpr std::string_view kDefinitionTokens[] = {"mod_krovak"};
bool DescribeConversion(const ConversionValues& values, CrsDescription* crs, std::string* why);

// Geographic (degrees) to grid (metres, North Orientated easting then
// northing).
GridPoint Forward(const Constants& k, double latDeg, double lonDeg);
GridPoint Forward(const Constants& k, double latDeg, double lonDeg, PointFactors* factors);

// Grid (metres) to geographic (degrees); the longitude in [-180, 180].
GeoPoint Inverse(const Constants& k, double x, double y);
GeoPoint Inverse(const Constants& k, double x, double y, PointFactors* factors);

inline double CentralMeridianDeg(const Constants& k) { return k.cone.lonODeg; }

// Meridian convergence (degrees) and the scales along the meridian (h) and
// the parallel (k): Krovak's, carried through the correction's Jacobian
// (the correction is not conformal to the last digit, so h and k differ
// by parts in 1e7).
PointFactors Factors(const Constants& k, double latDeg, double lonDeg);

}  // namespace zonvert::mod_krovak_exact
