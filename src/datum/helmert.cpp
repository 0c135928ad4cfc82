// Helmert transformations in the geographic 2D domain; see helmert.h.
#include "datum/helmert.h"

#include <cmath>
#include <limits>

namespace zonvert::datum {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180;                // radians per degree
constexpr double kRadToDeg = 180 / kPi;                // degrees per radian
constexpr double kArcSecToRad = kPi / (180 * 3600);    // radians per arc-second
constexpr double kPerPpm = 1e-6;                       // unity per part per million
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Largest difference of either axis between two ellipsoids taken as one for
// a transformation with zero parameters, metres.
constexpr double kSameAxisM = 1e-3;

bool UsesRotation(int method) { return method != kMethodGeocentricTranslations; }
bool UsesPoint(int method) {
  return method == kMethodMolodenskyBadekasCf || method == kMethodMolodenskyBadekasPv;
}
bool CoordinateFrame(int method) {
  return method == kMethodCoordinateFrame || method == kMethodMolodenskyBadekasCf;
}

}  // namespace

bool IsHelmertMethod(int method) {
  return method == kMethodGeocentricTranslations || method == kMethodPositionVector ||
         method == kMethodCoordinateFrame || method == kMethodMolodenskyBadekasCf ||
         method == kMethodMolodenskyBadekasPv;
}

HelmertStep::HelmertStep(const HelmertParameters& parameters, const Ellipsoid& source,
                         const Ellipsoid& target)
    : valid_(false), identity_(false), source_(source), target_(target), T_{0, 0, 0}, P_{0, 0, 0},
      R_{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, M_(1) {
  const int method = parameters.method;
  if (!IsHelmertMethod(method) || !source_.Valid() || !target_.Valid()) return;
  T_[0] = parameters.tx;
  T_[1] = parameters.ty;
  T_[2] = parameters.tz;
  bool finite = std::isfinite(T_[0]) && std::isfinite(T_[1]) && std::isfinite(T_[2]);
  if (UsesRotation(method)) {
    // The coordinate-frame rotations are the position-vector ones negated.
    const double sign = CoordinateFrame(method) ? -1 : 1;
    const double rx = sign * parameters.rx * kArcSecToRad;
    const double ry = sign * parameters.ry * kArcSecToRad;
    const double rz = sign * parameters.rz * kArcSecToRad;
    R_[0][0] = 1;   R_[0][1] = -rz; R_[0][2] = ry;
    R_[1][0] = rz;  R_[1][1] = 1;   R_[1][2] = -rx;
    R_[2][0] = -ry; R_[2][1] = rx;  R_[2][2] = 1;
    M_ = 1 + parameters.ds * kPerPpm;
    finite = finite && std::isfinite(rx) && std::isfinite(ry) && std::isfinite(rz) && M_ > 0 &&
             std::isfinite(M_);
  }
  if (UsesPoint(method)) {
    P_[0] = parameters.px;
    P_[1] = parameters.py;
    P_[2] = parameters.pz;
    finite = finite && std::isfinite(P_[0]) && std::isfinite(P_[1]) && std::isfinite(P_[2]);
  }
  valid_ = finite;
  const double bSource = source.a * (1 - source.f);
  const double bTarget = target.a * (1 - target.f);
  const bool zero = T_[0] == 0 && T_[1] == 0 && T_[2] == 0 && R_[0][1] == 0 && R_[0][2] == 0 &&
                    R_[1][2] == 0 && M_ == 1;
  identity_ = valid_ && zero && std::fabs(source.a - target.a) < kSameAxisM &&
              std::fabs(bSource - bTarget) < kSameAxisM;
}

StepStatus HelmertStep::Forward(double lonDeg, double latDeg, double* outLon, double* outLat) const {
  return Apply(true, lonDeg, latDeg, outLon, outLat);
}

StepStatus HelmertStep::Inverse(double lonDeg, double latDeg, double* outLon, double* outLat) const {
  return Apply(false, lonDeg, latDeg, outLon, outLat);
}

void HelmertStep::ForwardGeocentric(const double source[3], double target[3]) const {
  if (!valid_) {
    target[0] = target[1] = target[2] = kNaN;
    return;
  }
  // Xt = T + P + M R (Xs - P)
  const double d[3] = {source[0] - P_[0], source[1] - P_[1], source[2] - P_[2]};
  for (int i = 0; i < 3; ++i) {
    target[i] = T_[i] + P_[i] + M_ * (R_[i][0] * d[0] + R_[i][1] * d[1] + R_[i][2] * d[2]);
  }
}

void HelmertStep::InverseGeocentric(const double target[3], double source[3]) const {
  if (!valid_) {
    source[0] = source[1] = source[2] = kNaN;
    return;
  }
  // Xs = P + R^T (Xt - T - P) / M
  const double d[3] = {target[0] - T_[0] - P_[0], target[1] - T_[1] - P_[1],
                       target[2] - T_[2] - P_[2]};
  for (int i = 0; i < 3; ++i) {
    source[i] = P_[i] + (R_[0][i] * d[0] + R_[1][i] * d[1] + R_[2][i] * d[2]) / M_;
  }
}

StepStatus HelmertStep::Apply(bool forward, double lonDeg, double latDeg, double* outLon,
                              double* outLat) const {
  *outLon = *outLat = kNaN;
  if (!valid_ || !(std::fabs(latDeg) <= 90) || !std::isfinite(lonDeg)) return StepStatus::kNoResult;
  if (identity_) {
    *outLon = lonDeg;
    *outLat = latDeg;
    return StepStatus::kOk;
  }
  const Geocentric& from = forward ? source_ : target_;
  const Geocentric& to = forward ? target_ : source_;
  double X[3];
  from.Forward(latDeg * kDegToRad, lonDeg * kDegToRad, 0, &X[0], &X[1], &X[2]);
  double Y[3];
  if (forward) {
    ForwardGeocentric(X, Y);
  } else {
    InverseGeocentric(X, Y);
  }
  double phi = 0;
  double lam = 0;
  if (!to.Inverse(Y[0], Y[1], Y[2], &phi, &lam, nullptr)) return StepStatus::kNoResult;
  *outLon = lam * kRadToDeg;
  *outLat = phi * kRadToDeg;
  return StepStatus::kOk;
}

}  // namespace zonvert::datum
