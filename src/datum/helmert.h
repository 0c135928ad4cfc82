// Helmert transformations between geodetic datums in the geographic 2D
// domain: geographic coordinates on the source ellipsoid (height 0) ->
// geocentric -> a seven-parameter similarity (or its translation-only or
// Molodensky-Badekas forms) -> geocentric -> geographic on the target
// ellipsoid; the height found there is dropped.  Forward3 / Inverse3 run
// the same similarity in the geographic 3D domain: the ellipsoidal height
// (metres) enters the geocentric coordinates and the height found on the
// target ellipsoid is returned (EPSG's geocentric and geographic 3D forms,
// 1031-1037, 1053, 1056, 1061, which act on the geocentric coordinates).
//
// Formulas of IOGP Guidance Note 7-2 (EPSG methods 9603, 9606, 9607, 9636,
// 1063), with the linearised rotation matrix EPSG defines:
//   position vector (PV):   R = |  1  -rz  ry |     coordinate frame (CF): R^T
//                               |  rz  1  -rx |
//                               | -ry  rx  1  |
//   forward:  Xt = T + P + M R (Xs - P),  M = 1 + ds 10^-6,  P = 0 but for
//             Molodensky-Badekas, R = I and M = 1 for geocentric translations.
//   inverse:  Xs = P + R^T (Xt - T - P) / M.
// The inverse departs from EPSG's reversal (the forward with every parameter
// negated, which differs from it by millimetres, and by 0.1 m for the
// largest rotations of the registry, EPSG:1957): it is the transpose of the
// same linearised matrix and a division by the same scale, the reversal
// PROJ applies, so that a transformation and its reverse agree with PROJ to
// well below a millimetre.  R^T is not the exact inverse of R (R^T R = I + O(rot^2)), so
// Inverse(Forward(x)) returns x only to about rot^2 * 6.4e6 m (0.15 mm for
// a rotation of 1", 4 mm for 5", rotations in radians in the product).
//
// A transformation whose parameters are all zero between two ellipsoids
// whose axes agree to a millimetre (GRS 1980 and WGS 84: 0.1 mm in the
// semi-minor axis) is the identity, as PROJ runs it (the change of
// ellipsoid would move points by a tenth of a millimetre).
//
// A time-dependent method (1053, 1054, 1056, 1057) given to HelmertStep as
// it is makes an invalid step: it runs only through AtEpoch.
//
// Molodensky (9604) and abridged Molodensky (9605), also in IOGP Guidance
// Note 7-2, shift the geographic coordinates directly by the translations
// and the differences of the ellipsoids (da = a_t - a_s, df = f_t - f_s),
// height 0.  Their reversal subtracts the shift computed at the given
// point with the same parameters, as PROJ does (EPSG's reversal, the
// parameters negated and the ellipsoids swapped, differs by 0.0003").
// In 3D they also change the height, by GN 7-2's dh:
//   Molodensky:  dh = tX cos(phi) cos(lam) + tY cos(phi) sin(lam) + tZ sin(phi)
//                     - da a / nu + df (b / a) nu sin^2(phi)
//   abridged:    dh = tX cos(phi) cos(lam) + tY cos(phi) sin(lam) + tZ sin(phi)
//                     + (a df + f da) sin^2(phi) - da
// and the full form's dphi and dlam take the height in their denominators
// (rho + h, (nu + h) cos(phi)); the abridged form's do not.
#pragma once

#include "datum/geocentric.h"
#include <cstddef>

#include "datum/helmert_batch.h"
#include "datum/helmert_parameters.h"
#include "datum/step.h"

namespace zonvert::datum {

// EPSG method codes handled by HelmertStep.
inline constexpr int kMethodGeocentricTranslations = 9603;     // geog2D domain
inline constexpr int kMethodPositionVector = 9606;             // geog2D domain
inline constexpr int kMethodCoordinateFrame = 9607;            // geog2D domain
inline constexpr int kMethodMolodenskyBadekasCf = 9636;        // geog2D domain
inline constexpr int kMethodMolodenskyBadekasPv = 1063;        // geog2D domain
inline constexpr int kMethodMolodensky = 9604;
inline constexpr int kMethodAbridgedMolodensky = 9605;
// The same similarities in the geocentric and geographic 3D domains: the
// registry joins their CRSs' geographic 2D forms, where they run as the
// geog2D method (height 0 on the source ellipsoid, the height found on the
// target dropped).
inline constexpr int kMethodGeocentricTranslationsGeocentric = 1031;
inline constexpr int kMethodCoordinateFrameGeocentric = 1032;
inline constexpr int kMethodPositionVectorGeocentric = 1033;
inline constexpr int kMethodMolodenskyBadekasCfGeocentric = 1034;
inline constexpr int kMethodGeocentricTranslationsGeog3D = 1035;
inline constexpr int kMethodPositionVectorGeog3D = 1037;
inline constexpr int kMethodMolodenskyBadekasPvGeocentric = 1061;
// Time-dependent similarities (IOGP Guidance Note 7-2, the 15-parameter
// Helmert): each parameter p(t) = p + rate (t - t0) at the coordinate
// epoch t, t0 the reference epoch; then the position-vector or
// coordinate-frame step.  Without an epoch they do not run.
inline constexpr int kMethodTimePositionVectorGeocentric = 1053;
inline constexpr int kMethodTimePositionVectorGeog2D = 1054;
inline constexpr int kMethodTimeCoordinateFrameGeocentric = 1056;
inline constexpr int kMethodTimeCoordinateFrameGeog2D = 1057;

// True for the method codes listed above.
bool IsHelmertMethod(int method);
// True for the time-dependent ones (1053, 1054, 1056, 1057).
bool IsTimeDependentMethod(int method);
// The geog2D method a code runs as: 9603, 9606, 9607, 9636, 1063, 9604 or
// 9605 (a time-dependent one: the step at an epoch, 9606 or 9607); 0 for a
// code that is no Helmert method.
int GeographicForm(int method);

// The parameters of a time-dependent transformation at the coordinate
// epoch `epoch` (decimal year): p + rate (epoch - rates.referenceEpoch)
// for the seven parameters, the method its static form (9606 or 9607).
// Parameters of another method are returned as they are.
HelmertParameters AtEpoch(const HelmertParameters& parameters, const HelmertRates& rates,
                          double epoch);

class HelmertStep {               // prepared once, immutable
 public:
  // Parameters that the method does not use are ignored (rotations and
  // scale for 9603, the evaluation point for 9603/9606/9607).
  HelmertStep(const HelmertParameters& parameters, const Ellipsoid& source, const Ellipsoid& target);

  // A supported method, finite parameters used by it, a scale 1 + ds 10^-6
  // above zero and two valid ellipsoids.  An invalid step gives kNoResult.
  bool Valid() const { return valid_; }

  // Normalised geographic degrees (longitude east, latitude) on the source
  // datum -> the same on the target datum; the output longitude is in
  // [-180, 180] (an identity step returns the point as given).  kNoResult
  // (outputs NaN) for a latitude outside [-90, 90], a longitude that is not
  // finite, or an invalid step.  The Molodensky methods add their shift to
  // the longitude without wrapping it and give kNoResult at a pole.
  //
  // The geocentric methods run the batch kernel (datum/helmert_batch.h)
  // with one point, so that a point's result is the same alone as in any
  // batch; it agrees with ForwardScalar within 1e-12 degrees.
  StepStatus Forward(double lonDeg, double latDeg, double* outLon, double* outLat) const;
  // Target datum -> source datum, the reversal described above.
  StepStatus Inverse(double lonDeg, double latDeg, double* outLon, double* outLat) const;

  // n points at once: the same results and statuses as Forward / Inverse
  // point by point.  Outputs may be the input arrays themselves.
  void ForwardN(size_t n, const double* lonDeg, const double* latDeg, double* outLon,
                double* outLat, StepStatus* status) const;
  void InverseN(size_t n, const double* lonDeg, const double* latDeg, double* outLon,
                double* outLat, StepStatus* status) const;
  // The same through the kernel of one instruction set (tests, benchmarks).
  void ApplyN(const helmert_batch::Kernels& kernels, bool forward, size_t n, const double* lonDeg,
              const double* latDeg, double* outLon, double* outLat, StepStatus* status) const;

  // The step with the library's scalar functions, point by point: the
  // reference the batch kernel is held to.
  StepStatus ForwardScalar(double lonDeg, double latDeg, double* outLon, double* outLat) const;
  StepStatus InverseScalar(double lonDeg, double latDeg, double* outLon, double* outLat) const;

  // The geographic 3D domain: as Forward / Inverse (same statuses, the
  // longitude of the geocentric methods in [-180, 180]) with the ellipsoidal
  // height h in metres on the source (Forward3) or the target (Inverse3)
  // ellipsoid, the height on the other one in *outH.  Point by point, the
  // library's scalar functions (the latitude and longitude with h = 0 are
  // ForwardScalar's / InverseScalar's).  A height that is not finite gives
  // kNoResult; the identity step returns the point as given, height included.
  StepStatus Forward3(double lonDeg, double latDeg, double h, double* outLon, double* outLat,
                      double* outH) const;
  StepStatus Inverse3(double lonDeg, double latDeg, double h, double* outLon, double* outLat,
                      double* outH) const;

  // The similarity alone, geocentric metres in and out (no check of the
  // input; NaN for an invalid step).
  void ForwardGeocentric(const double source[3], double target[3]) const;
  void InverseGeocentric(const double target[3], double source[3]) const;

 private:
  StepStatus Apply(bool forward, double lonDeg, double latDeg, double* outLon, double* outLat) const;
  StepStatus Apply3(bool forward, double lonDeg, double latDeg, double h, double* outLon,
                    double* outLat, double* outH) const;
  // h metres (0 in 2D); outH null in 2D, where the height is not returned.
  StepStatus ApplyMolodensky(bool forward, double lonDeg, double latDeg, double h, double* outLon,
                             double* outLat, double* outH) const;

  bool valid_;
  bool identity_;   // all parameters zero, ellipsoids alike (see above)
  Geocentric source_;
  Geocentric target_;
  double T_[3];     // translation, metres
  double P_[3];     // evaluation point, metres (0 but for Molodensky-Badekas)
  double R_[3][3];  // rotation in the position-vector form, rotations in radians
  double M_;        // scale, 1 + ds 10^-6
  int method_;
  helmert_batch::Constants batch_[2];  // the geocentric methods' kernel constants, forward and reverse
  // Molodensky: the source ellipsoid and the differences to the target.
  double a_, f_, e2_, b_;  // metres, flattening, e^2, semi-minor axis (metres)
  double da_, df_;         // a_t - a_s (metres), f_t - f_s
};

}  // namespace zonvert::datum
