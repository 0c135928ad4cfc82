// Krovak Modified: EPSG Guidance Note 7-2 (methods 1042 and 1043).  The
// Krovak projection gives Xp, Yp (southing and westing before the false
// origin, projections/krovak_exact.cpp); then
//   Xr = Xp - X0, Yr = Yp - Y0,
//   dX = C1 + C3 Xr - C4 Yr - 2 C6 Xr Yr + C5 (Xr^2 - Yr^2)
//        + C7 Xr (Xr^2 - 3 Yr^2) - C8 Yr (3 Xr^2 - Yr^2)
//        + 4 C9 Xr Yr (Xr^2 - Yr^2) + C10 (Xr^4 + Yr^4 - 6 Xr^2 Yr^2),
//   dY = C2 + C3 Yr + C4 Xr + 2 C5 Xr Yr + C6 (Xr^2 - Yr^2)
//        + C8 Xr (Xr^2 - 3 Yr^2) + C7 Yr (3 Xr^2 - Yr^2)
//        - 4 C10 Xr Yr (Xr^2 - Yr^2) + C9 (Xr^4 + Yr^4 - 6 Xr^2 Yr^2),
//   southing X = Xp - dX + FN, westing Y = Yp - dY + FE;
// the North Orientated grid: easting = -Y, northing = -X.
// The inverse: GN 7-2 evaluates dX', dY' at Xr' = X - FN - X0,
// Yr' = Y - FE - Y0 and takes Xp = X - FN + dX', Yp = Y - FE + dY'; here
// that is the first of the fixed-point steps Xp = X - FN + dX(Xp, Yp),
// Yp = Y - FE + dY(Xp, Yp), run until a step falls below
// kCorrectionTolerance (at most kMaxCorrectionSteps; a point still moving
// has no result), so that the inverse undoes the forward to rounding; then
// Krovak's inverse of Xp, Yp.
// The factors: Krovak's convergence and scale give the grid vectors of a
// metre along the meridian and the parallel, s (-sin g, cos g) and
// s (cos g, sin g); the correction's Jacobian carries them to the
// corrected grid, where h, k are their lengths and the convergence
// -atan2 of the meridian's easting and northing components.
#include "projections/krovak_modified_exact.h"

#include <cmath>
#include <limits>

#include "projections/angles.h"
#include "projections/crs_conversion.h"
#include "projections/definition_text.h"
#include "projections/epsg_values.h"

namespace zonvert::mod_krovak_exact {
namespace {

using angles::kDegToRad;
using angles::kRadToDeg;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Shift {
  double dX, dY;
};

// dX, dY at (Xr, Yr).
Shift CorrectionAt(const Correction& c, double X, double Y) {
  const double X2 = X * X;
  const double Y2 = Y * Y;
  const double XY = X * Y;
  const double d2 = X2 - Y2;                 // Xr^2 - Yr^2
  const double cubeX = X * (X2 - 3.0 * Y2);  // Xr (Xr^2 - 3 Yr^2)
  const double cubeY = Y * (3.0 * X2 - Y2);  // Yr (3 Xr^2 - Yr^2)
  const double quartic = X2 * X2 + Y2 * Y2 - 6.0 * X2 * Y2;
  const double quarticXY = 4.0 * XY * d2;
  const double* C = c.C;
  const double dX = C[0] + C[2] * X - C[3] * Y - 2.0 * C[5] * XY + C[4] * d2 + C[6] * cubeX -
                    C[7] * cubeY + C[8] * quarticXY + C[9] * quartic;
  const double dY = C[1] + C[2] * Y + C[3] * X + 2.0 * C[4] * XY + C[5] * d2 + C[7] * cubeX +
                    C[6] * cubeY - C[9] * quarticXY + C[8] * quartic;
  return Shift{dX, dY};
}

// The partial derivatives of dX, dY by Xr and Yr.
struct ShiftGradient {
  double dXdX, dXdY, dYdX, dYdY;
};

ShiftGradient GradientAt(const Correction& c, double X, double Y) {
  const double X2 = X * X;
  const double Y2 = Y * Y;
  const double XY = X * Y;
  const double* C = c.C;
  ShiftGradient g{};
  g.dXdX = C[2] + 2.0 * C[4] * X - 2.0 * C[5] * Y + 3.0 * C[6] * (X2 - Y2) - 6.0 * C[7] * XY +
           4.0 * C[8] * Y * (3.0 * X2 - Y2) + 4.0 * C[9] * X * (X2 - 3.0 * Y2);
  g.dXdY = -C[3] - 2.0 * C[4] * Y - 2.0 * C[5] * X - 6.0 * C[6] * XY - 3.0 * C[7] * (X2 - Y2) +
           4.0 * C[8] * X * (X2 - 3.0 * Y2) - 4.0 * C[9] * Y * (3.0 * X2 - Y2);
  g.dYdX = C[3] + 2.0 * C[4] * Y + 2.0 * C[5] * X + 3.0 * C[7] * (X2 - Y2) + 6.0 * C[6] * XY -
           4.0 * C[9] * Y * (3.0 * X2 - Y2) + 4.0 * C[8] * X * (X2 - 3.0 * Y2);
  g.dYdY = C[2] + 2.0 * C[4] * X - 2.0 * C[5] * Y - 6.0 * C[7] * XY + 3.0 * C[6] * (X2 - Y2) -
           4.0 * C[9] * X * (X2 - 3.0 * Y2) - 4.0 * C[8] * Y * (3.0 * X2 - Y2);
  return g;
}

}  // namespace

Constants Prepare(const Definition& d) {
  Constants k{};
  k.cone = krovak_exact::Prepare(krovak_exact::Definition{d.a, d.f, d.latCDeg, d.lonODeg, d.alphaCDeg,
                                                          d.latPDeg, d.kP, 0.0, 0.0});
  k.correction = d.correction;
  k.falseEasting = d.x0;
  k.falseNorthing = d.y0;
  k.x0 = -(d.correction.Y0 + d.x0);
  k.y0 = -(d.correction.X0 + d.y0);
  return k;
}

namespace {

template <bool kFactors>
GridPoint ForwardOf(const Constants& k, double latDeg, double lonDeg, PointFactors* factors) {
  PointFactors base{};
  const GridPoint p = krovak_exact::Forward(k.cone, latDeg, lonDeg, kFactors ? &base : nullptr);
  const double Xp = -p.y;
  const double Yp = -p.x;
  const double Xr = Xp - k.correction.X0;
  const double Yr = Yp - k.correction.Y0;
  const Shift s = CorrectionAt(k.correction, Xr, Yr);
  const double X = Xp - s.dX + k.falseNorthing;
  const double Y = Yp - s.dY + k.falseEasting;
  if constexpr (kFactors) {
    // Easting E = -Y, northing N = -X as functions of Krovak's E0 = -Yp,
    // N0 = -Xp: dE/dE0 = 1 - dY_Yr, dE/dN0 = -dY_Xr, dN/dE0 = -dX_Yr,
    // dN/dN0 = 1 - dX_Xr.
    const ShiftGradient g = GradientAt(k.correction, Xr, Yr);
    const double gamma = base.gammaDeg * kDegToRad;
    const double sinG = std::sin(gamma);
    const double cosG = std::cos(gamma);
    const double mE = -base.h * sinG;  // a metre along the meridian, Krovak's grid
    const double mN = base.h * cosG;
    const double pE = base.k * cosG;  // a metre along the parallel
    const double pN = base.k * sinG;
    const double jEE = 1.0 - g.dYdY;
    const double jEN = -g.dYdX;
    const double jNE = -g.dXdY;
    const double jNN = 1.0 - g.dXdX;
    const double mE1 = jEE * mE + jEN * mN;
    const double mN1 = jNE * mE + jNN * mN;
    const double pE1 = jEE * pE + jEN * pN;
    const double pN1 = jNE * pE + jNN * pN;
    *factors = PointFactors{-std::atan2(mE1, mN1) * kRadToDeg, std::hypot(mE1, mN1),
                            std::hypot(pE1, pN1)};
  }
  return GridPoint{-Y, -X};
}

template <bool kFactors>
GeoPoint InverseOf(const Constants& k, double x, double y, PointFactors* factors) {
  if constexpr (kFactors) *factors = PointFactors{kNaN, kNaN, kNaN};
  // Southing and westing less the false origin.
  const double Xs = -y - k.falseNorthing;
  const double Ys = -x - k.falseEasting;
  double Xp = Xs;
  double Yp = Ys;
  bool settled = false;
  for (int step = 0; step < kMaxCorrectionSteps; ++step) {
    const Shift s = CorrectionAt(k.correction, Xp - k.correction.X0, Yp - k.correction.Y0);
    const double nextX = Xs + s.dX;
    const double nextY = Ys + s.dY;
    const double change = std::fabs(nextX - Xp) + std::fabs(nextY - Yp);
    Xp = nextX;
    Yp = nextY;
    if (change <= kCorrectionTolerance) {  // false for NaN: no result
      settled = true;
      break;
    }
  }
  if (!settled) return GeoPoint{kNaN, kNaN};
  const GeoPoint result = krovak_exact::Inverse(k.cone, -Yp, -Xp);
  if constexpr (kFactors) {
    if (std::isfinite(result.lat)) ForwardOf<true>(k, result.lat, result.lon, factors);
  }
  return result;
}

}  // namespace

// Forward and Inverse, with and without factors; Factors.
ZONVERT_EXACT_ENTRY_POINTS()

// The definition of an EPSG row of the catalogue: the Krovak cone's
// parameters as krovak_exact reads them; +x_0 and +y_0 GN 7-2's false
// easting and northing as written, whatever the axes (added to the westing
// and southing of both methods: the North Orientated grid is their
// negative, not a grid with its own false origin); the correction that of
// every EPSG system of the methods.
bool DefineFromEpsg(const DefinitionText& d, const EpsgCommon& c, Definition* out, std::string* why) {
  krovak_exact::Definition cone{};
  if (!krovak_exact::DefineFromEpsg(d, c, &cone, why)) return false;
  double fe = 0.0;
  double fn = 0.0;
  if (!d.Number("x_0", &fe)) fe = 0.0;
  if (!d.Number("y_0", &fn)) fn = 0.0;
  *out = Definition{cone.a,       cone.f,  cone.latCDeg, cone.lonODeg, cone.alphaCDeg,
                    cone.latPDeg, cone.kP, fe,           fn,           kSJtsk05Correction};
  return true;
}

// The conversion of a definition of this method (projections/crs_conversion.h):
// Krovak Modified with southing and westing axes, else Krovak Modified
// (North Orientated); the Krovak parameters as EPSG's systems of the
// methods give them.
bool DescribeConversion(const ConversionValues& v, CrsDescription* crs, std::string* why) {
  using K = CrsParameter::Kind;
  double alpha = 0.0;
  double latP = 0.0;
  if (!v.Angle("alpha", kNaN, &alpha) || std::isnan(alpha) ||
      !v.Angle("lat_ts", krovak_exact::kDefaultPseudoParallelDeg, &latP)) {
    *why = "Krovak Modified needs +alpha, the co-latitude of its cone axis";
    return false;
  }
  if (v.southOrientated) {
    SetMethod<1042>(crs);
  } else {
    SetMethod<1043>(crs);
  }
  AddParameter(crs, kLatCentre, v.lat0Deg, K::kAngle);
  AddParameter(crs, kLonOrigin, v.lon0Deg, K::kAngle);
  AddParameter(crs, kConeAxisCoLatitude, alpha, K::kAngle);
  AddParameter(crs, kLatPseudoParallel, latP, K::kAngle);
  AddParameter(crs, kScalePseudoParallel, v.k0, K::kScale);
  AddParameter(crs, kFalseEasting, v.x0, K::kLength);
  AddParameter(crs, kFalseNorthing, v.y0, K::kLength);
  return true;
}

}  // namespace zonvert::mod_krovak_exact
