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

// The predicates below take a geog2D form (GeographicForm).
bool IsMolodensky(int method) {
  return method == kMethodMolodensky || method == kMethodAbridgedMolodensky;
}
bool UsesRotation(int method) {
  return method != kMethodGeocentricTranslations && !IsMolodensky(method);
}
bool UsesPoint(int method) {
  return method == kMethodMolodenskyBadekasCf || method == kMethodMolodenskyBadekasPv;
}
bool CoordinateFrame(int method) {
  return method == kMethodCoordinateFrame || method == kMethodMolodenskyBadekasCf;
}

}  // namespace

int GeographicForm(int method) {
  switch (method) {
    case kMethodGeocentricTranslations:
    case kMethodGeocentricTranslationsGeocentric:
    case kMethodGeocentricTranslationsGeog3D:
      return kMethodGeocentricTranslations;
    case kMethodPositionVector:
    case kMethodPositionVectorGeocentric:
    case kMethodPositionVectorGeog3D:
    case kMethodTimePositionVectorGeocentric:
    case kMethodTimePositionVectorGeog2D:
      return kMethodPositionVector;
    case kMethodCoordinateFrame:
    case kMethodCoordinateFrameGeocentric:
    case kMethodTimeCoordinateFrameGeocentric:
    case kMethodTimeCoordinateFrameGeog2D:
      return kMethodCoordinateFrame;
    case kMethodMolodenskyBadekasCf:
    case kMethodMolodenskyBadekasCfGeocentric:
      return kMethodMolodenskyBadekasCf;
    case kMethodMolodenskyBadekasPv:
    case kMethodMolodenskyBadekasPvGeocentric:
      return kMethodMolodenskyBadekasPv;
    case kMethodMolodensky:
    case kMethodAbridgedMolodensky:
      return method;
    default:
      return 0;
  }
}

bool IsHelmertMethod(int method) { return GeographicForm(method) != 0; }

bool IsTimeDependentMethod(int method) {
  return method == kMethodTimePositionVectorGeocentric || method == kMethodTimePositionVectorGeog2D ||
         method == kMethodTimeCoordinateFrameGeocentric || method == kMethodTimeCoordinateFrameGeog2D;
}

HelmertParameters AtEpoch(const HelmertParameters& parameters, const HelmertRates& rates,
                          double epoch) {
  if (!IsTimeDependentMethod(parameters.method)) return parameters;
  // GN 7-2: p(t) = p + dp/dt (t - t0), t and t0 in years.
  const double years = epoch - rates.referenceEpoch;
  HelmertParameters at = parameters;
  at.method = GeographicForm(parameters.method);
  at.tx = parameters.tx + rates.tx * years;
  at.ty = parameters.ty + rates.ty * years;
  at.tz = parameters.tz + rates.tz * years;
  at.rx = parameters.rx + rates.rx * years;
  at.ry = parameters.ry + rates.ry * years;
  at.rz = parameters.rz + rates.rz * years;
  at.ds = parameters.ds + rates.ds * years;
  return at;
}

HelmertStep::HelmertStep(const HelmertParameters& parameters, const Ellipsoid& source,
                         const Ellipsoid& target)
    : valid_(false), identity_(false), source_(source), target_(target), T_{0, 0, 0}, P_{0, 0, 0},
      R_{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, M_(1), method_(GeographicForm(parameters.method)), batch_{}, a_(source.a),
      f_(source.f), e2_(source.f * (2 - source.f)), b_(source.a * (1 - source.f)),
      da_(target.a - source.a), df_(target.f - source.f) {
  const int method = method_;
  if (method == 0 || IsTimeDependentMethod(parameters.method) || !source_.Valid() ||
      !target_.Valid()) {
    return;
  }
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
  // The batch kernel's constants: forward from the source ellipsoid to
  // the target, the reversal the other way, each as Geocentric prepares them.
  for (int reverse = 0; reverse < 2; ++reverse) {
    const Ellipsoid& from = reverse ? target : source;
    const Ellipsoid& to = reverse ? source : target;
    helmert_batch::Constants& k = batch_[reverse];
    k.fromA = from.a;
    k.fromE2 = from.f * (2 - from.f);
    k.fromOneMinusE2 = 1 - k.fromE2;
    k.toE2 = to.f * (2 - to.f);
    k.toE4 = k.toE2 * k.toE2;
    k.toOneMinusE2 = 1 - k.toE2;
    k.toInvA2 = 1 / (to.a * to.a);
    k.reverse = reverse != 0;
    k.M = M_;
    for (int i = 0; i < 3; ++i) {
      k.T[i] = T_[i];
      k.P[i] = P_[i];
      for (int j = 0; j < 3; ++j) k.R[i][j] = R_[i][j];
    }
  }
}

StepStatus HelmertStep::ForwardScalar(double lonDeg, double latDeg, double* outLon,
                                      double* outLat) const {
  return Apply(true, lonDeg, latDeg, outLon, outLat);
}

StepStatus HelmertStep::InverseScalar(double lonDeg, double latDeg, double* outLon,
                                      double* outLat) const {
  return Apply(false, lonDeg, latDeg, outLon, outLat);
}

StepStatus HelmertStep::Forward(double lonDeg, double latDeg, double* outLon, double* outLat) const {
  StepStatus status = StepStatus::kNoResult;
  ForwardN(1, &lonDeg, &latDeg, outLon, outLat, &status);
  return status;
}

StepStatus HelmertStep::Inverse(double lonDeg, double latDeg, double* outLon, double* outLat) const {
  StepStatus status = StepStatus::kNoResult;
  InverseN(1, &lonDeg, &latDeg, outLon, outLat, &status);
  return status;
}

void HelmertStep::ForwardN(size_t n, const double* lonDeg, const double* latDeg, double* outLon,
                           double* outLat, StepStatus* status) const {
  ApplyN(helmert_batch::KernelsFor(n), true, n, lonDeg, latDeg, outLon, outLat, status);
}

void HelmertStep::InverseN(size_t n, const double* lonDeg, const double* latDeg, double* outLon,
                           double* outLat, StepStatus* status) const {
  ApplyN(helmert_batch::KernelsFor(n), false, n, lonDeg, latDeg, outLon, outLat, status);
}

void HelmertStep::ApplyN(const helmert_batch::Kernels& kernels, bool forward, size_t n,
                         const double* lonDeg, const double* latDeg, double* outLon,
                         double* outLat, StepStatus* status) const {
  // The invalid step, the identity and the Molodensky methods point by
  // point (no geocentric pass to vectorise).
  if (!valid_ || identity_ || IsMolodensky(method_)) {
    for (size_t i = 0; i < n; ++i) {
      double x = kNaN;
      double y = kNaN;
      status[i] = Apply(forward, lonDeg[i], latDeg[i], &x, &y);
      outLon[i] = x;
      outLat[i] = y;
    }
    return;
  }
  // The kernel gives not-a-number exactly where the scalar step gives no
  // result (a bad input, a point about the earth's centre).
  kernels.run(batch_[forward ? 0 : 1], n, lonDeg, latDeg, outLon, outLat);
  for (size_t i = 0; i < n; ++i) {
    const bool ok = !std::isnan(outLon[i]) && !std::isnan(outLat[i]);
    status[i] = ok ? StepStatus::kOk : StepStatus::kNoResult;
  }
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
  // The geographic 2D domain: height 0 on the source ellipsoid, the height
  // found on the target dropped.
  double height = 0.0;
  return Apply3(forward, lonDeg, latDeg, 0.0, outLon, outLat, &height);
}

StepStatus HelmertStep::Forward3(double lonDeg, double latDeg, double h, double* outLon,
                                 double* outLat, double* outH) const {
  return Apply3(true, lonDeg, latDeg, h, outLon, outLat, outH);
}

StepStatus HelmertStep::Inverse3(double lonDeg, double latDeg, double h, double* outLon,
                                 double* outLat, double* outH) const {
  return Apply3(false, lonDeg, latDeg, h, outLon, outLat, outH);
}

StepStatus HelmertStep::Apply3(bool forward, double lonDeg, double latDeg, double h,
                               double* outLon, double* outLat, double* outH) const {
  *outLon = *outLat = *outH = kNaN;
  if (!valid_ || !(std::fabs(latDeg) <= 90) || !std::isfinite(lonDeg) || !std::isfinite(h)) {
    return StepStatus::kNoResult;
  }
  if (identity_) {
    *outLon = lonDeg;
    *outLat = latDeg;
    *outH = h;
    return StepStatus::kOk;
  }
  if (IsMolodensky(method_)) return ApplyMolodensky(forward, lonDeg, latDeg, h, outLon, outLat, outH);
  const Geocentric& from = forward ? source_ : target_;
  const Geocentric& to = forward ? target_ : source_;
  double X[3];
  from.Forward(latDeg * kDegToRad, lonDeg * kDegToRad, h, &X[0], &X[1], &X[2]);
  double Y[3];
  if (forward) {
    ForwardGeocentric(X, Y);
  } else {
    InverseGeocentric(X, Y);
  }
  double phi = 0;
  double lam = 0;
  double height = 0;
  if (!to.Inverse(Y[0], Y[1], Y[2], &phi, &lam, &height)) return StepStatus::kNoResult;
  *outLon = lam * kRadToDeg;
  *outLat = phi * kRadToDeg;
  *outH = height;
  return StepStatus::kOk;
}

StepStatus HelmertStep::ApplyMolodensky(bool forward, double lonDeg, double latDeg, double h,
                                        double* outLon, double* outLat, double* outH) const {
  // Legend: phi, lam the point (radians), h its ellipsoidal height (metres,
  // 0 in 2D), nu and rho the radii of curvature in the prime vertical and
  // the meridian on the source ellipsoid.
  const double phi = latDeg * kDegToRad;
  const double lam = lonDeg * kDegToRad;
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  const double sinLam = std::sin(lam);
  const double cosLam = std::cos(lam);
  const double W2 = 1 - e2_ * sinPhi * sinPhi;
  const double nu = a_ / std::sqrt(W2);
  const double rho = a_ * (1 - e2_) / (W2 * std::sqrt(W2));
  const double north = -T_[0] * sinPhi * cosLam - T_[1] * sinPhi * sinLam + T_[2] * cosPhi;
  // The translation along the ellipsoid normal: both forms' dh begins so.
  const double up = T_[0] * cosPhi * cosLam + T_[1] * cosPhi * sinLam + T_[2] * sinPhi;
  double dPhi = 0;  // radians
  double dLam = 0;  // radians
  double dH = 0;    // metres
  if (method_ == kMethodMolodensky) {
    // GN 7-2, Molodensky: dphi = (north + da nu e2 sin cos / a
    //                            + df (rho a/b + nu b/a) sin cos) / (rho + h)
    dPhi = (north + da_ * (nu * e2_ * sinPhi * cosPhi) / a_ +
            df_ * (rho * (a_ / b_) + nu * (b_ / a_)) * sinPhi * cosPhi) / (rho + h);
    // dlam = (-tX sin lam + tY cos lam) / ((nu + h) cos phi)
    dLam = (-T_[0] * sinLam + T_[1] * cosLam) / ((nu + h) * cosPhi);
    dH = up - da_ * (a_ / nu) + df_ * (b_ / a_) * nu * sinPhi * sinPhi;
  } else {
    // GN 7-2, abridged Molodensky: dphi = (north + (a df + f da) sin 2phi) / rho,
    // dlam = (-tX sin lam + tY cos lam) / (nu cos phi), the height left out.
    dPhi = (north + (a_ * df_ + f_ * da_) * 2 * sinPhi * cosPhi) / rho;
    dLam = (-T_[0] * sinLam + T_[1] * cosLam) / (nu * cosPhi);
    dH = up + (a_ * df_ + f_ * da_) * sinPhi * sinPhi - da_;
  }
  const double sign = forward ? 1 : -1;
  const double lat = latDeg + sign * dPhi * kRadToDeg;
  const double lon = lonDeg + sign * dLam * kRadToDeg;
  const double height = h + sign * dH;
  if (!std::isfinite(lon) || !(std::fabs(lat) <= 90) || !(std::fabs(latDeg) < 90) ||
      (outH != nullptr && !std::isfinite(height))) {
    return StepStatus::kNoResult;
  }
  *outLon = lon;
  *outLat = lat;
  if (outH != nullptr) *outH = height;
  return StepStatus::kOk;
}

}  // namespace zonvert::datum
