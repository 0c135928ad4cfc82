// Meridian distance and its inverse on the ellipsoid, exact to the
// precision of a double: the rectifying latitude mu as a series in the
// third flattening n = f / (2 - f) to order n^6 (Helmert's expansion, in
// the form of Karney 2011, "Transverse Mercator with an accuracy of a few
// nanometers", J. Geodesy 85, eqs. for the rectifying radius A and the
// series between phi and mu), summed by Clenshaw's method.  The terms left
// out are of order n^7, below 1e-19 radians for every terrestrial
// ellipsoid.
//
// The meridian distance from the equator to latitude phi is M = A mu(phi)
// with A = a / (1 + n) (1 + n^2/4 + n^4/64 + n^6/256); its inverse is
// phi(mu) with mu = M / A.
#pragma once

namespace zonvert::meridian_exact {

inline constexpr int kOrder = 6;  // highest power of n kept

struct Series {
  double a;   // semi-major axis, metres
  double f;   // flattening
  double e2;  // first eccentricity squared, f (2 - f)
  double n;   // third flattening, f / (2 - f)
  double A;   // rectifying radius, metres
  // mu = phi + sum_j toMu[j-1] sin 2j phi; phi = mu + sum_j toPhi[j-1] sin 2j mu
  double toMu[kOrder];
  double toPhi[kOrder];
};

// The series of the ellipsoid of semi-major axis `a` (metres) and
// flattening `f` (0 <= f < 1).
Series Prepare(double a, double f);

// Rectifying latitude (radians) of the latitude phi (radians).
double RectifyingLatitude(const Series& s, double phi);

// mu - phi alone: the rectifying latitude is phi + RectifyingSeries(s,
// phi), rounded once more.
double RectifyingSeries(const Series& s, double phi);

// Latitude (radians) of the rectifying latitude mu (radians).
double LatitudeOfRectifying(const Series& s, double mu);

// Meridian distance from the equator to latitude phi (radians), metres;
// negative south of the equator.
double Distance(const Series& s, double phi);

// Latitude (radians) whose meridian distance from the equator is m
// (metres).  Beyond a quarter meridian (|m| > A pi/2) the result lies
// beyond the pole, as the series continues there.
double Latitude(const Series& s, double m);

// Meridian radius of curvature a (1 - e^2) / (1 - e^2 sin^2 phi)^(3/2),
// metres: the derivative of Distance.
double MeridianRadius(const Series& s, double phi);

// Radius of curvature in the prime vertical a / (1 - e^2 sin^2 phi)^(1/2),
// metres.
double PrimeVerticalRadius(const Series& s, double phi);

}  // namespace zonvert::meridian_exact
