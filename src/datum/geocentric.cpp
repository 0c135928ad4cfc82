// Geographic <-> geocentric coordinates; see geocentric.h for the formulas.
#include "datum/geocentric.h"

#include <cmath>
#include <limits>

namespace zonvert::datum {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

Geocentric::Geocentric(const Ellipsoid& ellipsoid)
    : valid_(std::isfinite(ellipsoid.a) && ellipsoid.a > 0 && ellipsoid.f >= 0 && ellipsoid.f < 1),
      a_(ellipsoid.a),
      e2_(ellipsoid.f * (2 - ellipsoid.f)),
      e4_(e2_ * e2_),
      oneMinusE2_(1 - e2_),
      invA2_(1 / (ellipsoid.a * ellipsoid.a)) {}

void Geocentric::Forward(double phi, double lam, double h, double* X, double* Y, double* Z) const {
  const double sinPhi = std::sin(phi);
  const double cosPhi = std::cos(phi);
  // N = a / sqrt(1 - e2 sin^2 phi)
  const double N = a_ / std::sqrt(1 - e2_ * sinPhi * sinPhi);
  const double rho = (N + h) * cosPhi;  // distance from the polar axis
  *X = rho * std::cos(lam);
  *Y = rho * std::sin(lam);
  *Z = (N * oneMinusE2_ + h) * sinPhi;
}

bool Geocentric::Inverse(double X, double Y, double Z, double* phi, double* lam, double* h) const {
  // Vermeille (2004), with rho = sqrt(X^2 + Y^2):
  //   p = rho^2 / a^2,  q = (1 - e2) Z^2 / a^2,  r = (p + q - e4) / 6
  //   s = e4 p q / (4 r^3),  t = cbrt(1 + s + sqrt(s (2 + s))),  u = r (1 + t + 1/t)
  //   v = sqrt(u^2 + e4 q),  w = e2 (u + v - q) / (2 v),  k = sqrt(u + v + w^2) - w
  //   D = k rho / (k + e2),  phi = atan2(Z, D),  h = (k + e2 - 1) / k * sqrt(D^2 + Z^2)
  const double rho = std::sqrt(X * X + Y * Y);  // no overflow for coordinates of the earth
  const double p = rho * rho * invA2_;
  const double q = oneMinusE2_ * Z * Z * invA2_;
  const double r = (p + q - e4_) / 6;
  const double s = e4_ * p * q / (4 * r * r * r);
  const double t = std::cbrt(1 + s + std::sqrt(s * (2 + s)));
  const double u = r * (1 + t + 1 / t);
  const double v = std::sqrt(u * u + e4_ * q);
  const double w = e2_ * (u + v - q) / (2 * v);
  const double k = std::sqrt(u + v + w * w) - w;
  const double D = k * rho / (k + e2_);
  // About the centre r <= 0 (the closed form does not hold there) and at
  // the centre k = 0; NaN input gives NaN: no result in either case.
  if (!(r > 0) || !(k > 0) || !std::isfinite(D) || !std::isfinite(Z)) {
    *phi = *lam = kNaN;
    if (h != nullptr) *h = kNaN;
    return false;
  }
  *phi = std::atan2(Z, D);
  *lam = std::atan2(Y, X);
  if (h != nullptr) *h = (k + e2_ - 1) / k * std::sqrt(D * D + Z * Z);
  return true;
}

}  // namespace zonvert::datum
