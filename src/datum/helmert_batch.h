// The Helmert step of the geographic 2D domain over arrays of points, in
// vector registers, with the instruction set chosen once at run time (as
// the projections' batch kernels: projections/batch_targets.h, no fused
// multiply-add, so every target gives the same bits).
//
// One pass per point: geographic degrees on the first ellipsoid ->
// geocentric (GN 7-2, EPSG method 9602) -> the similarity, forward
// Xt = T + P + M R (Xs - P) or its reversal Xs = P + R^T (Xt - T - P) / M
// -> geographic on the second ellipsoid (Vermeille 2004), the formulas of
// datum/geocentric.cpp and datum/helmert.cpp operation for operation.  The
// sine, cosine, arctangent and cube root are the vector functions (within
// about a unit in the last place of the library's), so results agree with
// the scalar step within 1e-12 degrees, not bit for bit.
//
// A point's result depends on that point and the constants alone, never on
// its place in the batch or the batch size.  A latitude outside [-90, 90],
// a longitude that is not finite, or a point that the geocentric inverse
// cannot take (about the earth's centre) gives not-a-number in both
// outputs.  HelmertStep (datum/helmert.h) turns that into statuses and
// takes the Molodensky methods and the identity itself.
#pragma once

#include <cstddef>
#include <span>

namespace zonvert::datum::helmert_batch {

struct Constants {
  // Geographic -> geocentric on the first ellipsoid.
  double fromA;           // semi-major axis, metres
  double fromE2;          // first eccentricity squared
  double fromOneMinusE2;  // 1 - e2
  // Geocentric -> geographic on the second ellipsoid.
  double toE2;
  double toE4;            // e2^2
  double toOneMinusE2;
  double toInvA2;         // 1 / a^2, 1/m^2
  // The similarity: translation and evaluation point (metres), rotation in
  // the position-vector form (radians), scale 1 + ds 10^-6.
  bool reverse;           // Xs = P + R^T (Xt - T - P) / M instead of the forward form
  double T[3];
  double P[3];
  double R[3][3];
  double M;
};

// n points: lon/lat in degrees -> outLon/outLat in degrees.  Outputs may be
// the input arrays themselves.
using RunFn = void (*)(const Constants& k, size_t n, const double* lon, const double* lat,
                       double* outLon, double* outLat);

// The kernel compiled for one instruction set.
struct Kernels {
  const char* target;  // "AVX3", "AVX2", "SSE4", or the portable "EMU128"/"SCALAR"
  RunFn run;
  size_t lanes;        // points per vector
};

// The instruction sets compiled in that this processor runs, best first
// (the portable one last, always there).
std::span<const Kernels> SupportedKernels();

// The first of SupportedKernels(), chosen once per process.
const Kernels& BestKernels();

// The kernel for a call of n points: the best one, or for fewer points
// than its vector holds the narrowest that holds them (a point alone need
// not fill a vector of eight).  Every target gives the same bits.
const Kernels& KernelsFor(size_t n);

}  // namespace zonvert::datum::helmert_batch
