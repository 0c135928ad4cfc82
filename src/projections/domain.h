// Where a projection method has values: the defaults of every method, which
// a method's unit overrides in its own namespace for its Constants (found
// by argument-dependent lookup, so the callers name no method):
//
//   ProjectsAt(k, latDeg, lonDeg)   the forward has a value at the point
//                                   (the longitude already reduced near
//                                   the central meridian);
//   InverseHolds(k, xm, latDeg, lonDeg)  the inverse's result (latDeg,
//                                   lonDeg), found from the easting xm
//                                   (metres), is the point that projects
//                                   there;
//   HasFactorsAt(k, latDeg)         the scale factors are finite where the
//                                   forward has a value.
//
// The defaults: everywhere, every result, every point.  Points where a
// method's formulas give a finite number by rounding although the
// projection has none (a pole at infinity, a cone's apex) are the ones a
// unit names.
#pragma once

namespace zonvert {

template <typename Constants>
bool ProjectsAt(const Constants&, double, double) {
  return true;
}

template <typename Constants>
bool InverseHolds(const Constants&, double, double, double) {
  return true;
}

template <typename Constants>
bool HasFactorsAt(const Constants&, double) {
  return true;
}

// The largest latitude, degrees: the poles of the methods' domains.
inline constexpr double kDomainPoleDeg = 90.0;

}  // namespace zonvert
