// The ellipsoid of a datum and the parameters of a Helmert transformation,
// as the registry gives them and the Helmert steps take them.
#pragma once

namespace zonvert::datum {

struct Ellipsoid { double a; double f; };              // metres; flattening (0 for a sphere)

struct HelmertParameters {
  int method;        // EPSG method code: 9603 geocentric translations (geog2D), 9606 position vector
                     // (geog2D), 9607 coordinate frame (geog2D), 9636 Molodensky-Badekas CF (geog2D),
                     // 1063 Molodensky-Badekas PV (geog2D); 9604 Molodensky / 9605 abridged if done
  double tx, ty, tz; // metres
  double rx, ry, rz; // arc-seconds, in the method's own convention (PV or CF)
  double ds;         // parts per million
  double px, py, pz; // metres, Molodensky-Badekas evaluation point
};

// The rates of change of a time-dependent transformation's parameters, per
// year, and the reference epoch they are counted from (decimal year).
struct HelmertRates {
  double tx, ty, tz;      // metres per year
  double rx, ry, rz;      // arc-seconds per year, in the method's convention
  double ds;              // parts per million per year
  double referenceEpoch;  // decimal year; 0 for a transformation that is not time-dependent
};

}  // namespace zonvert::datum
