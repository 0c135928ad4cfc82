// The values of an EPSG row's definition text that every family reads
// alike (zones/epsg_kernel.cpp reads them once); each family's unit reads
// its own parameters beside them (DefineFromEpsg of its exact namespace).
#pragma once

#include "projections/definition_text.h"

namespace zonvert {

// The largest latitude, degrees.
inline constexpr double kEpsgPoleDeg = 90.0;

// Ellipsoid (semi-major axis in metres, flattening), origin (degrees, the
// longitude from Greenwich) and false origin (metres, signed for the axes).
struct EpsgCommon {
  double a = 0.0, f = 0.0;
  double lat0Deg = 0.0, lon0Deg = 0.0;
  double x0 = 0.0, y0 = 0.0;
};

// The scale factor +k_0 where the text gives a positive one, else
// `fallback`.
inline double EpsgScaleOr(const DefinitionText& d, double fallback) {
  double k0;
  return d.Number("k_0", &k0) && k0 > 0.0 ? k0 : fallback;
}

}  // namespace zonvert
