// Meridian distance by the rectifying latitude: series in the third
// flattening n to order n^6 (Helmert 1880; Karney 2011, J. Geodesy 85,
// "Transverse Mercator with an accuracy of a few nanometers", where the
// same expansions serve the conformal case).  The coefficients are the
// exact rational multiples of powers of n below, evaluated once per
// ellipsoid by Horner's rule; the sine series are summed by Clenshaw's
// recurrence, which needs one sine and one cosine per point.
#include "projections/meridian_exact.h"

#include <cmath>

namespace zonvert::meridian_exact {
namespace {

// sum_{j=1..kOrder} c[j-1] sin 2j x, Clenshaw's recurrence on cos 2x.
double SineSeries(const double (&c)[kOrder], double x) {
  const double X = 2.0 * std::cos(2.0 * x);
  double b1 = 0.0;  // b_{j}
  double b2 = 0.0;  // b_{j+1}
  for (int j = kOrder - 1; j >= 0; --j) {
    const double b = c[j] + X * b1 - b2;
    b2 = b1;
    b1 = b;
  }
  return b1 * std::sin(2.0 * x);
}

}  // namespace

Series Prepare(double a, double f) {
  Series s{};
  s.a = a;
  s.f = f;
  s.e2 = f * (2.0 - f);
  const double n = f / (2.0 - f);
  const double n2 = n * n;
  s.n = n;
  // Rectifying radius: A = a / (1 + n) (1 + n^2/4 + n^4/64 + n^6/256).
  s.A = a / (1.0 + n) * (1.0 + n2 * (1.0 / 4.0 + n2 * (1.0 / 64.0 + n2 * (1.0 / 256.0))));

  // phi -> mu, coefficients of sin 2phi ... sin 12phi.
  s.toMu[0] = n * (-3.0 / 2.0 + n2 * (9.0 / 16.0 + n2 * (-3.0 / 32.0)));
  s.toMu[1] = n2 * (15.0 / 16.0 + n2 * (-15.0 / 32.0 + n2 * (135.0 / 2048.0)));
  s.toMu[2] = n2 * n * (-35.0 / 48.0 + n2 * (105.0 / 256.0));
  s.toMu[3] = n2 * n2 * (315.0 / 512.0 + n2 * (-189.0 / 512.0));
  s.toMu[4] = n2 * n2 * n * (-693.0 / 1280.0);
  s.toMu[5] = n2 * n2 * n2 * (1001.0 / 2048.0);

  // mu -> phi, coefficients of sin 2mu ... sin 12mu.
  s.toPhi[0] = n * (3.0 / 2.0 + n2 * (-27.0 / 32.0 + n2 * (269.0 / 512.0)));
  s.toPhi[1] = n2 * (21.0 / 16.0 + n2 * (-55.0 / 32.0 + n2 * (6759.0 / 4096.0)));
  s.toPhi[2] = n2 * n * (151.0 / 96.0 + n2 * (-417.0 / 128.0));
  s.toPhi[3] = n2 * n2 * (1097.0 / 512.0 + n2 * (-15543.0 / 2560.0));
  s.toPhi[4] = n2 * n2 * n * (8011.0 / 2560.0);
  s.toPhi[5] = n2 * n2 * n2 * (293393.0 / 61440.0);
  return s;
}

double RectifyingLatitude(const Series& s, double phi) { return phi + SineSeries(s.toMu, phi); }

double RectifyingSeries(const Series& s, double phi) { return SineSeries(s.toMu, phi); }

double LatitudeOfRectifying(const Series& s, double mu) { return mu + SineSeries(s.toPhi, mu); }

double Distance(const Series& s, double phi) { return s.A * RectifyingLatitude(s, phi); }

double Latitude(const Series& s, double m) { return LatitudeOfRectifying(s, m / s.A); }

double MeridianRadius(const Series& s, double phi) {
  const double sinPhi = std::sin(phi);
  const double W = 1.0 - s.e2 * (sinPhi * sinPhi);
  return s.a * (1.0 - s.e2) / (W * std::sqrt(W));
}

double PrimeVerticalRadius(const Series& s, double phi) {
  const double sinPhi = std::sin(phi);
  return s.a / std::sqrt(1.0 - s.e2 * (sinPhi * sinPhi));
}

}  // namespace zonvert::meridian_exact
